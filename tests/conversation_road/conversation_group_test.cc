// Conversation groups through the real module and the test service: created
// with members, members added and removed, deleted; per-item results with
// refusals, and local state that follows only what the server accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache.h"
#include "platform/base/bind.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::RecentContactService;

const im::Conversation* Find(const std::vector<std::unique_ptr<im::Conversation>>& list, const std::string& key) {
  for (const auto& conversation : list) {
    if (conversation->GetConversationKey().ToString() == key) return conversation.get();
  }
  return nullptr;
}

std::vector<std::pair<std::string, int64_t>> Outcome(const std::vector<im::ConversationOperationResult>& results) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& result : results) {
    const auto& item = result.conversation_item;
    out.emplace_back(item.conversation_type == 1 ? "c2c_" + item.user_id : "group_" + item.group_id,
                     result.result_code);
  }
  return out;
}

class ConversationGroupTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "from carol"));
    ASSERT_NO_FATAL_FAILURE(Login("alice"));
  }

  std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      manager_->GetConversationGroupList(base::BindOnce(
          [](std::vector<std::string>* out, std::atomic<bool>* done, int32_t, const std::string&,
             const std::vector<std::string>& names) {
            *out = names;
            *done = true;
            Waiters().Changed();
          },
          &names, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return names;
  }

  std::set<std::string> GroupsOf(const std::string& key) {
    std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
    const im::Conversation* conversation = Find(list, key);
    return conversation ? conversation->conversation_group_names : std::set<std::string>{{"<missing>"}};
  }
};

// The group list of the list synchronisation replaces the stored one, also
// when it is empty: groups deleted on another device leave this one.
TEST_F(ConversationGroupTest, TheSynchronisedGroupListReplacesTheStoredOneEvenWhenEmpty) {
  contacts_->SetConversationGroups("alice", {{1, "work"}, {2, "home"}});
  Logout();
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"work", "home"}));

  contacts_->SetConversationGroups("alice", {});
  Logout();
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(GroupNames(), std::vector<std::string>{});
}

TEST_F(ConversationGroupTest, MembersChangeOnlyWhereTheServerAccepted) {
  contacts_->RefuseItem("alice", 1, "carol", 20001);
  const std::vector<im::ConversationKey> keys = {{1, "bob"}, {1, "carol"}, {1, "erin"}};
  OperationAnswer created =
      RunOperation([&](auto done) { manager_->CreateConversationGroup("work", keys, std::move(done)); });
  ASSERT_EQ(created.code, 0);
  // The conversation without a row first, then the server's results (in
  // the order the cache handed the conversations out).
  std::vector<std::pair<std::string, int64_t>> outcome = Outcome(created.results);
  ASSERT_EQ(outcome.size(), 3u);
  EXPECT_EQ(outcome[0], (std::pair<std::string, int64_t>{"c2c_erin", 6017}));
  std::sort(outcome.begin() + 1, outcome.end());
  EXPECT_EQ(outcome, (std::vector<std::pair<std::string, int64_t>>{
                         {"c2c_erin", 6017}, {"c2c_bob", 0}, {"c2c_carol", 20001}}));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"work"}));
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"work"}));
  EXPECT_TRUE(GroupsOf("c2c_carol").empty());

  contacts_->RefuseItem("alice", 1, "carol", 0);
  OperationAnswer added = RunOperation(
      [&](auto done) { manager_->AddConversationsToGroup("work", {{1, "carol"}}, std::move(done)); });
  ASSERT_EQ(added.code, 0);
  EXPECT_EQ(GroupsOf("c2c_carol"), (std::set<std::string>{"work"}));

  OperationAnswer removed = RunOperation(
      [&](auto done) { manager_->DeleteConversationsFromGroup("work", {{1, "bob"}}, std::move(done)); });
  ASSERT_EQ(removed.code, 0);
  EXPECT_TRUE(GroupsOf("c2c_bob").empty());

  // Stored, not only cached: the next login reads the same membership.
  Logout();
  Login("alice");
  EXPECT_TRUE(GroupsOf("c2c_bob").empty());
  EXPECT_EQ(GroupsOf("c2c_carol"), (std::set<std::string>{"work"}));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"work"}));
}

TEST_F(ConversationGroupTest, ARefusedDeletionKeepsTheGroupAndAnAcceptedOneClearsItsMembers) {
  OperationAnswer created = RunOperation(
      [&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}, {1, "carol"}}, std::move(done)); });
  ASSERT_EQ(created.code, 0);

  contacts_->RefuseItem("alice", 0, "work", 30001);
  OperationAnswer refused =
      RunResult([&](ResultCallback done) { manager_->DeleteConversationGroup("work", std::move(done)); });
  EXPECT_EQ(refused.code, 30001);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"work"}));
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"work"}));

  contacts_->RefuseItem("alice", 0, "work", 0);
  OperationAnswer deleted =
      RunResult([&](ResultCallback done) { manager_->DeleteConversationGroup("work", std::move(done)); });
  EXPECT_EQ(deleted.code, 0);
  EXPECT_TRUE(GroupNames().empty());
  // The members leave the group after their rows are read back; each look
  // is a round trip through the logic thread, bounded by a deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(GroupsOf("c2c_bob").empty() && GroupsOf("c2c_carol").empty()) &&
         std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_TRUE(GroupsOf("c2c_bob").empty());
  EXPECT_TRUE(GroupsOf("c2c_carol").empty());
}

TEST_F(ConversationGroupTest, AGroupWhoseConversationsCouldNotBeLoadedIsNotAskedFor) {
  // The cache's queue is full when the operations ask for their
  // conversations: each fails with the cache's code and the server is not
  // asked (a create used to make the group without its members and answer
  // success; the member changes answered "all conversations not exist").
  std::atomic<size_t> flood_left{QueueLimit()};
  OperationAnswer created = RunOperation([&](auto done) {
    FillCacheQueue(&flood_left);
    manager_->CreateConversationGroup("work", {{1, "bob"}}, std::move(done));
  });
  EXPECT_EQ(created.code, ConversationCache::kTooFrequentCode);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));
  EXPECT_TRUE(contacts_->Groups("alice").empty());
  EXPECT_TRUE(GroupNames().empty());

  ASSERT_EQ(RunOperation([&](auto done) {
              manager_->CreateConversationGroup("work", {{1, "bob"}}, std::move(done));
            }).code,
            0);
  flood_left = QueueLimit();
  OperationAnswer added = RunOperation([&](auto done) {
    FillCacheQueue(&flood_left);
    manager_->AddConversationsToGroup("work", {{1, "carol"}}, std::move(done));
  });
  EXPECT_EQ(added.code, ConversationCache::kTooFrequentCode);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));
  EXPECT_EQ(contacts_->requests(RecentContactService::kUpdateGroupCommand).size(), 0u);
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"work"}));
  EXPECT_TRUE(GroupsOf("c2c_carol").empty());
}

}  // namespace
}  // namespace conversation_road
