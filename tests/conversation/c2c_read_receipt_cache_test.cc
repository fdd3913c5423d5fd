// The read-receipt cache on its own: the two questions for C2C and group
// messages, entries that only move forward, receipts that never lower the
// peer's position, and the shrink to half the capacity by last access.
#include "core/conversation/receipt/c2c_read_receipt_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/notify/notify_center.h"

namespace conversation_test {
namespace {

// Fills a cache with hand-built conversations, read records and posted receipt events, then asks
// it about hand-built message keys. A conversation and a key meet through the same peer or group
// id, so a question about an id that was never fed in tests the unknown case. C2C positions are
// times and group positions are sequences, and the builders set just the fields their kind needs.
// The fixture gives each test its own bus and cache.
std::shared_ptr<im::Conversation> C2C(const std::string& peer, uint64_t read_time, uint64_t receipt_time) {
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = 1;
  conversation->user_id = peer;
  conversation->c2c_read_timestamp = read_time;
  conversation->c2c_receipt_timestamp = receipt_time;
  return conversation;
}

std::shared_ptr<im::Conversation> Group(const std::string& group_id, uint64_t read_sequence) {
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = 2;
  conversation->group_id = group_id;
  conversation->group_read_sequence = read_sequence;
  return conversation;
}

// The peer is the receiver of an own message and the sender of a received one; the other user
// field stays empty. Passing 0 as the server time leaves the client time as the one to compare.
im::MessageKey C2CKey(const std::string& peer, bool mine, uint64_t server_time, uint64_t client_time = 0) {
  im::MessageKey key;
  key.message_type = 1;
  key.is_message_sender = mine;
  (mine ? key.receiver_user_id : key.sender_user_id) = peer;
  key.server_time = server_time;
  key.client_time = client_time;
  return key;
}

im::MessageKey GroupKey(const std::string& group_id, bool mine, uint64_t sequence) {
  im::MessageKey key;
  key.message_type = 2;
  key.is_message_sender = mine;
  key.group_id = group_id;
  key.sequence = sequence;
  return key;
}

class ReadReceiptCacheTest : public ::testing::Test {
 protected:
  ReadReceiptCacheTest() { cache_.Init({}, {}, {}); }
  // Runs before the members are destroyed, so the bus is still alive during Uninit. A test may
  // already have called Uninit itself, so a second call has to be harmless.
  ~ReadReceiptCacheTest() override { cache_.Uninit(); }

  // Declared before the cache, which holds its address: members are destroyed in reverse order, so
  // the bus outlives the cache.
  NotifyCenter bus_;
  C2CReadReceiptCache cache_{&bus_};
};

TEST_F(ReadReceiptCacheTest, AnswersBothQuestionsFromTheKnownPositions) {
  EXPECT_EQ(cache_.capacity(), C2CReadReceiptCache::kDefaultCapacity) << "no configured value gives 500";
  cache_.UpdateConversationList({C2C("bob", 100, 80), Group("group1", 7)});
  struct Case {
    const char* what;
    im::MessageKey key;
    bool self_read;
    bool peer_read;
  };
  // Positions are inclusive: with a read time of 100, a message at 100 is read and one at 101 is
  // not. The question that doesn't fit the direction answers true, even for an unknown
  // conversation. An own group message counts as peer-read once the group is known, even at
  // sequence 99 against a read sequence of 7.
  const Case cases[] = {
      {"received at the read time", C2CKey("bob", false, 100), true, true},
      {"received after it", C2CKey("bob", false, 101), false, true},
      {"client time when no server time", C2CKey("bob", false, 0, 99), true, true},
      {"own message at the receipt time", C2CKey("bob", true, 80), true, true},
      {"own message after it", C2CKey("bob", true, 81), true, false},
      {"group message at the read sequence", GroupKey("group1", false, 7), true, true},
      {"group message after it", GroupKey("group1", false, 8), false, true},
      {"own group message", GroupKey("group1", true, 99), true, true},
      {"unknown conversation", C2CKey("carol", false, 1), false, true},
      {"own message of an unknown conversation", GroupKey("group2", true, 1), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache_.IsMessageSelfRead(c.key), c.self_read) << c.what;
    EXPECT_EQ(cache_.IsMessagePeerRead(c.key), c.peer_read) << c.what;
  }
}

TEST_F(ReadReceiptCacheTest, PositionsOnlyMoveForward) {
  cache_.UpdateConversationList({C2C("bob", 100, 80), Group("group1", 7)});
  // Every value here is lower than the one before it, so the first update's 100, 80 and 7 must
  // still hold.
  cache_.UpdateConversationList({C2C("bob", 50, 40), Group("group1", 3)});
  EXPECT_TRUE(cache_.IsMessageSelfRead(C2CKey("bob", false, 100)));
  EXPECT_TRUE(cache_.IsMessagePeerRead(C2CKey("bob", true, 80)));
  EXPECT_TRUE(cache_.IsMessageSelfRead(GroupKey("group1", false, 7)));

  C2CUnreadInfo record;
  record.user_id = "bob";
  record.message_read_timestamp = 90;
  // Read records are a separate way in and follow the same rule: 90 does not replace 100.
  cache_.UpdateC2CReadTime({record});
  EXPECT_TRUE(cache_.IsMessageSelfRead(C2CKey("bob", false, 100)));

  // Receipts arrive by event; a late, older one does not undo a newer one.
  bus_.Post(C2CReadReceiptCache::kReceiptEvent, std::string("bob"), uint64_t{120});
  // The checks come straight after the post, so the receipt must be handled before Post returns.
  // The position stays at 120, which makes 121 the first unread time.
  bus_.Post(C2CReadReceiptCache::kReceiptEvent, std::string("bob"), uint64_t{60});
  EXPECT_TRUE(cache_.IsMessagePeerRead(C2CKey("bob", true, 120)));
  EXPECT_FALSE(cache_.IsMessagePeerRead(C2CKey("bob", true, 121)));
}

TEST_F(ReadReceiptCacheTest, PastTheCapacityTheLeastRecentlyUsedGoDownToHalf) {
  cache_.set_capacity_for_testing(4);
  cache_.UpdateConversationList({C2C("a", 1, 0), C2C("b", 1, 0), C2C("c", 1, 0), C2C("d", 1, 0)});
  // A question counts as a use: "a" becomes the most recent.
  EXPECT_TRUE(cache_.IsMessageSelfRead(C2CKey("a", false, 1)));
  // Four entries just fill the capacity; the fifth exceeds it and shrinks the cache to 4 / 2 = 2,
  // leaving "e" and the recently asked "a".
  cache_.UpdateConversationList({C2C("e", 1, 0)});
  EXPECT_EQ(cache_.size_for_testing(), 2u);
  EXPECT_TRUE(cache_.IsMessageSelfRead(C2CKey("a", false, 1)));
  EXPECT_TRUE(cache_.IsMessageSelfRead(C2CKey("e", false, 1)));
  // A dropped conversation answers like an unknown one, so a message at its old read time of 1 is
  // unread again.
  EXPECT_FALSE(cache_.IsMessageSelfRead(C2CKey("b", false, 1)));

  cache_.Uninit();
  EXPECT_EQ(cache_.size_for_testing(), 0u) << "a logout forgets every position";
}

}  // namespace
}  // namespace conversation_test
