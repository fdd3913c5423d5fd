// The message road end to end: the local test service stores and pushes,
// the engine's message center receives, acknowledges, checks for repeats,
// stores and reports to the app; a client that was away catches up by
// synchronisation, also when pushes are dropped, doubled or reordered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/message/road/message_center.h"
#include "core/message/road/message_dispatcher.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/sync/c2c_message_synchronizer.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/server/group_notify_service.h"
#include "testing/server/message_bodies.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::MessagePushService;
using nerova::testing::TestMessage;

std::string RoadText(int i) { return "message " + std::to_string(i); }

// Runs |task| on the current (logic) thread |turns| turns from now: behind
// what the current turn posts.
void AfterTurns(int turns, base::OnceClosure task) {
  if (turns == 0) return std::move(task).Run();
  base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, base::BindOnce(&AfterTurns, turns - 1, std::move(task)));
}

// Every text of |received| with how often it arrived.
std::map<std::string, int> CountTexts(const std::vector<AppRecorder::Received>& received) {
  std::map<std::string, int> counts;
  for (const auto& r : received) ++counts[r.text];
  return counts;
}

TEST_F(MessageRoadTest, PushedMessageIsAcknowledgedStoredOnceAndReportedAndRepeatsAreDropped) {
  Login("alice");
  const size_t before = app_->received_count();

  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10, "hello"));
  ASSERT_TRUE(pushes_->WaitForAcks(1, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == before + 1; }));
  EXPECT_EQ(app_->received().back().text, "hello");
  EXPECT_EQ(app_->received().back().receiver, "alice");

  // Every push arrives twice, and the first message once more: the repeat
  // checker lets each through once.
  MessagePushService::Faults faults;
  faults.duplicate_every = 1;
  pushes_->SetFaults(faults);
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 11, "twice"));
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10, "hello"));
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 12, "last"));
  ASSERT_TRUE(pushes_->WaitForAcks(7, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("last") == 1; }));
  OnLogicThread([] {});

  const std::map<std::string, int> counts = CountTexts(app_->received());
  EXPECT_EQ(counts.at("hello"), 1);
  EXPECT_EQ(counts.at("twice"), 1);
  EXPECT_EQ(counts.at("last"), 1);
  EXPECT_EQ(pushes_->unacknowledged(), 0u);
  EXPECT_EQ(StoredC2CCount("bob"), 3u);
}

TEST_F(MessageRoadTest, PushesThatNeedNoAcknowledgementOrDoNotDecodeAreNotAcknowledged) {
  Login("alice");
  uint64_t connection = 0;
  for (const auto& session : login_->Sessions()) {
    if (session.user_id == "alice") connection = std::max(connection, session.connection_id);
  }
  ASSERT_NE(connection, 0u);
  using nerova::testing::MessageBodies;
  const std::string command = MessagePushService::kMessagePushCommand;
  service_->PushTo(connection, "alice", command, "\xff\xff not a push");
  service_->PushTo(connection, "alice", command,
                   MessageBodies::MessagePush(C2CText("bob", "alice", now_ + 10, "no ack"), "s1", 0, true));
  service_->PushTo(connection, "alice", command,
                   MessageBodies::MessagePush(C2CText("bob", "alice", now_ + 11, "ack"), "s2", 0, false));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 2; }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return service_->requests_for(command) >= 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(service_->requests_for(command), 1u);
  const std::vector<nerova::testing::SsoRequest> requests = service_->ReceivedRequests();
  auto ack = std::find_if(requests.begin(), requests.end(),
                          [&](const nerova::testing::SsoRequest& r) { return r.command == command; });
  ASSERT_NE(ack, requests.end());
  EXPECT_EQ(ack->body, std::string("\x12\x02s2", 4));  // field 2: the session data
  EXPECT_EQ(app_->received()[0].text, "no ack");
  EXPECT_EQ(app_->received()[1].text, "ack");
}

// A message no newer than the login is looked up in the table before it is
// known to be new, one newer than everything seen is not: the app still
// hears of them in the order they came.
TEST_F(MessageRoadTest, PushedMessagesReachTheAppInTheOrderTheyCame) {
  Login("alice");
  const size_t before = app_->received_count();
  pushes_->DeliverC2CBatch("alice", {C2CText("bob", "alice", now_ - 60, "older"),
                                     C2CText("bob", "alice", now_ + 10, "newer")});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == before + 2; }));
  EXPECT_EQ(app_->received()[before].text, "older");
  EXPECT_EQ(app_->received()[before + 1].text, "newer");
}

TEST_F(MessageRoadTest, PushesThatAskForSynchronisationDuringARunStartExactlyOneMoreRun) {
  Login("alice");
  using nerova::testing::MessageService;
  const size_t pages_before = service_->requests_for(MessageService::kSyncCommand);
  // Slow answers keep the first incremental run going while two more
  // pushes ask for one.
  service_->SetAnswerDelay(std::chrono::milliseconds(150));
  pushes_->SetFaults({.sync_flag = 1});
  for (int i = 0; i < 3; ++i) pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10 + i, RoadText(i)));
  // The later two ask while the first run goes on (their messages wait for
  // it, as C2C pushes do while a synchronisation runs).
  uint32_t pending = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       pending != 2 && std::chrono::steady_clock::now() < until;) {
    OnLogicThread([&] { pending = center_->pending_increase_sync_count(); });
  }
  ASSERT_EQ(pending, 2u);

  // The first run ends (a page and the closing page), then exactly one
  // more run pages again.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return service_->requests_for(MessageService::kSyncCommand) >= pages_before + 4; }));
  service_->SetAnswerDelay(std::chrono::milliseconds(0));
  bool running = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (running && std::chrono::steady_clock::now() < deadline) {
    OnLogicThread([&] {
      pending = center_->pending_increase_sync_count();
      running = center_->c2c_synchronizer_running();
    });
  }
  ASSERT_FALSE(running);
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(service_->requests_for(MessageService::kSyncCommand), pages_before + 4);
  EXPECT_EQ(app_->received_count(), 3u);
}

// A message whose push was lost comes with the synchronisation that the
// next undecodable packet asks for, also when the first runs fail: a failed
// run is run again after a backoff (1 s, then 2 s), not left until some
// later push asks.
TEST_F(MessageRoadTest, AFailedSynchronisationIsRunAgainUntilTheLostMessageArrives) {
  Login("alice");
  using nerova::testing::MessageService;
  using nerova::testing::SsoAnswer;
  const size_t runs_before = service_->requests_for(MessageService::kSyncCommand);
  auto refusals = std::make_shared<std::atomic<int>>(2);
  service_->RegisterHandler(MessageService::kSyncCommand, [this, refusals](nerova::testing::SsoRequest& request) {
    if (refusals->fetch_sub(1) > 0) return std::optional<SsoAnswer>(SsoAnswer{6012, "refused", ""});
    return std::optional<SsoAnswer>(SsoAnswer{0, "", messages_->AnswerSync("alice", request.body)});
  });
  // Stored by the service, its push lost; a packet that does not decode
  // shows the client that something was.
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ + 10, "lost push"));
  uint64_t connection = 0;
  for (const auto& session : login_->Sessions()) {
    if (session.user_id == "alice") connection = std::max(connection, session.connection_id);
  }
  service_->PushTo(connection, "alice", MessagePushService::kMessagePushCommand, "\xff\xff not a push");

  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("lost push") == 1; }))
      << "sync requests: " << service_->requests_for(MessageService::kSyncCommand) - runs_before;
  // Two refused runs, then the run that brought it (a page and the closing
  // page).
  EXPECT_GE(service_->requests_for(MessageService::kSyncCommand), runs_before + 3);
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
}

// One test, many setups: the pushes of the messages sent while the client
// is online are lost, doubled or reordered; the synchronisation after login
// and the incremental ones that pushes ask for leave every message stored
// and reported exactly once.
struct PushFaultCase {
  const char* name;
  MessagePushService::Faults faults;
};

class MessageRoadCatchUpTest : public MessageRoadTest, public ::testing::WithParamInterface<PushFaultCase> {};

TEST_P(MessageRoadCatchUpTest, OfflineMessagesArriveBySynchronisationInOrderNoneLostOrDoubled) {
  constexpr int kOffline = 200;
  constexpr int kOnline = 50;
  for (int i = 0; i < kOffline; ++i) {
    messages_->store().AddC2CMessage(C2CText(i % 2 ? "bob" : "carol", "alice", now_ - 5000 + i, RoadText(i)));
  }
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= kOffline; }));

  // Each peer's messages arrive oldest first.
  std::map<std::string, std::vector<int>> by_peer;
  for (const auto& r : app_->received()) {
    const int i = std::stoi(r.text.substr(r.text.find(' ') + 1));
    by_peer[i % 2 ? "bob" : "carol"].push_back(i);
  }
  for (const auto& [peer, order] : by_peer) EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << peer;

  MessagePushService::Faults faults = GetParam().faults;
  faults.sync_flag = 1;
  pushes_->SetFaults(faults);
  for (int i = kOffline; i < kOffline + kOnline; ++i) {
    pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10 + i, RoadText(i)));
  }
  pushes_->Release();
  // A last push that is neither dropped nor held asks for the final catch-up.
  pushes_->SetFaults({.sync_flag = 1});
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10 + kOffline + kOnline, RoadText(kOffline + kOnline)));

  const size_t total = kOffline + kOnline + 1;
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).size() == total; }))
      << "received " << CountTexts(app_->received()).size() << " of " << total;
  OnLogicThread([] {});
  for (const auto& [text, count] : CountTexts(app_->received())) EXPECT_EQ(count, 1) << text;
  EXPECT_EQ(app_->received_count(), total);
  EXPECT_EQ(StoredC2CCount("bob") + StoredC2CCount("carol"), total);
}

INSTANTIATE_TEST_SUITE_P(
    PushFaults, MessageRoadCatchUpTest,
    ::testing::Values(PushFaultCase{"Clean", {}},
                      PushFaultCase{"DroppedAndDoubled", {.drop_every = 3, .duplicate_every = 4}},
                      PushFaultCase{"HeldAndReordered", {.hold = true, .reverse_on_release = true}}),
    [](const ::testing::TestParamInfo<PushFaultCase>& info) { return std::string(info.param.name); });

TEST_F(MessageRoadTest, AppCallMadeDuringALongCatchUpIsAnsweredAfterOneSliceNotTheWholeCatchUp) {
  constexpr size_t kOffline = 1000;
  for (size_t i = 0; i < kOffline; ++i) {
    messages_->store().AddC2CMessage(
        C2CText(i % 2 ? "bob" : "carol", "alice", now_ - 5000 + static_cast<uint32_t>(i), RoadText(static_cast<int>(i))));
  }
  // The app's call reaches the logic thread as the catch-up starts handing
  // its messages over; what was handed over before it ran is the work it
  // waited behind.
  // Counted from the first hand-over on: the center may have been handed
  // messages before (a run of the session's start).
  std::atomic<bool> answered{false};
  std::atomic<size_t> handed_before_answer{0};
  RecordingMessageCenter* center = center_;
  center_->SetFirstHandOverHook(base::BindOnce(
      [](RecordingMessageCenter* center, std::atomic<bool>* answered, std::atomic<size_t>* handed) {
        const size_t before = center->sync_handed_over();
        base::ThreadTaskRunnerHandle::Get()->PostTask(
            FROM_HERE, base::BindOnce(
                           [](RecordingMessageCenter* center, std::atomic<bool>* answered,
                              std::atomic<size_t>* handed, size_t before) {
                             *handed = center->sync_handed_over() - before;
                             *answered = true;
                             Waiters().Changed();
                           },
                           center, answered, handed, before));
      },
      center, &answered, &handed_before_answer));
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return answered.load() && app_->received_count() >= kOffline; }));
  OnLogicThread([] {});

  // The slice under way when the call arrived (and one more it may have
  // joined), never the whole catch-up nor a whole peer's share of it.
  EXPECT_LE(handed_before_answer.load(), 2 * C2CMessageSynchronizer::kDeliverySlice);
  EXPECT_LT(handed_before_answer.load(), kOffline / 2);
  EXPECT_EQ(app_->received_count(), kOffline);
  std::map<std::string, std::vector<int>> by_peer;
  for (const auto& r : app_->received()) {
    const int i = std::stoi(r.text.substr(r.text.find(' ') + 1));
    by_peer[i % 2 ? "bob" : "carol"].push_back(i);
  }
  for (const auto& [peer, order] : by_peer) EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << peer;
  EXPECT_EQ(StoredC2CCount("bob") + StoredC2CCount("carol"), kOffline);
}

// A pushed message whose row could not be written (a full disk) is neither
// reported nor taken for known: the client asks for it again, C2C by a
// synchronisation and a group message by its sequence, and it is stored and
// reported once.
TEST_F(MessageRoadTest, APushWhoseRowFailedIsFetchedAgainStoredAndReportedOnce) {
  Login("alice");
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "c2c");
    // The next row written to the message table fails.
    std::atomic<int> failing{-1};
    OnLogicThread([&] {
      std::vector<DatabaseStatement> statements = {
          "create table if not exists failing_rows (n integer)",
          "create trigger if not exists fail_row before insert on message "
          "when exists (select 1 from failing_rows) begin delete from failing_rows; "
          "select raise(fail, 'database or disk is full'); end",
          "insert into failing_rows values (1)"};
      Database::GetInstance()->Execute(
          std::move(statements),
          base::BindOnce([](std::atomic<int>* out, int code, const std::string&) { *out = code; }, &failing), true);
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return failing.load() != -1; }));
    ASSERT_EQ(failing.load(), 0);

    const std::string text = group ? "group text" : "c2c text";
    if (group) {
      pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 10, text), {"alice", "bob"});
    } else {
      pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 10, text));
    }
    ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count(text) == 1; }));
    OnLogicThread([] {});
    EXPECT_EQ(CountTexts(app_->received()).at(text), 1);
    EXPECT_EQ(group ? StoredGroupCount("g1") : StoredC2CCount("bob"), 1u);
  }
  EXPECT_EQ(app_->received_count(), 2u);
}

// A group tip fetched by the group's synchronisation whose row could not be
// written (a full disk) is asked for again by its sequence: its row is then
// stored once, and its notification (10003, which becomes the app's group
// event) follows that row, once.
TEST_F(MessageRoadTest, AFetchedGroupTipWhoseRowFailedIsFetchedAgainAndNotifiedOnce) {
  TestMessage tip = GroupText("bob", "g1", now_ - 50, "");
  tip.sub_type = nerova::testing::GroupNotifyService::kTipsSubType;
  tip.body = nerova::testing::GroupNotifyService::TipsBody(1, tip.sender_tiny_id, {tip.sender_tiny_id}, 2);
  messages_->store().AddGroupMessage(tip);
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 40, "after the tip"));
  Login("alice");

  // The tip's next row fails, and its notifications are counted.
  std::atomic<int> failing{-1};
  std::atomic<int> notices{0};
  static int owner;
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Register(
        MessageDispatcher::kNotificationEvent, &owner,
        base::BindRepeating(
            [](std::atomic<int>* notices, uint32_t, const std::shared_ptr<im::Message>& message) {
              if (message->message_sub_type == nerova::testing::GroupNotifyService::kTipsSubType) ++*notices;
              Waiters().Changed();
            },
            &notices));
    std::vector<DatabaseStatement> statements = {
        "create table if not exists failing_rows (rand integer)",
        "create trigger if not exists fail_row before insert on message "
        "when exists (select 1 from failing_rows where rand = new.rand) begin delete from failing_rows; "
        "select raise(fail, 'database or disk is full'); end",
        "insert into failing_rows values (" + std::to_string(tip.random) + ")"};
    Database::GetInstance()->Execute(
        std::move(statements),
        base::BindOnce([](std::atomic<int>* out, int code, const std::string&) { *out = code; }, &failing), true);
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return failing.load() != -1; }));
  ASSERT_EQ(failing.load(), 0);

  const size_t fetches = service_->requests_for(nerova::testing::MessageService::kGroupGetCommand);
  OnLogicThread([&] { center_->SynchronizeGroupMessage("g1", 20, 0, 0); });
  // The notification follows the tip's row.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return notices.load() == 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(StoredGroupCount("g1"), 2u);
  EXPECT_EQ(notices.load(), 1);
  EXPECT_EQ(service_->requests_for(nerova::testing::MessageService::kGroupGetCommand), fetches + 2);
  EXPECT_EQ(CountTexts(app_->received()).count("after the tip"), 1u);
  OnLogicThread([] { NotifyCenter::GetInstance()->Unregister(MessageDispatcher::kNotificationEvent, &owner); });
}

// The same for a message of the C2C synchronisation (a tip from the user's
// other device comes this way): its row fails, so the run keeps its cookie,
// is run again and brings it; it is stored and heard once.
TEST_F(MessageRoadTest, ASynchronisedMessageWhoseRowFailedComesWithTheNextRun) {
  const TestMessage away = C2CText("bob", "alice", now_ - 60, "away");
  messages_->store().AddC2CMessage(away);
  std::atomic<int> failing{-1};
  std::vector<DatabaseStatement> statements = {
      "create table if not exists failing_rows (rand integer)",
      "create trigger if not exists fail_row before insert on message "
      "when exists (select 1 from failing_rows where rand = new.rand) begin delete from failing_rows; "
      "select raise(fail, 'database or disk is full'); end",
      "insert into failing_rows values (" + std::to_string(away.random) + ")"};
  // Before the login's run: its first try meets the failing row.
  center_->SetFirstHandOverHook(base::BindOnce(
      [](std::vector<DatabaseStatement> statements, std::atomic<int>* failing) {
        Database::GetInstance()->Execute(
            std::move(statements),
            base::BindOnce([](std::atomic<int>* out, int code, const std::string&) { *out = code; }, failing), true);
      },
      std::move(statements), &failing));
  const size_t runs = service_->requests_for(nerova::testing::MessageService::kSyncCommand);
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("away") == 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(failing.load(), 0);
  EXPECT_EQ(CountTexts(app_->received()).at("away"), 1);
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
  EXPECT_GE(service_->requests_for(nerova::testing::MessageService::kSyncCommand), runs + 2);
}

TEST_F(MessageRoadTest, GroupMessagesArriveByPushAndByGroupSynchronisation) {
  // Five messages the group received while alice was away.
  for (int i = 0; i < 5; ++i) messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 100 + i, RoadText(i)));
  Login("alice");

  OnLogicThread([&] { center_->SynchronizeGroupMessage("g1", 20, 0, 0); });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 5; }));
  std::vector<uint64_t> sequences;
  for (const auto& r : app_->received()) sequences.push_back(r.sequence);
  EXPECT_EQ(sequences, (std::vector<uint64_t>{1, 2, 3, 4, 5}));

  // Synchronising again brings nothing new.
  OnLogicThread([&] { center_->SynchronizeGroupMessage("g1", 20, 0, 0); });
  ASSERT_TRUE(Waiters().WaitUntil(
      [&] { return service_->requests_for(nerova::testing::MessageService::kGroupGetCommand) == 2; }));

  // A new one is pushed to the members but not to its sender.
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 10, "live"), {"alice", "bob"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 6; }));
  OnLogicThread([] {});
  EXPECT_EQ(app_->received().back().text, "live");
  EXPECT_EQ(app_->received().back().group_id, "g1");
  EXPECT_EQ(app_->received().back().sequence, 6u);
  EXPECT_EQ(pushes_->pushes_sent(), 1u);
  EXPECT_EQ(StoredGroupCount("g1"), 6u);
  EXPECT_EQ(app_->received_count(), 6u);
}

// Group pushes lost on the way show as a gap at the next push; when the
// fetch of the gap fails, what it did not bring is asked for again after a
// backoff (1 s, then 2 s) until it arrives, each message stored and
// reported once. A failed synchronisation of the group (as after a
// reconnection) is run again the same way, over the range it was asked
// for: a message sent since does not push the oldest missed one out.
TEST_F(MessageRoadTest, AGroupGapOrSynchronisationWhoseFetchFailsIsTriedAgainUntilItArrives) {
  Login("alice");
  using nerova::testing::MessageService;
  using nerova::testing::SsoAnswer;
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 10, "first"), {"alice", "bob"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("first") == 1; }));
  // Stored by the service, their pushes lost.
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 11, "lost 1"));
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 12, "lost 2"));
  const size_t fetches_before = service_->requests_for(MessageService::kGroupGetCommand);
  auto refusals = std::make_shared<std::atomic<int>>(2);
  service_->RegisterHandler(MessageService::kGroupGetCommand, [this, refusals](nerova::testing::SsoRequest& request) {
    if (refusals->fetch_sub(1) > 0) return std::optional<SsoAnswer>(SsoAnswer{6012, "refused", ""});
    return std::optional<SsoAnswer>(SsoAnswer{0, "", messages_->AnswerGroupGet(request.body)});
  });
  pushes_->DeliverGroup(GroupText("bob", "g1", now_ + 13, "next"), {"alice", "bob"});

  const auto received_both = [&](const char* first, const char* second) {
    return Waiters().WaitUntil([&] {
      const auto texts = CountTexts(app_->received());
      return texts.count(first) == 1 && texts.count(second) == 1;
    });
  };
  ASSERT_TRUE(received_both("lost 1", "lost 2"))
      << "group fetches: " << service_->requests_for(MessageService::kGroupGetCommand) - fetches_before;
  OnLogicThread([] {});
  EXPECT_EQ(service_->requests_for(MessageService::kGroupGetCommand), fetches_before + 3);

  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 14, "away 1"));
  const uint64_t latest = messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 15, "away 2"));
  // Sent after the synchronisation saw the group's latest; its push is on
  // the way.
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ + 16, "sent since"));
  refusals->store(2);
  OnLogicThread([&] { center_->SynchronizeGroupMessage("g1", 2, 0, latest); });
  ASSERT_TRUE(received_both("away 1", "away 2"))
      << "group fetches: " << service_->requests_for(MessageService::kGroupGetCommand) - fetches_before;
  OnLogicThread([] {});
  EXPECT_EQ(service_->requests_for(MessageService::kGroupGetCommand), fetches_before + 6);
  EXPECT_EQ(CountTexts(app_->received()).count("sent since"), 0u);
  for (const auto& [text, count] : CountTexts(app_->received())) EXPECT_EQ(count, 1) << text;
  EXPECT_EQ(StoredGroupCount("g1"), 6u);
}

TEST_F(MessageRoadTest, LogoutEndsTheSynchronisationAndTheNextUsersRunIsAccepted) {
  for (int i = 0; i < 200; ++i) messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 5000 + i, RoadText(i)));
  // alice's first page is held back: her run is still waiting for it when
  // she logs out, and its answer arrives in carol's session.
  struct Held {
    std::mutex mutex;
    std::vector<nerova::testing::SsoRequest> requests;
  };
  auto held = std::make_shared<Held>();
  using nerova::testing::MessageService;
  service_->RegisterHandler(MessageService::kSyncCommand, [this, held](nerova::testing::SsoRequest& request) {
    auto user = service_->users().FindByD2(request.d2);
    const std::string user_id = user ? user->user_id : "";
    if (user_id == "alice") {
      std::lock_guard<std::mutex> lock(held->mutex);
      held->requests.push_back(request);
      return std::optional<nerova::testing::SsoAnswer>();
    }
    return std::optional<nerova::testing::SsoAnswer>(
        nerova::testing::SsoAnswer{0, "", messages_->AnswerSync(user_id, request.body)});
  });
  std::atomic<int32_t> code{-1};
  engine_->Login("alice", "alice-sig", [&](int32_t c, const std::string&) {
    code = c;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() == 0; }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return service_->requests_for(MessageService::kSyncCommand) >= 1; }));
  Logout();
  const size_t alice_messages = app_->received_count();
  EXPECT_EQ(alice_messages, 0u);

  Login("carol");
  {
    std::lock_guard<std::mutex> lock(held->mutex);
    for (auto& request : held->requests) {
      request.responder.Answer(nerova::testing::SsoAnswer{0, "", messages_->AnswerSync("alice", request.body)});
    }
  }
  pushes_->DeliverC2C(C2CText("bob", "carol", now_ + 10, "for carol"));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("for carol") == 1; }));
  OnLogicThread([] {});

  // Nothing of alice's arrived once carol's session began, and carol's
  // full synchronisation was not refused as still running.
  const auto received = app_->received();
  for (size_t i = alice_messages; i < received.size(); ++i) EXPECT_EQ(received[i].receiver, "carol") << i;
  const std::vector<int32_t> codes = center_->full_sync_codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_NE(codes.back(), C2CMessageSynchronizer::kBusyCode);
  EXPECT_EQ(codes.back(), 0);
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
}

// A synchronised message whose row reaches the disk only after its session
// ended (the database thread was busy when the user logged out) was never
// announced: the next login's synchronisation brings it again, and the app
// hears of it then, once.
TEST_F(MessageRoadTest, AMessageWrittenAfterItsSessionEndedIsAnnouncedAtTheNextLogin) {
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "cut"));
  // The database thread is held once the message's repeat check has been
  // read, before its row is written: the hold is posted two turns of the
  // logic thread after the hand-over, behind the check the hand-over's turn
  // queues.
  struct Gate {
    std::promise<void> open;
    std::atomic<bool> holding{false};
  };
  auto gate = std::make_shared<Gate>();
  center_->SetFirstHandOverHook(base::BindOnce(
      [](std::shared_ptr<Gate> gate) {
        AfterTurns(2, base::BindOnce(
                          [](std::shared_ptr<Gate> gate) {
                            Database::GetInstance()->db_task_runner()->PostTask(
                                FROM_HERE, base::BindOnce(
                                               [](std::shared_ptr<Gate> gate, std::shared_future<void> open) {
                                                 gate->holding = true;
                                                 Waiters().Changed();
                                                 open.wait();
                                               },
                                               gate, gate->open.get_future().share()));
                          },
                          gate));
      },
      gate));
  engine_->Login("alice", "alice-sig", [](int32_t, const std::string&) {});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return gate->holding.load(); }));
  // The check's answer, then the row's write queued behind the hold.
  OnLogicThread([] {});
  OnLogicThread([] {});
  Logout();
  gate->open.set_value();
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
  EXPECT_EQ(CountTexts(app_->received()).count("cut"), 0u);

  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return CountTexts(app_->received()).count("cut") == 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(CountTexts(app_->received()).at("cut"), 1);
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
}

TEST_F(MessageRoadTest, LogUploadMessageDoesNotStartAnUploadWithoutTheServerConfiguration) {
  Login("alice");
  TestMessage upload = C2CText("bob", "alice", now_ + 10, "");
  upload.sub_type = 34;
  pushes_->DeliverC2C(upload);
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 11, "after"));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 1; }));
  bool running = true;
  OnLogicThread([&] { running = Logger::GetInstance()->IsUploadTimerRunning(); });
  EXPECT_FALSE(running);
  EXPECT_EQ(app_->received().back().text, "after");
}

TEST_F(MessageRoadTest, LocalInsertUpdateAndClearAnswerWithTheDatabaseResult) {
  Login("alice");
  struct Answer {
    std::atomic<int32_t> code{-1};
  };
  Answer inserted;
  Answer too_large;
  Answer updated;
  Answer update_too_large;
  Answer cleared;
  std::unique_ptr<im::Message> kept;
  OnLogicThread([&] {
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->sender_user_id = "alice";
    message->receiver_user_id = "bob";
    message->client_time = now_;
    message->random = 5;
    message->message_status = 5;
    auto text = std::make_unique<im::TextElement>();
    text->content = "local";
    message->message_elements.push_back(std::move(text));
    kept = message->Clone();
    std::unique_ptr<im::Message> big = message->Clone();
    big->random = 6;
    static_cast<im::TextElement&>(*big->message_elements[0]).content.assign(MessageStorageCodec::kMaxBlobSize, 'x');
    auto answer = [](Answer* a) {
      return base::BindOnce(
          [](Answer* a, int32_t code, const std::string&, std::unique_ptr<im::Message>) {
            a->code = code;
            Waiters().Changed();
          },
          a);
    };
    center_->InsertLocalMessage(std::move(message), answer(&inserted));
    center_->InsertLocalMessage(std::move(big), answer(&too_large));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return inserted.code.load() != -1 && too_large.code.load() != -1; }));
  EXPECT_EQ(inserted.code.load(), 0);
  EXPECT_NE(too_large.code.load(), 0);
  EXPECT_EQ(StoredC2CCount("bob"), 1u);

  // The content of the stored one changes; content too large to store is
  // refused, not answered as done.
  std::string text_after;
  OnLogicThread([&] {
    auto result = [](Answer* a) {
      return base::BindOnce(
          [](Answer* a, int32_t code, const std::string&) {
            a->code = code;
            Waiters().Changed();
          },
          a);
    };
    std::unique_ptr<im::Message> edited = kept->Clone();
    static_cast<im::TextElement&>(*edited->message_elements[0]).content = "edited";
    std::unique_ptr<im::Message> huge = kept->Clone();
    static_cast<im::TextElement&>(*huge->message_elements[0]).content.assign(MessageStorageCodec::kMaxBlobSize, 'y');
    center_->UpdateLocalMessageContent(std::move(edited), result(&updated));
    center_->UpdateLocalMessageContent(std::move(huge), result(&update_too_large));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return updated.code.load() != -1 && update_too_large.code.load() != -1; }));
  EXPECT_EQ(updated.code.load(), 0);
  EXPECT_NE(update_too_large.code.load(), 0);
  std::atomic<bool> read{false};
  OnLogicThread([&] {
    center_->storage()->GetMessage(
        kept->GetMessageKey(),
        base::BindOnce(
            [](std::string* text, std::atomic<bool>* read, int, const std::string&, std::shared_ptr<im::Message> m) {
              if (m && !m->message_elements.empty()) {
                *text = static_cast<const im::TextElement&>(*m->message_elements[0]).content;
              }
              *read = true;
              Waiters().Changed();
            },
            &text_after, &read));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return read.load(); }));
  EXPECT_EQ(text_after, "edited");

  OnLogicThread([&] {
    center_->ClearLocalHistoryMessage(im::ConversationKey(1, "bob"), 0, 0, false,
                                      base::BindOnce(
                                          [](Answer* a, int32_t code, const std::string&) {
                                            a->code = code;
                                            Waiters().Changed();
                                          },
                                          &cleared));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return cleared.code.load() != -1; }));
  EXPECT_EQ(cleared.code.load(), 0);
  EXPECT_EQ(StoredC2CCount("bob"), 0u);
}

}  // namespace
}  // namespace road_test
