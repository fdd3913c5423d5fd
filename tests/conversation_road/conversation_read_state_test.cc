// Read positions through the real engine and the test service: clearing
// every unread conversation (the server body, what the server refused, the
// notice of another device), read reports that lower the unread count to 0
// and move the read position, read receipts that never move back, the
// mark-list pages and the group mentions that go once the server removed
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/receipt/c2c_read_receipt_cache.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/conversation/sync/conversation_mark_list_synchronizer.h"
#include "core/engine/record/group_unread_info.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/read_state_service.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::PbWireReader;
using nerova::testing::ReadStateService;

std::string ReadStateVarint(uint64_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string Bytes(uint32_t field, const std::string& bytes) {
  return ReadStateVarint(uint64_t{field} << 3 | 2) + ReadStateVarint(bytes.size()) + bytes;
}

std::string Number(uint32_t field, uint64_t value) { return ReadStateVarint(uint64_t{field} << 3) + ReadStateVarint(value); }

// Holds the engine's wall clock still while it lives, a day back from the
// real time: the requests made meanwhile fall in one frequency window
// however slowly the machine runs, and share none with a request made
// before (which lies later on this clock), after (a day later) or while an
// earlier HeldWallClock of this process lived (at least two seconds back).
class HeldWallClock {
 public:
  HeldWallClock() {
    held_ms_ = std::max(GetSystemClockMs() - kDayMs, held_ms_ + kStepMs);
    SetSystemClockForTesting([] { return held_ms_.load(); });
  }
  ~HeldWallClock() { SetSystemClockForTesting(nullptr); }
  HeldWallClock(const HeldWallClock&) = delete;
  HeldWallClock& operator=(const HeldWallClock&) = delete;

 private:
  static constexpr uint64_t kDayMs = 24 * 3600 * 1000;
  static constexpr uint64_t kStepMs = 2000;
  static inline std::atomic<uint64_t> held_ms_{0};
};

class ConversationReadStateTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    reads_ = std::make_unique<ReadStateService>(service_.get(), contacts_.get(), pushes_.get());
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "one"));
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 99, "two"));
    contacts_->JoinGroup("alice", "group1", "Public");
    contacts_->JoinGroup("alice", "group2", "Public");
    pushes_->SetGroupMembers("group1", {"alice", "bob"});
    for (int i = 0; i < 3; ++i) messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 90 + i, "g1"));
    messages_->store().AddGroupMessage(GroupText("bob", "group2", now_ - 80, "g2"));
  }
  void TearDown() override {
    ConversationRoadTest::TearDown();
    reads_.reset();
  }

  uint64_t TinyId(const std::string& user) const { return service_->users().FindByUserId(user)->tiny_id; }

  // The stored conversation of |key| ("c2c_bob"), a copy; null when absent.
  std::unique_ptr<im::Conversation> Get(const std::string& key) {
    for (auto& conversation : ListAll()) {
      if (conversation->GetConversationKey().ToString() == key) return std::move(conversation);
    }
    return nullptr;
  }

  // Looks at the stored conversation until |condition| holds; false at the
  // deadline.
  bool Eventually(const std::string& key, const std::function<bool(const im::Conversation&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::unique_ptr<im::Conversation> conversation = Get(key);
      if (conversation && condition(*conversation)) return true;
    }
    return false;
  }

  std::unique_ptr<ReadStateService> reads_;
};

TEST_F(ConversationReadStateTest, ClearingGroupsSendsEachGroupAndClearsOnlyWhatTheServerAccepted) {
  reads_->RefuseGroup("group2", 10007);
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  ASSERT_EQ(Get("group_group1")->unread_message_count, 3u);

  // The frequency limit below is a second of wall-clock time.
  HeldWallClock clock;
  OperationAnswer answer =
      RunResult([&](ResultCallback done) { manager_->ClearAllUnreadMessage(false, true, std::move(done)); });
  EXPECT_EQ(answer.code, 0);
  // Field 1 = 0 (C2C kept), one entry per unread group with its latest
  // sequence, in group ID order.
  ASSERT_EQ(reads_->requests(ReadStateService::kReadAllCommand).size(), 1u);
  EXPECT_EQ(reads_->requests(ReadStateService::kReadAllCommand)[0],
            Number(1, 0) + Bytes(2, Bytes(1, "group1") + Number(2, 3)) + Bytes(2, Bytes(1, "group2") + Number(2, 1)));

  auto group1 = Get("group_group1");
  EXPECT_EQ(group1->unread_message_count, 0u);
  EXPECT_EQ(group1->group_read_sequence, 3u);
  EXPECT_EQ(Get("group_group2")->unread_message_count, 1u) << "the refused group stays unread";
  EXPECT_EQ(Get("c2c_bob")->unread_message_count, 2u) << "C2C was not asked for";

  // At most one request a second; neither flag is no request at all.
  answer = RunResult([&](ResultCallback done) { manager_->ClearAllUnreadMessage(true, true, std::move(done)); });
  EXPECT_EQ(answer.code, 7008);
  answer = RunResult([&](ResultCallback done) { manager_->ClearAllUnreadMessage(false, false, std::move(done)); });
  EXPECT_EQ(answer.code, 6017);
  EXPECT_EQ(reads_->requests(ReadStateService::kReadAllCommand).size(), 1u);
}

TEST_F(ConversationReadStateTest, ClearingKeepsWhatChangedWhileTheServerWasAsked) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  ASSERT_EQ(Get("group_group1")->group_latest_sequence, 3u);
  ASSERT_EQ(Get("group_group2")->group_latest_sequence, 1u);
  HeldWallClock clock;
  const im::ConversationKey group1(2, "group1");
  const im::ConversationKey group2(2, "group2");
  auto arrives = [&](const im::ConversationKey& key, uint64_t sequence) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 2;
    message->group_id = key.conversation_id;
    message->sender_user_id = "bob";
    message->is_message_sender = false;
    message->message_status = 2;
    message->sequence = sequence;
    message->random = sequence;
    message->server_time = message->client_time = now_ + 10 + static_cast<uint32_t>(sequence);
    NotifyCenter::GetInstance()->Post(10004, key, uint32_t{4}, message);
  };
  OperationAnswer answer = RunResult([&](ResultCallback done) {
    manager_->ClearAllUnreadMessage(false, true, std::move(done));
    // While the clearing is under way: group1 gets a draft and message 4;
    // group2 gets message 2, which the user then reads.
    auto draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = "kept";
    manager_->SetDraftMessage(group1, std::move(draft), ResultCallback());
    arrives(group1, 4);
    arrives(group2, 2);
    GroupUnreadInfo read;
    read.group_id = "group2";
    read.group_latest_sequence = 2;
    read.group_read_sequence = 2;
    NotifyCenter::GetInstance()->Post(10008, std::vector<GroupUnreadInfo>{read});
  });
  EXPECT_EQ(answer.code, 0);
  // The server cleared up to the latest sequences it was sent: 3 and 1.
  EXPECT_EQ(reads_->requests(ReadStateService::kReadAllCommand)[0],
            Number(1, 0) + Bytes(2, Bytes(1, "group1") + Number(2, 3)) + Bytes(2, Bytes(1, "group2") + Number(2, 1)));

  struct Expected {
    uint64_t read, latest, unread;
    const char* draft;
  };
  const std::map<std::string, Expected> expected = {
      {"group1", {3, 4, 1, "kept"}},  // message 4 arrived after what was cleared
      {"group2", {2, 2, 0, nullptr}},  // read further than cleared: not moved back
  };
  auto check = [&](const im::Conversation& group) {
    SCOPED_TRACE(group.group_id);
    const Expected& want = expected.at(group.group_id);
    EXPECT_EQ(group.group_read_sequence, want.read);
    EXPECT_EQ(group.group_latest_sequence, want.latest);
    EXPECT_EQ(group.unread_message_count, want.unread);
    if (want.draft == nullptr) {
      EXPECT_EQ(group.draft, nullptr);
    } else {
      ASSERT_NE(group.draft, nullptr);
      EXPECT_EQ(group.draft->custom_info, want.draft);
    }
  };
  {
    SCOPED_TRACE("in memory");
    check(*Get("group_group1"));
    check(*Get("group_group2"));
  }
  // The same in the table.
  std::vector<std::shared_ptr<im::Conversation>> rows;
  std::atomic<bool> done{false};
  OnLogicThread([&] {
    manager_->storage()->GetConversationList(
        {group1, group2}, base::BindOnce(
                              [](std::vector<std::shared_ptr<im::Conversation>>* out, std::atomic<bool>* done,
                                 int32_t, const std::string&, std::vector<std::shared_ptr<im::Conversation>> list) {
                                *out = std::move(list);
                                *done = true;
                                Waiters().Changed();
                              },
                              &rows, &done));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
  ASSERT_EQ(rows.size(), 2u);
  SCOPED_TRACE("in the table");
  for (const auto& row : rows) check(*row);
}

TEST_F(ConversationReadStateTest, ClearingC2CAndTheNoticeOfAnotherDeviceClearTheList) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  std::atomic<int32_t> second{-1};
  OperationAnswer answer = RunResult([&](ResultCallback done) {
    manager_->ClearAllUnreadMessage(true, false, std::move(done));
    // A request while one runs is refused at once.
    manager_->ClearAllUnreadMessage(true, false, base::BindOnce([](std::atomic<int32_t>* out, int32_t code,
                                                                   const std::string&) { *out = code; },
                                                                &second));
  });
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(second.load(), 6015);
  EXPECT_EQ(reads_->requests(ReadStateService::kReadAllCommand)[0], Number(1, 1));
  auto bob = Get("c2c_bob");
  EXPECT_EQ(bob->unread_message_count, 0u);
  EXPECT_GE(bob->c2c_read_timestamp, now_);
  EXPECT_EQ(Get("group_group1")->unread_message_count, 3u);

  // Another device of alice cleared group1: the notice clears it here.
  pushes_->PushNotify("alice", ReadStateService::ClearUnreadNotify(TinyId("alice"), false, {{"group1", 3}}, now_));
  EXPECT_TRUE(Eventually("group_group1", [](const im::Conversation& c) { return c.unread_message_count == 0; }));
  EXPECT_EQ(Get("group_group2")->unread_message_count, 1u);
}

TEST_F(ConversationReadStateTest, ReadReportsLowerUnreadToZeroAndMoveTheReadPositionOnlyForward) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  ASSERT_EQ(Get("c2c_bob")->unread_message_count, 2u);

  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetC2CMessageRead("bob", now_ - 99, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  // 2 {1 bob's tiny ID, 2 the read time, 3 receipts on (the default)}.
  ASSERT_EQ(reads_->requests(ReadStateService::kC2CReportCommand).size(), 1u);
  EXPECT_EQ(reads_->requests(ReadStateService::kC2CReportCommand)[0],
            Bytes(2, Number(1, TinyId("bob")) + Number(2, now_ - 99) + Number(3, 1)));
  EXPECT_TRUE(Eventually("c2c_bob", [&](const im::Conversation& c) {
    return c.unread_message_count == 0 && c.c2c_read_timestamp == now_ - 99;
  }));
  EXPECT_EQ(reads_->C2CReadTime("alice", "bob"), now_ - 99);

  im::MessageKey bobs;
  bobs.message_type = 1;
  bobs.is_message_sender = false;
  bobs.sender_user_id = "bob";
  bobs.server_time = now_ - 99;
  EXPECT_TRUE(engine_->IsMessageSelfRead(bobs));
  bobs.server_time = now_ - 98;
  EXPECT_FALSE(engine_->IsMessageSelfRead(bobs));

  // A read time behind the known one is refused before anything is sent.
  EXPECT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetC2CMessageRead("bob", now_ - 100, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            6017);
  EXPECT_EQ(reads_->requests(ReadStateService::kC2CReportCommand).size(), 1u);

  // A group read up to its latest sequence (0): 1 group ID, 2 sequence.
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetGroupMessageRead("group1", 0, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  EXPECT_EQ(reads_->requests(ReadStateService::kGroupReportCommand)[0], Bytes(1, "group1") + Number(2, 3));
  EXPECT_TRUE(Eventually("group_group1", [](const im::Conversation& c) {
    return c.unread_message_count == 0 && c.group_read_sequence == 3;
  }));

  // The server keeps what was read: the next login shows the same.
  Logout();
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  auto bob = Get("c2c_bob");
  EXPECT_EQ(bob->unread_message_count, 0u);
  EXPECT_EQ(bob->c2c_read_timestamp, now_ - 99);
  auto group1 = Get("group_group1");
  EXPECT_EQ(group1->unread_message_count, 0u);
  EXPECT_EQ(group1->group_read_sequence, 3u);
}

TEST_F(ConversationReadStateTest, PositionsReadOnAnotherDeviceReachThisOne) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  pushes_->PushNotify("alice", ReadStateService::ReadNotify(TinyId("alice"), {{TinyId("bob"), now_ - 100}},
                                                            {{"group1", 2}}, now_, 77));
  EXPECT_TRUE(Eventually("c2c_bob", [&](const im::Conversation& c) {
    return c.c2c_read_timestamp == now_ - 100 && c.unread_message_count == 1;
  }));
  EXPECT_TRUE(Eventually("group_group1", [](const im::Conversation& c) {
    return c.group_read_sequence == 2 && c.unread_message_count == 1;
  }));
}

TEST_F(ConversationReadStateTest, AReadPositionAheadOfTheLatestKnownMessageIsReadUpTo) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  // A fourth message the client has not heard of yet, read on another
  // device: the read position (4) arrives before the message.
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 80, "g1 late"));
  pushes_->PushNotify("alice", ReadStateService::ReadNotify(TinyId("alice"), {}, {{"group1", 4}}, now_, 78));
  ASSERT_TRUE(Eventually("group_group1", [](const im::Conversation& c) { return c.group_read_sequence == 4; }));
  ASSERT_LT(Get("group_group1")->group_latest_sequence, 4u);

  // Reading up to the latest is not a step back: it reports what was read.
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetGroupMessageRead("group1", 0, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  EXPECT_EQ(reads_->requests(ReadStateService::kGroupReportCommand).back(), Bytes(1, "group1") + Number(2, 4));
  // An explicit position behind the read one still is.
  EXPECT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetGroupMessageRead("group1", 3, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            6017);
}

TEST_F(ConversationReadStateTest, AReceiptNeverMovesThePeersReadPositionBack) {
  messages_->store().AddC2CMessage(C2CText("alice", "carol", now_ - 50, "mine"));
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  im::MessageKey mine;
  mine.message_type = 1;
  mine.is_message_sender = true;
  mine.receiver_user_id = "carol";
  mine.server_time = now_ - 50;
  EXPECT_FALSE(engine_->IsMessagePeerRead(mine));

  pushes_->PushNotify("alice", ReadStateService::ReceiptNotify(TinyId("alice"), TinyId("carol"), now_ - 40, 1));
  ASSERT_TRUE(Eventually("c2c_carol", [&](const im::Conversation& c) { return c.c2c_receipt_timestamp == now_ - 40; }));
  EXPECT_TRUE(engine_->IsMessagePeerRead(mine));

  // A late receipt for an older time changes nothing.
  pushes_->PushNotify("alice", ReadStateService::ReceiptNotify(TinyId("alice"), TinyId("carol"), now_ - 60, 2));
  pushes_->PushNotify("alice", ReadStateService::ReceiptNotify(TinyId("alice"), TinyId("carol"), now_ - 30, 3));
  ASSERT_TRUE(Eventually("c2c_carol", [&](const im::Conversation& c) { return c.c2c_receipt_timestamp == now_ - 30; }));
  OnLogicThread([&] {
    // Also when the late receipt is handled last.
    NotifyCenter::GetInstance()->Post(C2CReadReceiptCache::kReceiptEvent, std::string("carol"), uint64_t{now_ - 60});
  });
  EXPECT_TRUE(engine_->IsMessagePeerRead(mine));
  EXPECT_EQ(Get("c2c_carol")->c2c_receipt_timestamp, now_ - 30);
}

TEST_F(ConversationReadStateTest, MarkListPagesAreMergedAndTheTimeStampSavedOnlyAfterAWholeRun) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  // The login's own run has ended; every later run starts from its time stamp.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return reads_->requests(ReadStateService::kMarkListCommand).size() == 1; }));
  PbWireReader first;
  ASSERT_TRUE(first.Parse(reads_->requests(ReadStateService::kMarkListCommand)[0]));
  EXPECT_EQ(first.Number(1), TinyId("alice"));
  EXPECT_EQ(first.Number(3), 0u);
  bool running = true;
  auto wait_idle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      OnLogicThread([&] { running = manager_->mark_list_synchronizer()->is_running(); });
    } while (running && std::chrono::steady_clock::now() < deadline);
    EXPECT_FALSE(running);
  };
  auto run_and_wait = [&](size_t requests) {
    OnLogicThread([&] { manager_->SynchronizeConversationMarkList(); });
    wait_idle();
    EXPECT_EQ(reads_->requests(ReadStateService::kMarkListCommand).size(), requests);
  };
  wait_idle();
  // Marks, custom data and a conversation group set by another device.
  auto mark = [&](uint32_t op, const std::string& item, const std::string& extra) {
    contacts_->AnswerMark("alice", Bytes(2, Number(1, op) + Bytes(2, item) + extra));
  };
  mark(1, Number(1, 1) + Number(2, TinyId("bob")), Number(3, 1));
  mark(2, Number(1, 2) + Bytes(3, "group1"), Bytes(5, "pinned-by-phone"));
  contacts_->AnswerCreateGroup("alice", Bytes(2, Bytes(1, "work") + Bytes(2, Number(1, 2) + Bytes(3, "group2"))));
  reads_->SetMarkListPageSize(1);
  run_and_wait(4);  // three pages
  const auto requests = reads_->requests(ReadStateService::kMarkListCommand);
  PbWireReader page2, page3;
  ASSERT_TRUE(page2.Parse(requests[2]) && page3.Parse(requests[3]));
  EXPECT_EQ(page2.Number(3), 1u);
  EXPECT_EQ(page3.Number(3), 2u);
  PbWireReader page1;
  ASSERT_TRUE(page1.Parse(requests[1]));
  EXPECT_GT(page1.Number(2), first.Number(2)) << "the login's run saved its time stamp";
  EXPECT_EQ(page3.Number(2), page1.Number(2)) << "every page of a run asks from the same time stamp";
  EXPECT_EQ(Get("c2c_bob")->mark_value, 2u);
  EXPECT_EQ(Get("group_group1")->custom_data, "pinned-by-phone");
  EXPECT_EQ(Get("group_group2")->conversation_group_ids.size(), 1u);

  // The next run asks from the time stamp of the last page only.
  run_and_wait(5);
  PbWireReader next;
  ASSERT_TRUE(next.Parse(reads_->requests(ReadStateService::kMarkListCommand)[4]));
  EXPECT_GT(next.Number(2), page1.Number(2));

  // A run cut short by the page limit saves nothing.
  for (int i = 0; i < 12; ++i) contacts_->JoinGroup("alice", "extra" + std::to_string(i), "Public");
  run_and_wait(5 + ConversationMarkListSynchronizer::kMaxRequestCount);
  run_and_wait(5 + 2 * ConversationMarkListSynchronizer::kMaxRequestCount);
  PbWireReader after_limit;
  ASSERT_TRUE(after_limit.Parse(reads_->requests(ReadStateService::kMarkListCommand).back()));
  EXPECT_EQ(after_limit.Number(2), next.Number(2));
}

TEST_F(ConversationReadStateTest, MentionsMergeAndGoOnlyOnceTheServerRemovedThem) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  const uint64_t alice = TinyId("alice");
  const uint64_t bob = TinyId("bob");
  // @me and then @all for the same message: one mention with both kinds.
  pushes_->PushNotify("alice", ReadStateService::GroupMentionNotify("group1", alice, bob, 3, {1}, now_, 501));
  pushes_->PushNotify("alice", ReadStateService::GroupMentionNotify("group1", alice, bob, 3, {2}, now_, 502));
  ASSERT_TRUE(Eventually("group_group1", [](const im::Conversation& c) {
    return c.group_at_info_list.size() == 1 && c.group_at_info_list[0].at_types == std::set<int32_t>{1, 2};
  }));

  // A removal the server refuses keeps the mention.
  reads_->SetRemoveFailure(20001);
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Post(10013, std::string("group1"), true, std::vector<im::MessageKey>{});
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return reads_->requests(ReadStateService::kRemoveCommand).size() == 1; }));
  // 1 {1 sender, 2 receiver (a group message names none), 3 sequence,
  // 4 random, 5 group ID} of the notify message that carried the mention
  // (the first one merged).
  EXPECT_EQ(reads_->requests(ReadStateService::kRemoveCommand)[0],
            Bytes(1, Number(1, bob) + Number(2, 0) + Number(3, 501) + Number(4, 501) + Bytes(5, "group1")));
  OnLogicThread([] {});
  EXPECT_EQ(Get("group_group1")->group_at_info_list.size(), 1u);

  // Reading the group removes it on the server and then here.
  reads_->SetRemoveFailure(0);
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetGroupMessageRead("group1", 3, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return reads_->requests(ReadStateService::kRemoveCommand).size() == 2; }));
  EXPECT_TRUE(Eventually("group_group1", [](const im::Conversation& c) {
    return c.group_at_info_list.empty() && (c.GetConversationFlag() & 2) == 0;
  }));
}

TEST_F(ConversationReadStateTest, EveryLoginListensOnceAndALogoutStopsListening) {
  const int32_t events[] = {10003, 10007, 10008, 10013, 10017, 10030};
  auto counts = [&] {
    std::vector<size_t> out;
    OnLogicThread([&] {
      for (int32_t event : events) out.push_back(NotifyCenter::GetInstance()->ObserverCount(event));
    });
    return out;
  };
  messages_->store().AddC2CMessage(C2CText("alice", "carol", now_ - 50, "mine"));
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  const std::vector<size_t> first = counts();
  Logout();
  const std::vector<size_t> out = counts();
  for (size_t i = 0; i < first.size(); ++i) EXPECT_LT(out[i], first[i]) << "event " << events[i];
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(counts(), first) << "a second login of the same user adds no second listener";

  // And the receipt of the new session is handled as before.
  pushes_->PushNotify("alice", ReadStateService::ReceiptNotify(TinyId("alice"), TinyId("carol"), now_ - 40, 9));
  EXPECT_TRUE(Eventually("c2c_carol", [&](const im::Conversation& c) { return c.c2c_receipt_timestamp == now_ - 40; }));
}

}  // namespace
}  // namespace conversation_road
