// Group fetches on the message road, with the real engine and the local
// test service: what they cost stays bounded whatever the server or the
// disk does. A pushed message whose row fails is fetched again once, not
// through every retry; the group's later pushes do not wait for more. At
// most GroupPushHolds::kMaxHeld pushes wait in memory behind a fetch; the
// rest are fetched after them, each heard once and in order. A group the
// user leaves ends its fetch at once (its held pushes go) and keeps no
// mark, and a push after a rejoin fetches nothing of the time between.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/message/road/group_push_holds.h"
#include "core/message/road/message_center.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::MessageService;
using nerova::testing::SsoAnswer;

// Longer than a fetch's one try and far shorter than its eight (some 90 s
// of waits between them).
constexpr std::chrono::seconds kWithinOneTry{20};

std::map<std::string, int> HeardTexts(const std::vector<AppRecorder::Received>& received) {
  std::map<std::string, int> counts;
  for (const auto& r : received) ++counts[r.text];
  return counts;
}

class GroupFetchRoadTest : public MessageRoadTest {
 protected:
  // Runs |statements| on the message database and expects them to pass.
  void Execute(std::vector<DatabaseStatement> statements) {
    std::atomic<int> code{-1};
    OnLogicThread([&] {
      Database::GetInstance()->Execute(std::move(statements),
                                       base::BindOnce(
                                           [](std::atomic<int>* out, int c, const std::string&) {
                                             *out = c;
                                             Waiters().Changed();
                                           },
                                           &code),
                                       true);
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    ASSERT_EQ(code.load(), 0);
  }

  // The group sequence marks on disk.
  std::map<std::string, uint64_t> Marks() {
    std::atomic<bool> done{false};
    std::map<std::string, uint64_t> marks;
    OnLogicThread([&] {
      Database::GetInstance()->Select(
          DatabaseStatement("select group_id, stored_through from group_sequence_mark"),
          base::BindOnce(
              [](std::map<std::string, uint64_t>* marks, std::atomic<bool>* done, int, const std::string&,
                 base::Value rows) {
                if (rows.is_list()) {
                  for (const base::Value& row : rows.GetList()) {
                    (*marks)[*row.FindStringKey("group_id")] = row.FindUint64Key("stored_through").value_or(0);
                  }
                }
                *done = true;
                Waiters().Changed();
              },
              &marks, &done),
          true);
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return marks;
  }

  bool Heard(const std::string& text, std::chrono::milliseconds timeout = kWithinOneTry) {
    return Waiters().WaitUntil([&] { return HeardTexts(app_->received()).count(text) != 0; }, timeout);
  }
  size_t GroupFetches() const { return service_->requests_for(MessageService::kGroupGetCommand); }
};

// The disk refuses the rows of one pushed message, every time: it is
// fetched again once, and the push after it is heard without waiting for
// more tries.
TEST_F(GroupFetchRoadTest, APushWhoseRowKeepsFailingIsFetchedOnceAndThePushesAfterItGoOn) {
  Login("alice");
  const auto failing = GroupText("bob", "g1", now_ + 10, "row fails");
  Execute({"create trigger fail_row before insert on message when new.rand = " + std::to_string(failing.random) +
           " begin select raise(fail, 'database or disk is full'); end"});
  const size_t fetches = GroupFetches();
  pushes_->DeliverGroup(failing, {"alice", "bob"});
  // Pushed once the fetch again has started: it waits for that fetch.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return GroupFetches() > fetches; }));
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 11, "after it"), {"alice", "bob"});
  ASSERT_TRUE(Heard("after it")) << "group fetches: " << GroupFetches() - fetches;
  OnLogicThread([] {});
  EXPECT_EQ(GroupFetches(), fetches + 1);
  EXPECT_EQ(HeardTexts(app_->received()).count("row fails"), 0u);
  // Known not stored, for the next synchronisation.
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"g1", 0}}));
}

// A fetch's answer is held while a steady stream of pushes comes: at most
// kMaxHeld of them wait in memory, the rest are fetched once the held ones
// have gone; each is heard once, in the group's order.
TEST_F(GroupFetchRoadTest, PushesBeyondTheBoundAreFetchedAfterTheHeldOnesAndHeardInOrder) {
  Login("alice");
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 1, "first"), {"alice", "bob"});
  ASSERT_TRUE(Heard("first"));
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 2, "lost"));
  service_->HoldAnswers(MessageService::kGroupGetCommand, true);
  constexpr size_t kPushes = GroupPushHolds::kMaxHeld + 20;
  const size_t acks = pushes_->acks();
  for (size_t i = 0; i < kPushes; ++i) {
    pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 3 + static_cast<uint32_t>(i), "push " + std::to_string(i)),
                          {"alice", "bob"});
  }
  ASSERT_TRUE(pushes_->WaitForAcks(acks + kPushes, std::chrono::seconds(60)));
  size_t held = 0;
  OnLogicThread([&] { held = center_->held_group_pushes(); });
  EXPECT_LE(held, GroupPushHolds::kMaxHeld);
  EXPECT_EQ(app_->received_count(), 1u) << "pushes heard before the gap's fetch ended";

  service_->HoldAnswers(MessageService::kGroupGetCommand, false);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= kPushes + 2; }));
  OnLogicThread([] {});
  std::vector<uint64_t> sequences;
  for (const auto& r : app_->received()) sequences.push_back(r.sequence);
  std::vector<uint64_t> expected;
  for (uint64_t sequence = 1; sequence <= kPushes + 2; ++sequence) expected.push_back(sequence);
  EXPECT_EQ(sequences, expected);
  EXPECT_EQ(StoredGroupCount("g1"), kPushes + 2);
  EXPECT_TRUE(Marks().empty());
}

// The server refuses the fetch of a gap (as it refuses a former member);
// the user leaves the group meanwhile: the fetch ends at once, the push
// that waited for it is heard, the mark goes, and after a rejoin a push
// fetches nothing of the time between.
TEST_F(GroupFetchRoadTest, TheFetchOfAGroupTheUserLeftEndsAtOnceAndItsMarkGoes) {
  Login("alice");
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 1, "first"), {"alice", "bob"});
  ASSERT_TRUE(Heard("first"));
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 2, "lost"));
  service_->RegisterHandler(MessageService::kGroupGetCommand, [](nerova::testing::SsoRequest&) {
    return std::optional<SsoAnswer>(SsoAnswer{10007, "not a member", ""});
  });
  const size_t fetches = GroupFetches();
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 3, "waits"), {"alice", "bob"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return GroupFetches() > fetches; }));
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"g1", 1}}));

  OnLogicThread([] { NotifyCenter::GetInstance()->Post(MessageCenter::kGroupLeftEvent, std::string("g1")); });
  ASSERT_TRUE(Heard("waits"));
  OnLogicThread([] {});
  const size_t after_leaving = GroupFetches();
  EXPECT_TRUE(Marks().empty());

  // Back in the group, messages later: no gap to fetch.
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 4, "while away"));
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 5, "back"), {"alice", "bob"});
  ASSERT_TRUE(Heard("back"));
  OnLogicThread([] {});
  EXPECT_EQ(GroupFetches(), after_leaving);
  EXPECT_EQ(HeardTexts(app_->received()).count("while away"), 0u);
  EXPECT_TRUE(Marks().empty());
}

}  // namespace
}  // namespace road_test
