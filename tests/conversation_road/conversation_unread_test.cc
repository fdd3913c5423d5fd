// Total unread counts by filter through the real storage: answers by
// conversation type, the 250 ms recount that gathers questions (run by hand
// on the logic thread), and the reports of subscribed totals when a pushed
// group message raises a count, and the group counts that the list
// synchronisation of a later login brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_runner_hold.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

im::ConversationListFilter OfType(int32_t type) {
  im::ConversationListFilter filter;
  filter.conversation_type = type;
  return filter;
}

class ConversationUnreadTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    contacts_->JoinGroup("alice", "group1", "Public");
    contacts_->JoinGroup("alice", "group2", "Public");
    pushes_->SetGroupMembers("group1", {"alice", "bob"});
    for (int i = 0; i < 3; ++i) {
      messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 100 + i, "g1"));
    }
    messages_->store().AddGroupMessage(GroupText("bob", "group2", now_ - 50, "g2"));
  }

  // Asks for |filters| at once on the logic thread; the recount is run by
  // hand, so all of them are answered by one count.
  std::vector<uint64_t> CountTogether(const std::vector<im::ConversationListFilter>& filters) {
    std::vector<uint64_t> counts(filters.size(), ~uint64_t{0});
    std::atomic<size_t> answered{0};
    bool scheduled = false;
    OnLogicThread([&] {
      for (size_t i = 0; i < filters.size(); ++i) {
        manager_->GetUnreadMessageCount(
            filters[i], base::BindOnce(
                            [](uint64_t* out, std::atomic<size_t>* answered, int32_t code, const std::string&,
                               const im::ConversationListFilter&, uint64_t count) {
                              EXPECT_EQ(code, 0);
                              *out = count;
                              ++*answered;
                              Waiters().Changed();
                            },
                            &counts[i], &answered));
      }
      scheduled = manager_->unread_info()->IsRecountScheduledForTesting();
      EXPECT_EQ(answered.load(), 0u) << "nothing is answered before the recount";
      manager_->unread_info()->FireRecountForTesting();
    });
    EXPECT_TRUE(scheduled);
    EXPECT_TRUE(Waiters().WaitUntil([&] { return answered.load() == filters.size(); }));
    return counts;
  }
};

TEST_F(ConversationUnreadTest, TotalsByTypeAreCountedTogetherAndSubscribedTotalsFollowNewMessages) {
  Login("alice");
  EXPECT_EQ(CountTogether({OfType(2), OfType(1), OfType(0)}), (std::vector<uint64_t>{4, 0, 4}));

  OnLogicThread([&] { manager_->SubscribeUnreadMessageCount(OfType(2)); });
  pushes_->DeliverGroup(GroupText("bob", "group1", now_ + 1, "one more"), {"alice", "bob"});
  // The report follows the recount after the message raised the count.
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    auto totals = app_->totals();
    return std::find(totals.begin(), totals.end(), std::make_pair(2, uint64_t{5})) != totals.end();
  }));
}

TEST_F(ConversationUnreadTest, ADeletedConversationLeavesTheTotalsAtOnce) {
  Login("alice");
  EXPECT_EQ(CountTogether({OfType(0)}), (std::vector<uint64_t>{4}));
  OperationAnswer deleted = RunOperation([&](auto done) {
    manager_->DeleteConversationList({im::ConversationKey(2, "group1")}, false, std::move(done));
  });
  ASSERT_EQ(deleted.code, 0);
  // The count of before is not taken for an answer: the question waits for
  // the recount, which no longer counts group1's three messages.
  EXPECT_EQ(CountTogether({OfType(0)}), (std::vector<uint64_t>{1}));
}

TEST_F(ConversationUnreadTest, GroupMessagesThatArrivedWhileAwayCountInTheTotalAfterTheNextLogin) {
  Login("alice");
  EXPECT_EQ(CountTogether({OfType(0)}), (std::vector<uint64_t>{4}));
  Logout();
  for (int i = 0; i < 2; ++i) {
    messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 10 + i, "away"));
  }
  // The list synchronisation of the next login brings the group's new
  // latest sequence; the total is counted from the table, which must have
  // it as well as the list.
  Login("alice");
  for (const auto& conversation : ListAll()) {
    if (conversation->GetConversationKey().ToString() == "group_group1") {
      EXPECT_EQ(conversation->unread_message_count, 5u);
    }
  }
  EXPECT_EQ(CountTogether({OfType(0)}), (std::vector<uint64_t>{6}));
}

TEST_F(ConversationUnreadTest, QuestionsPendingAtLogoutAreAnsweredAsInterrupted) {
  Login("alice");
  // The database thread is held, so the recount the question waits for
  // cannot finish before the logout, however slow the machine is.
  nerova::testing::TaskRunnerHold hold(Database::GetInstance()->db_task_runner().get());
  std::atomic<int32_t> code{-1};
  OnLogicThread([&] {
    manager_->GetUnreadMessageCount(OfType(1), base::BindOnce(
                                                   [](std::atomic<int32_t>* out, int32_t code, const std::string&,
                                                      const im::ConversationListFilter&, uint64_t) {
                                                     *out = code;
                                                     Waiters().Changed();
                                                   },
                                                   &code));
  });
  std::atomic<int32_t> logged_out{-1};
  engine_->Logout([&logged_out](int32_t result, const std::string&) {
    logged_out = result;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
  EXPECT_EQ(code.load(), 7009);
  hold.Release();
  ASSERT_TRUE(Waiters().WaitUntil([&] { return logged_out.load() != -1; }));
}

}  // namespace
}  // namespace conversation_road
