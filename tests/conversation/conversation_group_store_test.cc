/*
 * Exercises the conversation groups of ConversationStorage: the ID and name list, and the lookup
 * of conversations by group. The list is kept in memory, saved as one string in the user
 * configuration and loaded asynchronously after Init. Requests made before the load completes are
 * held and answered from the loaded list. Several tests play the next login by replacing the
 * storage object over the same database and configuration. The fixture's helpers turn the
 * callbacks into plain return values by running the environment until the answer comes.
 */
#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"

namespace conversation_test {
namespace {

struct Names {
  bool done = false;
  std::vector<std::string> names;
};

class GroupStoreTest : public StorageTest {
 protected:
  // The callback writes through a raw pointer, so the target must live until the answer arrives.
  // An error code fails the test.
  ConversationStorage::GroupNamesCallback CaptureNames(Names* out) {
    return base::BindOnce(
        [](Names* out, int32_t code, const std::string&, const std::vector<std::string>& names) {
          EXPECT_EQ(code, 0);
          out->done = true;
          out->names = names;
        },
        out);
  }
  std::vector<std::string> WaitNames() {
    Names names;
    storage_->GetConversationGroupList(CaptureNames(&names));
    EXPECT_TRUE(env_.RunUntil([&] { return names.done; }));
    return names.names;
  }
  std::pair<int32_t, int64_t> GroupID(const std::string& name) {
    // -2 marks "not answered yet". It has to differ from -1, the ID reported for an unknown name.
    std::pair<int32_t, int64_t> out{-2, -2};
    storage_->GetConversationGroupID(
        name, base::BindOnce([](std::pair<int32_t, int64_t>* out, int32_t code, const std::string&,
                                int64_t id) { *out = {code, id}; },
                             &out));
    EXPECT_TRUE(env_.RunUntil([&] { return out.first != -2; }));
    return out;
  }
  // Reads the configuration directly, past the storage object, so it shows what was saved and not
  // what the storage holds in memory.
  std::string StoredValue() {
    std::string value;
    bool done = false;
    user_config_.ReadStringValue(ConversationStorage::kGroupListKey,
                                 base::BindOnce(
                                     [](bool* done, std::string* value, int32_t, const std::string&,
                                        const std::string& stored) {
                                       *done = true;
                                       *value = stored;
                                     },
                                     &done, &value));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return value;
  }
};

TEST_F(GroupStoreTest, ListIsStoredInTheLayoutAndReadBackAtTheNextLogin) {
  // The groups go in as 7, 3, 9 and are saved in ascending ID order. Two groups may share a name,
  // since the ID is what tells them apart.
  storage_->FreshConversationGroupList({{7, "dup"}, {3, "dup"}, {9, "x"}});
  const std::string expected = {
      0x0A, 0x07, 0x0A, 0x03, 'd', 'u', 'p', 0x10, 0x03,  // {1 "dup", 2 3}
      0x0A, 0x07, 0x0A, 0x03, 'd', 'u', 'p', 0x10, 0x07,  // {1 "dup", 2 7}
      0x0A, 0x05, 0x0A, 0x01, 'x', 0x10, 0x09,            // {1 "x", 2 9}
  };
  EXPECT_EQ(StoredValue(), expected);

  // Resetting first destroys the old storage before the new one is built; a plain assignment would
  // have both alive on the same database for a moment.
  storage_.reset();
  storage_ = std::make_shared<ConversationStorage>(database_.get(), &user_config_);
  storage_->Init();
  // Asked before the load completes: answered when it does, in call order.
  Names first, second;
  storage_->GetConversationGroupList(CaptureNames(&first));
  storage_->GetConversationGroupList(CaptureNames(&second));
  auto early_id = GroupID("dup");
  ASSERT_TRUE(env_.RunUntil([&] { return first.done && second.done; }));
  EXPECT_EQ(first.names, (std::vector<std::string>{"dup", "dup", "x"}));
  EXPECT_EQ(second.names, first.names);
  EXPECT_EQ(early_id, (std::pair<int32_t, int64_t>{0, 3}));  // the smallest ID of the name
  EXPECT_EQ(GroupID("none"), (std::pair<int32_t, int64_t>{ConversationStorage::kNotFoundCode, -1}));
  EXPECT_EQ(storage_->SyncGetConversationGroupName(9), "x");
  EXPECT_TRUE(storage_->SyncGetConversationGroupName(8).empty());

  // Parsed rows carry the names of their groups.
  auto member = C2C("bob", 5);
  // Group 99 is not in the list. It adds no name, and the row is still read.
  member->conversation_group_ids = {9, 99};
  storage_->InsertConversationList({member}, true);
  Drain();
  EXPECT_EQ(ByKeys({im::ConversationKey(1, "bob")}).list.at(0)->conversation_group_names,
            (std::set<std::string>{"x"}));
}

TEST_F(GroupStoreTest, AddRenameDeleteAndAnEmptyList) {
  storage_->AddConversationGroup(1, "one");
  storage_->AddConversationGroup(1, "uno");  // known ID: the name stays
  EXPECT_EQ(storage_->SyncGetConversationGroupName(1), "one");
  storage_->RenameConversationGroup(1, "uno");
  storage_->RenameConversationGroup(2, "two");  // absent: added
  EXPECT_EQ(WaitNames(), (std::vector<std::string>{"uno", "two"}));
  storage_->DeleteConversationGroup(1);
  storage_->DeleteConversationGroup(2);
  // With no groups left, the saved value is an empty string, which the next load must accept as an
  // empty list.
  EXPECT_TRUE(StoredValue().empty());

  // The next login loads an empty list.
  NewStorage();
  EXPECT_TRUE(WaitNames().empty());
  EXPECT_FALSE(storage_->HasConversationGroup(2));
}

TEST_F(GroupStoreTest, EveryMemberRowOfAGroupIsReadUnpaged) {
  std::vector<std::shared_ptr<im::Conversation>> rows;
  // The 150 members and the hidden row make the 151 expected below. Each also belongs to group 4,
  // so the lookup has to find 3 among several IDs.
  for (int i = 0; i < 150; ++i) {
    auto member = C2C("m" + std::to_string(i), 1 + i);
    member->conversation_group_ids = {3, 4};
    rows.push_back(member);
  }
  auto kept_for_group = C2C("hidden", 0);  // flag 4: in no list, but a member
  kept_for_group->conversation_group_ids = {3};
  auto other = C2C("other", 500);
  // Neither ID is 3, but both contain the digit, so a lookup matching part of an ID would wrongly
  // return this row.
  other->conversation_group_ids = {13, 33};
  rows.push_back(kept_for_group);
  rows.push_back(other);
  storage_->InsertConversationList(rows, true);
  Drain();
  Listed members;
  storage_->GetConversationListByGroupID(3, Capture(&members));
  Listed got = Wait(&members);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.list.size(), 151u);
  std::set<std::string> ids;
  for (const auto& c : got.list) ids.insert(c->user_id);
  EXPECT_TRUE(ids.count("hidden"));
  EXPECT_FALSE(ids.count("other"));
}

TEST_F(GroupStoreTest, StoredListReplacesEarlyChangesAndLateLoadsAreDropped) {
  storage_->FreshConversationGroupList({{5, "stored"}});
  Drain();
  storage_.reset();
  storage_ = std::make_shared<ConversationStorage>(database_.get(), &user_config_);
  storage_->Init();
  // This change lives in memory until the load completes; the loaded list then replaces it instead
  // of being merged, so "early" is gone.
  storage_->FreshConversationGroupList({{6, "early"}});  // before the load completes
  EXPECT_EQ(WaitNames(), (std::vector<std::string>{"stored"}));

  // A logout before the load answers: the answer changes nothing.
  storage_->Uninit();
  storage_->Init();
  // Ends the session while the load begun by the Init above is still unanswered. The two calls
  // after it let that answer arrive, so the final check would notice if it filled the list again.
  storage_->Uninit();
  env_.RunUntilIdle();
  Drain();
  EXPECT_FALSE(storage_->HasConversationGroup(5));
}

TEST_F(GroupStoreTest, RequestsMadeBeforeTheLoginStepAreAnsweredAfterIt) {
  // The app hears its login before the modules' login steps run, so a key
  // read or a group request may start before Init: Init keeps it and it is
  // answered (a conversation load waiting on a dropped read stalled every
  // load behind it).
  storage_->InsertConversationList({Group("g", 5)}, true);
  storage_->FreshConversationGroupList({{5, "stored"}});
  Drain();
  storage_.reset();
  storage_ = std::make_shared<ConversationStorage>(database_.get(), &user_config_);
  Listed read;
  // The second key has no row. It is left out of the result and does not turn the answer into an
  // error.
  storage_->GetConversationList({im::ConversationKey(2, "g"), im::ConversationKey(2, "absent")}, Capture(&read));
  Names names;
  storage_->GetConversationGroupList(CaptureNames(&names));
  storage_->Init();

  const Listed got = Wait(&read);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(Ids(got.list), (std::vector<std::string>{"g"}));
  ASSERT_TRUE(env_.RunUntil([&] { return names.done; }));
  EXPECT_EQ(names.names, (std::vector<std::string>{"stored"}));
}

}  // namespace
}  // namespace conversation_test
