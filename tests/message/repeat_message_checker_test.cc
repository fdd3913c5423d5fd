// RepeatMessageChecker: the watermarks answer new messages without a
// lookup, the key set answers repeats, the message table answers the rest;
// the set forgets its oldest keys and the keys of a joined group.
#include "core/message/road/repeat_message_checker.h"

#include <gtest/gtest.h>

#include "core/storage/notify/notify_center.h"
#include "tests/message/message_storage_test_support.h"

namespace {

using namespace message_test;

constexpr uint64_t kCheckBaseTime = 1700000000;

im::MessageKey TimedC2CKey(uint64_t seq, uint64_t client_time, uint64_t server_time, uint64_t rand = 1) {
  im::MessageKey key;
  key.message_type = 1;
  key.is_message_sender = false;
  key.sender_user_id = "bob";
  key.receiver_user_id = "alice";
  key.sequence = seq;
  key.client_time = client_time;
  key.server_time = server_time;
  key.random = rand;
  return key;
}

im::MessageKey GroupKey(const std::string& group, uint64_t seq, const std::string& sender, bool mine) {
  im::MessageKey key;
  key.message_type = 2;
  key.is_message_sender = mine;
  key.sender_user_id = sender;
  key.group_id = group;
  key.sequence = seq;
  key.client_time = kCheckBaseTime - 10;
  key.server_time = kCheckBaseTime - 10;
  key.random = 77;
  return key;
}

class RepeatMessageCheckerTest : public MessageStorageTestBase {
 protected:
  RepeatMessageCheckerTest() : shared_storage_(std::make_shared<MessageStorage>(db_.get())) {
    checker_.SetMessageStorage(shared_storage_);
  }

  // A check whose message is then through (its row written, or none needed).
  Result Check(const im::MessageKey& key, bool memory_only) {
    Result r;
    checker_.CheckMessage(key, memory_only, Exists(&r));
    Wait(&r);
    checker_.Settle(key, true);
    return r;
  }

  std::shared_ptr<MessageStorage> shared_storage_;
  RepeatMessageChecker checker_;
};

TEST_F(RepeatMessageCheckerTest, NewerThanBothWatermarksIsNewWithoutALookup) {
  checker_.Init(kCheckBaseTime);
  checker_.SetMessageStorage({});  // a lookup would answer 7010
  const im::MessageKey key = TimedC2CKey(1, kCheckBaseTime + 5, kCheckBaseTime + 5);
  Result first = Check(key, false);
  EXPECT_EQ(first.code, 0);
  EXPECT_FALSE(first.exists);
  EXPECT_EQ(checker_.max_client_time(), kCheckBaseTime + 5);
  Result again = Check(key, false);
  EXPECT_EQ(again.code, 0);
  EXPECT_TRUE(again.exists);

  Result unknown = Check(TimedC2CKey(2, kCheckBaseTime + 1, kCheckBaseTime), false);  // not newer, not in the set, no table
  EXPECT_EQ(unknown.code, 7010);
  EXPECT_EQ(unknown.message, "invalid MessageStorage");
  EXPECT_FALSE(unknown.exists);
}

TEST_F(RepeatMessageCheckerTest, OlderKeysFallBackToTheTable) {
  checker_.Init(kCheckBaseTime);
  auto stored = C2C("bob", kCheckBaseTime, 4, 1);
  stored->client_time = kCheckBaseTime + 5;
  Store(stored.get());
  Result found = Check(stored->GetMessageKey(), false);
  EXPECT_EQ(found.code, 0);
  EXPECT_TRUE(found.exists);
  Result absent = Check(TimedC2CKey(9, kCheckBaseTime + 5, 0), false);
  EXPECT_FALSE(absent.exists);
  // Memory only: the set, never the table.
  auto other = C2C("bob", kCheckBaseTime - 1, 5, 2);
  Store(other.get());
  EXPECT_FALSE(Check(other->GetMessageKey(), true).exists);
  EXPECT_TRUE(Check(other->GetMessageKey(), true).exists);
}

// A key counts as known once its row is settled as written. Checks of a
// held key wait; a failed write forgets the key and hands it to the first
// waiting check as new, the others wait on that one.
TEST_F(RepeatMessageCheckerTest, AHeldKeyIsKnownOnlyOnceItsRowIsWritten) {
  checker_.Init(kCheckBaseTime);
  const im::MessageKey key = TimedC2CKey(1, kCheckBaseTime + 5, kCheckBaseTime + 5);
  Result first;
  checker_.CheckMessage(key, false, Exists(&first));
  ASSERT_TRUE(first.done);
  EXPECT_FALSE(first.exists);
  EXPECT_TRUE(checker_.IsHeld(key));
  Result second;
  Result third;
  checker_.CheckMessage(key, false, Exists(&second));
  checker_.CheckMessage(key, true, Exists(&third));
  EXPECT_FALSE(second.done);
  EXPECT_FALSE(third.done);

  checker_.Settle(key, false);  // the first row failed
  EXPECT_FALSE(checker_.HasKey(key));
  ASSERT_TRUE(second.done);
  EXPECT_FALSE(second.exists);
  EXPECT_FALSE(third.done);
  EXPECT_TRUE(checker_.IsHeld(key));

  checker_.Settle(key, true);  // the second one's was written
  ASSERT_TRUE(third.done);
  EXPECT_TRUE(third.exists);
  EXPECT_FALSE(checker_.IsHeld(key));
  EXPECT_TRUE(checker_.HasKey(key));
  checker_.Settle(key, false);  // not held: nothing changes
  EXPECT_TRUE(checker_.HasKey(key));

  // A failed row with nothing waiting: a later copy is looked up again.
  const im::MessageKey lost = TimedC2CKey(2, kCheckBaseTime + 1, kCheckBaseTime + 1);
  Result once;
  checker_.CheckMessage(lost, false, Exists(&once));
  Wait(&once);
  checker_.Settle(lost, false);
  EXPECT_FALSE(Check(lost, false).exists);
}

TEST_F(RepeatMessageCheckerTest, GroupKeysNameTheSameMessageAcrossTheEcho) {
  checker_.Init(kCheckBaseTime);
  im::MessageKey sending = GroupKey("g", 0, "alice", true);
  checker_.AddMessageKey(sending);
  im::MessageKey echo = GroupKey("g", 812, "alice", true);
  EXPECT_TRUE(checker_.HasKey(echo));

  checker_.AddMessageKey(GroupKey("g", 5, "bob", false));
  EXPECT_TRUE(checker_.HasKey(GroupKey("g", 5, "bob", false)));
  EXPECT_FALSE(checker_.HasKey(GroupKey("g", 5, "carl", false)));
  EXPECT_FALSE(checker_.HasKey(GroupKey("h", 5, "bob", false)));
}

TEST_F(RepeatMessageCheckerTest, AFullSetForgetsItsOldestKeys) {
  checker_.Init(kCheckBaseTime);
  // Inserted from the greatest key down: key order and age disagree.
  for (uint64_t i = 0; i < 999; ++i) checker_.AddMessageKey(TimedC2CKey(5000 - i, kCheckBaseTime - 100, kCheckBaseTime - 100));
  EXPECT_EQ(checker_.key_count(), 999u);
  checker_.AddMessageKey(TimedC2CKey(5000 - 999, kCheckBaseTime - 100, kCheckBaseTime - 100));
  EXPECT_EQ(checker_.key_count(), 500u);
  EXPECT_FALSE(checker_.HasKey(TimedC2CKey(5000, kCheckBaseTime - 100, kCheckBaseTime - 100)));       // oldest
  EXPECT_FALSE(checker_.HasKey(TimedC2CKey(5000 - 499, kCheckBaseTime - 100, kCheckBaseTime - 100)));
  EXPECT_TRUE(checker_.HasKey(TimedC2CKey(5000 - 500, kCheckBaseTime - 100, kCheckBaseTime - 100)));
  EXPECT_TRUE(checker_.HasKey(TimedC2CKey(5000 - 999, kCheckBaseTime - 100, kCheckBaseTime - 100)));  // newest
  // Adding a key again does not make it younger or count twice.
  checker_.AddMessageKey(TimedC2CKey(5000 - 500, kCheckBaseTime - 100, kCheckBaseTime - 100));
  EXPECT_EQ(checker_.key_count(), 500u);
}

TEST_F(RepeatMessageCheckerTest, AJoinedGroupIsForgottenAndLogoutForgetsAll) {
  checker_.Init(kCheckBaseTime);
  checker_.AddMessageKey(GroupKey("g", 1, "bob", false));
  checker_.AddMessageKey(GroupKey("g", 2, "bob", false));
  checker_.AddMessageKey(GroupKey("h", 1, "bob", false));
  NotifyCenter::GetInstance()->Post(RepeatMessageChecker::kGroupJoinedEvent, std::string());
  EXPECT_EQ(checker_.key_count(), 3u);
  NotifyCenter::GetInstance()->Post(RepeatMessageChecker::kGroupJoinedEvent, std::string("g"));
  EXPECT_EQ(checker_.key_count(), 1u);
  EXPECT_TRUE(checker_.HasKey(GroupKey("h", 1, "bob", false)));

  checker_.Uninit();
  EXPECT_EQ(checker_.key_count(), 0u);
  EXPECT_EQ(checker_.max_server_time(), 0u);
  EXPECT_EQ(NotifyCenter::GetInstance()->ObserverCount(RepeatMessageChecker::kGroupJoinedEvent), 0u);
  // Before Init a memory-only check of a timed key is "not known".
  EXPECT_FALSE(Check(TimedC2CKey(1, 5, 5), true).exists);
}

}  // namespace
