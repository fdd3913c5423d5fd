// Message revoke and local lookups through the real engine and message
// center against the local test service: the user's own revoke (accepted
// and refused, a message deleted as it is answered stays deleted), revoke
// notifies for C2C and group messages (a notify that
// names someone other than the sender as a C2C revoker is ignored), and
// the three lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/module/group_revoke_record.h"
#include "core/message/query/message_query.h"
#include "core/message/revoke/message_revoke.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/revoke_service.h"
#include "testing/support/task_runner_hold.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::RevokeService;
using nerova::testing::TestMessage;

struct RevokeStored {
  std::atomic<int> code{-1};
  uint32_t status = 0;
  std::string revoker;
  std::string reason;
};

struct Looked {
  std::atomic<int> code{-1};
  std::string text;
  std::vector<std::string> ids;
};

class RevokeRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    revokes_ = std::make_unique<RevokeService>(service_.get(), messages_.get(), pushes_.get());
  }
  void TearDown() override {
    if (listening_) {
      OnLogicThread([this] { NotifyCenter::GetInstance()->Unregister(MessageRevoke::kMessageStatusEvent, this); });
    }
    MessageRoadTest::TearDown();
    revokes_.reset();
  }

  // Counts the 10005 (status 6) events from now on, and reads the message's
  // row as each one is heard: what a listener that looks the message up
  // then finds (status 0 when there is no row).
  void CountStatusEvents() {
    listening_ = true;
    OnLogicThread([this] {
      NotifyCenter::GetInstance()->Register(
          MessageRevoke::kMessageStatusEvent, this,
          base::BindRepeating(
              [](RevokeRoadTest* test, const im::MessageKey& key, uint32_t status) {
                if (status != MessageRevoke::kStatusRevoked) return;
                test->center_->storage()->GetMessage(
                    key, base::BindOnce(
                             [](RevokeRoadTest* test, int, const std::string&, std::shared_ptr<im::Message> m) {
                               {
                                 std::lock_guard<std::mutex> lock(test->heard_mutex_);
                                 test->status_at_event_.push_back(m ? m->message_status : 0);
                               }
                               ++test->status_events_;
                               Waiters().Changed();
                             },
                             test));
              },
              this));
    });
  }

  // The statuses read at each 10005 event so far.
  std::vector<uint32_t> StatusesAtEvents() {
    std::lock_guard<std::mutex> lock(heard_mutex_);
    return status_at_event_;
  }

  void ReadStored(const im::MessageKey& key, RevokeStored* out) {
    OnLogicThread([&] {
      center_->storage()->GetMessage(
          key, base::BindOnce(
                   [](RevokeStored* out, int code, const std::string&, std::shared_ptr<im::Message> m) {
                     if (m) {
                       out->status = m->message_status;
                       out->revoker = m->revoker_info.user_id;
                       out->reason = m->revoke_reason;
                     }
                     out->code = m ? code : MessageStorage::kNotFound;
                     Waiters().Changed();
                   },
                   out));
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return out->code.load() != -1; }));
  }

  static im::MessageKey KeyOf(const TestMessage& m, bool self) {
    im::MessageKey key;
    key.message_type = m.is_group() ? 2 : 1;
    key.is_message_sender = self;
    key.sender_user_id = m.sender_user_id;
    key.sender_tiny_id = m.sender_tiny_id;
    key.receiver_user_id = m.receiver_user_id;
    key.receiver_tiny_id = m.receiver_tiny_id;
    key.group_id = m.group_id;
    key.client_time = m.client_time;
    key.server_time = m.server_time;
    key.sequence = m.sequence;
    key.random = m.random;
    return key;
  }

  // Sends a text from the logged-in alice to bob; the answered message.
  std::unique_ptr<im::Message> SendToBob(const std::string& content) {
    std::mutex mutex;
    std::unique_ptr<im::Message> sent;
    std::atomic<int> code{-1};
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->receiver_user_id = "bob";
    auto text = std::make_unique<im::TextElement>();
    text->content = content;
    message->message_elements.push_back(std::move(text));
    engine_->SendMessage(std::move(message), nullptr,
                         [&](int32_t c, const std::string&, std::unique_ptr<im::Message> result) {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             sent = std::move(result);
                           }
                           code = c;
                           Waiters().Changed();
                         });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    EXPECT_EQ(code.load(), 0);
    std::unique_ptr<im::Message> out;
    {
      std::lock_guard<std::mutex> lock(mutex);
      out = std::move(sent);
    }
    return out;
  }

  int32_t Revoke(const im::MessageKey& key, const std::string& reason) {
    std::atomic<int> code{-1};
    engine_->RevokeMessage(key, reason, [&](int32_t c, const std::string&) {
      code = c;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    return code.load();
  }

  // Revokes |key| and, from the answer itself (on the logic thread), reads
  // the stored message into |out|: what an app that looks the message up on
  // hearing the answer finds.
  int32_t RevokeThenReadAtTheAnswer(const im::MessageKey& key, const std::string& reason, RevokeStored* out) {
    std::atomic<int> code{-1};
    engine_->RevokeMessage(key, reason, [&, key, out](int32_t c, const std::string&) {
      code = c;
      center_->storage()->GetMessage(
          key, base::BindOnce(
                   [](RevokeStored* out, int code, const std::string&, std::shared_ptr<im::Message> m) {
                     if (m) {
                       out->status = m->message_status;
                       out->revoker = m->revoker_info.user_id;
                       out->reason = m->revoke_reason;
                     }
                     out->code = m ? code : MessageStorage::kNotFound;
                     Waiters().Changed();
                   },
                   out));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1 && out->code.load() != -1; }));
    return code.load();
  }

  // Reads |key| until |done| holds for what is stored; false at the deadline.
  bool EventuallyStored(const im::MessageKey& key, const std::function<bool(const RevokeStored&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      RevokeStored stored;
      ReadStored(key, &stored);
      if (stored.code.load() == 0 && done(stored)) return true;
    }
    return false;
  }

  std::unique_ptr<RevokeService> revokes_;
  std::atomic<int> status_events_{0};
  std::mutex heard_mutex_;
  std::vector<uint32_t> status_at_event_;
  bool listening_ = false;
};

TEST_F(RevokeRoadTest, OwnC2CRevokeMarksTheMessageHereAndOnTheServerAndRefusalsChangeNothing) {
  Login("alice");
  CountStatusEvents();
  std::unique_ptr<im::Message> sent = SendToBob("to take back");
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();

  // Refused by the time limit: nothing changes here or there.
  revokes_->SetTimeLimit(0);
  revokes_->SetNow(static_cast<uint32_t>(sent->server_time) + 5);
  EXPECT_EQ(Revoke(key, "late"), static_cast<int32_t>(RevokeService::kTimeLimitCode));
  RevokeStored late;
  ReadStored(key, &late);
  EXPECT_EQ(late.status, 2u);

  revokes_->SetTimeLimit(120);
  revokes_->SetNow(0);
  // The answer comes once the stored row is marked: a read made from the
  // answer already sees the revoke.
  RevokeStored done;
  EXPECT_EQ(RevokeThenReadAtTheAnswer(key, "typo", &done), 0);
  // Told once, when the stored row is marked: whoever reads the message on
  // hearing it finds it revoked.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return status_events_.load() >= 1; }));
  EXPECT_EQ(StatusesAtEvents(), std::vector<uint32_t>{MessageRevoke::kStatusRevoked});
  EXPECT_EQ(done.status, MessageRevoke::kStatusRevoked);
  EXPECT_EQ(done.revoker, "alice");
  EXPECT_EQ(done.reason, "typo");
  EXPECT_EQ(revokes_->revokes(), 1u);
  // The user's own revoke answers its caller; the observer hears nothing.
  OnLogicThread([] {});
  EXPECT_EQ(app_->revoke_events(), 0);

  // A message bob sent is not alice's to revoke.
  TestMessage from_bob = C2CText("bob", "alice", now_ + 20, "mine");
  pushes_->DeliverC2C(from_bob);
  ASSERT_TRUE(pushes_->WaitForAcks(1, std::chrono::seconds(30)));
  im::MessageKey bob_key = KeyOf(from_bob, false);
  RevokeStored before;
  ReadStored(bob_key, &before);
  ASSERT_EQ(before.code.load(), 0);
  EXPECT_EQ(Revoke(bob_key, "not mine"), static_cast<int32_t>(RevokeService::kNotSenderCode));
  RevokeStored after;
  ReadStored(bob_key, &after);
  EXPECT_EQ(after.status, 2u);
  EXPECT_EQ(revokes_->revokes(), 1u);

  // The service keeps the message revoked by alice for bob's synchronisation.
  nerova::testing::TestMessageKey named;
  named.sender_tiny_id = key.sender_tiny_id;
  named.receiver_tiny_id = key.receiver_tiny_id;
  named.sequence = static_cast<uint32_t>(key.sequence);
  named.random = static_cast<uint32_t>(key.random);
  TestMessage kept;
  ASSERT_TRUE(messages_->store().FindC2C("bob", named, &kept));
  EXPECT_EQ(kept.state, TestMessage::kStateRevoked);
  EXPECT_EQ(kept.revoker_user_id, "alice");

  // Bob, synchronising later, finds the message revoked by alice (his
  // synchronisation stores it a little after the login reports its end).
  Logout();
  Login("bob");
  im::MessageKey at_bob = key;
  at_bob.is_message_sender = false;
  std::unique_ptr<RevokeStored> synced;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    synced = std::make_unique<RevokeStored>();
    ReadStored(at_bob, synced.get());
  } while (synced->code.load() != 0 && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(synced->code.load(), 0);
  EXPECT_EQ(synced->status, MessageRevoke::kStatusRevoked);
  EXPECT_EQ(synced->revoker, "alice");
  EXPECT_EQ(synced->reason, "typo");
}

// The server takes the revoke of a message the user deletes here meanwhile:
// the caller hears the revoke went through, the row stays deleted, and no
// listener is told the message became revoked (it would find it deleted).
TEST_F(RevokeRoadTest, OwnRevokeAnsweredAsTheMessageIsDeletedLeavesItDeleted) {
  messages_->groups().AddGroup("@TGS#revoke", "Public", {"alice", "bob"});
  Login("alice");
  CountStatusEvents();
  std::atomic<int> sent_code{-1};
  std::mutex mutex;
  im::MessageKey key;
  auto message = std::make_unique<im::Message>();
  message->message_type = 2;
  message->group_id = "@TGS#revoke";
  auto text = std::make_unique<im::TextElement>();
  text->content = "deleted meanwhile";
  message->message_elements.push_back(std::move(text));
  engine_->SendMessage(std::move(message), nullptr,
                       [&](int32_t c, const std::string&, std::unique_ptr<im::Message> result) {
                         {
                           std::lock_guard<std::mutex> lock(mutex);
                           if (result) key = result->GetMessageKey();
                         }
                         sent_code = c;
                         Waiters().Changed();
                       });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return sent_code.load() != -1; }));
  ASSERT_EQ(sent_code.load(), 0);

  // The database waits, so the revoke reads the row before the deletion
  // below is written and marks it after.
  nerova::testing::TaskRunnerHold hold(Database::GetInstance()->db_task_runner().get());
  std::atomic<int> revoked{-1};
  engine_->RevokeMessage(key, "", [&revoked](int32_t c, const std::string&) {
    revoked = c;
    Waiters().Changed();
  });
  // A refused revoke answered after it: by then the first answer has been
  // handled and its read is queued.
  im::MessageKey unknown = key;
  unknown.sequence += 100;
  std::atomic<int> refused{-1};
  engine_->RevokeMessage(unknown, "", [&refused](int32_t c, const std::string&) {
    refused = c;
    Waiters().Changed();
  });
  const bool answered = Waiters().WaitUntil([&] { return refused.load() != -1; });
  std::atomic<int> deleted{-1};
  if (answered) {
    engine_->DeleteLocalMessage(key, [&deleted](int32_t c, const std::string&) {
      deleted = c;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return deleted.load() != -1; }));
  }
  hold.Release();
  ASSERT_TRUE(answered);
  EXPECT_NE(refused.load(), 0);
  EXPECT_EQ(deleted.load(), 0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return revoked.load() != -1; }));
  EXPECT_EQ(revoked.load(), 0);
  RevokeStored stored;
  ReadStored(key, &stored);
  EXPECT_EQ(stored.status, 4u);
  // A 10005 would have been read (and counted) before the read above.
  EXPECT_EQ(status_events_.load(), 0);
  EXPECT_EQ(StatusesAtEvents(), std::vector<uint32_t>{});
}

TEST_F(RevokeRoadTest, RevokeNotifiesMarkC2CAndGroupMessagesOnceAndForgedOnesAreIgnored) {
  messages_->groups().AddGroup("@TGS#revoke", "Public", {"alice", "bob"});
  Login("alice");
  CountStatusEvents();
  TestMessage c2c = C2CText("bob", "alice", now_ + 30, "c2c");
  pushes_->DeliverC2C(c2c);
  TestMessage group = GroupText("bob", "@TGS#revoke", now_ + 31, "group");
  group.sequence = pushes_->DeliverGroup(group, {"alice", "bob"});
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 2; }));
  const uint64_t bob = c2c.sender_tiny_id;
  const uint64_t carol = service_->users().FindByUserId("carol")->tiny_id;

  // Carol cannot revoke bob's C2C message; bob can, for both, and a repeat
  // of his notify changes nothing more.
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(c2c, carol, "carol", "forged", now_ + 40, 90001));
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(c2c, bob, "bob", "oops", now_ + 41, 90002));
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(group, bob, "bob", "oops", now_ + 42, 90003));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->revoke_events() >= 2 && status_events_.load() >= 2; }));
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(c2c, bob, "bob", "oops", now_ + 43, 90004));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->revoke_events() >= 3; }));
  OnLogicThread([] {});

  for (const im::MessageKey& key : {KeyOf(c2c, false), KeyOf(group, false)}) {
    RevokeStored stored;
    ReadStored(key, &stored);
    EXPECT_EQ(stored.status, MessageRevoke::kStatusRevoked) << key.ToString();
    EXPECT_EQ(stored.revoker, "bob");
    EXPECT_EQ(stored.reason, "oops");
  }
  // Once per message: the repeated notify finds it revoked by bob already.
  EXPECT_EQ(status_events_.load(), 2);
  for (const auto& [id, revoker] : app_->revoked()) EXPECT_EQ(revoker, "bob") << id;
  EXPECT_EQ(app_->revoked().size(), 3u);
}

TEST_F(RevokeRoadTest, MarkingLeavesDeletedAndMisnamedMessagesAndPostsOnceAndStoresOnlyValidRevokers) {
  messages_->groups().AddGroup("@TGS#revoke", "Public", {"alice", "bob"});
  Login("alice");
  CountStatusEvents();
  std::vector<TestMessage> sent;
  for (int i = 0; i < 4; ++i) {
    TestMessage m = GroupText("bob", "@TGS#revoke", now_ + 60 + i, "group " + std::to_string(i));
    m.sequence = pushes_->DeliverGroup(m, {"alice", "bob"});
    sent.push_back(m);
  }
  ASSERT_TRUE(pushes_->WaitForAcks(4, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 4; }));
  const TestMessage& deleted = sent[0];
  const TestMessage& small_revoker = sent[1];
  const TestMessage& twice = sent[2];
  OnLogicThread([&] { center_->storage()->MarkMessageAsDeleted(KeyOf(deleted, false)); });
  const uint64_t bob = deleted.sender_tiny_id;
  const uint64_t carol = service_->users().FindByUserId("carol")->tiny_id;

  pushes_->PushNotify("alice", RevokeService::RevokeNotify(deleted, bob, "bob", "r", now_ + 70, 91001));
  // A notify that names carol as the sender of bob's message does not match
  // the stored message.
  TestMessage misnamed = sent[3];
  misnamed.sender_tiny_id = carol;
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(misnamed, carol, "carol", "r", now_ + 70, 91005));
  // A revoker without a valid tiny ID (9999 or less) changes the status only.
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(small_revoker, 9999, "admin", "r", now_ + 71, 91002));
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(twice, bob, "bob", "first", now_ + 72, 91003));
  ASSERT_TRUE(EventuallyStored(KeyOf(twice, false), [](const RevokeStored& s) { return s.revoker == "bob"; }));
  // Another revoker (the group's administrator) rewrites the stored revoker.
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(twice, carol, "carol", "second", now_ + 73, 91004));

  EXPECT_TRUE(EventuallyStored(KeyOf(twice, false), [](const RevokeStored& s) { return s.revoker == "carol"; }));
  EXPECT_TRUE(EventuallyStored(KeyOf(small_revoker, false), [](const RevokeStored& s) { return s.status == 6; }));
  RevokeStored kept_deleted, small, again, not_carols;
  ReadStored(KeyOf(deleted, false), &kept_deleted);
  ReadStored(KeyOf(sent[3], false), &not_carols);
  EXPECT_EQ(not_carols.status, 2u);
  ReadStored(KeyOf(small_revoker, false), &small);
  ReadStored(KeyOf(twice, false), &again);
  EXPECT_EQ(kept_deleted.status, 4u);
  EXPECT_EQ(small.revoker, "");
  EXPECT_EQ(again.status, MessageRevoke::kStatusRevoked);
  EXPECT_EQ(again.reason, "second");
  // One 10005 for each message that became revoked, once its row says so:
  // none for the deleted one, none for the second revoker.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return status_events_.load() >= 2; }));
  OnLogicThread([] {});
  EXPECT_EQ(status_events_.load(), 2);
  EXPECT_EQ(StatusesAtEvents(), std::vector<uint32_t>(2, MessageRevoke::kStatusRevoked));
}

TEST_F(RevokeRoadTest, GroupRevokeSynchronisationAsksTenRangesAtATimeAndStopsAtAFailure) {
  using nerova::testing::PbWireReader;
  using nerova::testing::PbWireWriter;
  messages_->groups().AddGroup("@TGS#sync0", "Public", {"alice", "bob"});
  Login("alice");
  TestMessage gone = GroupText("bob", "@TGS#sync0", now_ + 80, "gone");
  gone.sequence = pushes_->DeliverGroup(gone, {"alice", "bob"});
  ASSERT_TRUE(pushes_->WaitForAcks(1, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 1; }));

  std::mutex mutex;
  std::vector<std::vector<std::string>> asked;  // the group IDs of each request
  service_->RegisterHandler(MessageRevoke::kGroupNotifyCommand, [&](nerova::testing::SsoRequest& request) {
    PbWireReader body;
    std::vector<std::string> groups;
    if (body.Parse(request.body)) {
      if (std::optional<PbWireReader> holder = body.Message(9)) {
        for (const PbWireReader& range : holder->Messages(1)) groups.push_back(range.Text(2));
      }
    }
    size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      asked.push_back(groups);
      index = asked.size();
    }
    PbWireWriter answer;
    if (index == 2) {
      PbWireWriter head;
      head.Varint(1, 10);
      head.Bytes(2, "refused");
      answer.Message(1, head);
    } else if (index == 1) {
      // Bob revoked |gone|; the revoker comes as a tiny ID only.
      PbWireWriter entry, revoker, revoke, notify, item, result;
      entry.Varint(1, static_cast<uint32_t>(gone.sequence));
      entry.Varint(2, gone.sender_tiny_id);
      entry.Varint(3, gone.client_time);
      entry.Varint(4, gone.random);
      revoker.Varint(1, gone.sender_tiny_id);
      revoker.Bytes(3, "sync");
      revoke.Message(2, entry);
      revoke.Message(3, revoker);
      notify.Message(2, revoke);
      item.Varint(1, 0);
      item.Bytes(3, "@TGS#sync0");
      item.Message(5, notify);
      result.Message(1, item);
      answer.Message(4, result);
    }
    return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{0, "", answer.Take()});
  });

  // The service counts a request before its handler runs: waits read what the
  // handler recorded, so no handler is still running when the test ends.
  auto asked_count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return asked.size();
  };
  std::vector<GroupRevokeRecord> ranges;
  for (int i = 0; i < 25; ++i) ranges.push_back({"@TGS#sync" + std::to_string(i), 1, 5});
  ranges.push_back({"", 1, 5});             // no group: skipped
  ranges.push_back({"@TGS#same", 5, 5});    // nothing to fetch: skipped
  OnLogicThread([&] { center_->SynchronizeGroupRevokeMessage(ranges); });

  EXPECT_TRUE(EventuallyStored(KeyOf(gone, false), [](const RevokeStored& s) { return s.revoker == "bob"; }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->revoke_events() >= 1; }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return asked_count() >= 2; }));
  // A later synchronisation is the next request: the failed chain left its
  // last five ranges unsent.
  OnLogicThread([&] { center_->SynchronizeGroupRevokeMessage({{"@TGS#late", 1, 5}}); });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return asked_count() >= 3; }));
  OnLogicThread([] {});
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(asked.size(), 3u);
  ASSERT_EQ(asked[0].size(), 10u);
  EXPECT_EQ(asked[0].front(), "@TGS#sync0");
  ASSERT_EQ(asked[1].size(), 10u);
  EXPECT_EQ(asked[1].front(), "@TGS#sync10");
  EXPECT_EQ(asked[2], std::vector<std::string>{"@TGS#late"});
}

// The revokes a synchronisation answer brings are reported once the stored
// messages say so: a read made as the report leaves for the app finds each
// stored message revoked, whether its revoker came with a user ID or had to
// be converted first; a revoke of a message not stored here is reported too.
TEST_F(RevokeRoadTest, GroupRevokeSynchronisationReportsOnceTheStoredMessagesAreMarked) {
  using nerova::testing::PbWireWriter;
  constexpr char kGroup[] = "@TGS#syncread";
  messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
  Login("alice");
  TestMessage named = GroupText("bob", kGroup, now_ + 90, "named revoker");
  named.sequence = pushes_->DeliverGroup(named, {"alice", "bob"});
  TestMessage converted = GroupText("bob", kGroup, now_ + 91, "revoker by tiny ID");
  converted.sequence = pushes_->DeliverGroup(converted, {"alice", "bob"});
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 2; }));
  TestMessage unstored = GroupText("bob", kGroup, now_ + 92, "never here");
  unstored.sequence = converted.sequence + 10;

  service_->RegisterHandler(MessageRevoke::kGroupNotifyCommand, [&](nerova::testing::SsoRequest&) {
    PbWireWriter item;
    item.Varint(1, 0);
    item.Bytes(3, kGroup);
    auto add = [&item](const TestMessage& m, const std::string& revoker_user_id) {
      PbWireWriter entry, revoker, revoke, notify;
      entry.Varint(1, static_cast<uint32_t>(m.sequence));
      entry.Varint(2, m.sender_tiny_id);
      entry.Varint(3, m.client_time);
      entry.Varint(4, m.random);
      revoker.Varint(1, m.sender_tiny_id);
      revoker.Bytes(2, revoker_user_id);
      revoker.Bytes(3, "sync");
      revoke.Message(2, entry);
      revoke.Message(3, revoker);
      notify.Message(2, revoke);
      item.Message(5, notify);
    };
    add(named, "bob");
    add(converted, "");  // the revoker as a tiny ID only
    add(unstored, "bob");
    PbWireWriter result, answer;
    result.Message(1, item);
    answer.Message(4, result);
    return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{0, "", answer.Take()});
  });

  // What each stored message says as the report leaves for the app (0: no
  // row), by sequence.
  std::mutex mutex;
  std::map<uint64_t, uint32_t> at_report;
  std::atomic<int> reports{0};
  std::atomic<int> reads{0};
  OnLogicThread([&] {
    center_->SetRevokeReportHook(base::BindRepeating(
        [](RecordingMessageCenter* center, std::mutex* mutex, std::map<uint64_t, uint32_t>* at_report,
           std::atomic<int>* reports, std::atomic<int>* reads,
           const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
          ++*reports;
          for (const auto& [key, info] : revoked) {
            center->storage()->GetMessage(
                key, base::BindOnce(
                         [](std::mutex* mutex, std::map<uint64_t, uint32_t>* at_report, std::atomic<int>* reads,
                            uint64_t sequence, int, const std::string&, std::shared_ptr<im::Message> m) {
                           {
                             std::lock_guard<std::mutex> lock(*mutex);
                             (*at_report)[sequence] = m ? m->message_status : 0;
                           }
                           ++*reads;
                           Waiters().Changed();
                         },
                         mutex, at_report, reads, key.sequence));
          }
        },
        center_, &mutex, &at_report, &reports, &reads));
    center_->SynchronizeGroupRevokeMessage({{kGroup, 1, 5}});
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return reads.load() >= 3; }));
  OnLogicThread([&] { center_->SetRevokeReportHook({}); });
  EXPECT_EQ(reports.load(), 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::map<uint64_t, uint32_t> expected = {{named.sequence, MessageRevoke::kStatusRevoked},
                                                   {converted.sequence, MessageRevoke::kStatusRevoked},
                                                   {unstored.sequence, 0u}};
    EXPECT_EQ(at_report, expected);
  }
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->revoke_events() >= 1; }));
  EXPECT_EQ(app_->revoked().size(), 3u);
  RevokeStored stored;
  ReadStored(KeyOf(converted, false), &stored);
  EXPECT_EQ(stored.revoker, "bob");
}

TEST_F(RevokeRoadTest, LocalLookupsByKeyByIDAndByLocator) {
  Login("alice");
  TestMessage one = C2CText("bob", "alice", now_ + 50, "one");
  TestMessage two = C2CText("bob", "alice", now_ + 51, "two");
  pushes_->DeliverC2C(one);
  pushes_->DeliverC2C(two);
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 2; }));
  TestMessage missing = C2CText("bob", "alice", now_ + 52, "never sent");

  auto collect = [](Looked* out) {
    return [out](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> found) {
      for (const auto& m : found) out->ids.push_back(m->GetMessageUniqueID());
      out->text = text;
      out->code = code;
      Waiters().Changed();
    };
  };
  auto id_of = [](const TestMessage& m) {
    return std::to_string(m.sender_tiny_id) + "-" + std::to_string(m.client_time) + "-" + std::to_string(m.random);
  };
  auto locator_of = [](const TestMessage& m) {
    im::MessageLocator locator;
    locator.conversation_type = 1;
    locator.conversation_id = m.sender_user_id;
    locator.is_message_sender = false;
    locator.server_time = m.server_time;
    locator.sequence = m.sequence;
    locator.random = m.random;
    return locator;
  };

  struct Case {
    const char* name;
    std::vector<TestMessage> asked;
    size_t found;
  };
  const std::vector<Case> cases = {{"found", {one, two}, 2}, {"missing", {missing}, 0}, {"mixed", {missing, two}, 1}};
  for (const Case& c : cases) {
    std::vector<im::MessageKey> keys;
    std::vector<std::string> ids;
    std::vector<im::MessageLocator> locators;
    for (const TestMessage& m : c.asked) {
      keys.push_back(KeyOf(m, false));
      ids.push_back(id_of(m));
      locators.push_back(locator_of(m));
    }
    Looked by_key, by_id, by_locator;
    engine_->QueryLocalMessageByMessageKey(keys, collect(&by_key));
    engine_->QueryLocalMessageByMessageID(ids, collect(&by_id));
    engine_->QueryLocalMessageByMessageLocator(locators, collect(&by_locator));
    ASSERT_TRUE(Waiters().WaitUntil([&] {
      return by_key.code.load() != -1 && by_id.code.load() != -1 && by_locator.code.load() != -1;
    }));
    for (Looked* looked : {&by_key, &by_id, &by_locator}) {
      EXPECT_EQ(looked->code.load(), 0) << c.name;
      EXPECT_EQ(looked->ids.size(), c.found) << c.name;
    }
    if (c.found > 0) { EXPECT_EQ(by_id.ids.back(), id_of(two)) << c.name; }
  }

  // Message IDs: too few parts are skipped; only such IDs is 6017.
  Looked bad_ids;
  engine_->QueryLocalMessageByMessageID({"12-34", "nothing"}, collect(&bad_ids));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return bad_ids.code.load() != -1; }));
  EXPECT_EQ(bad_ids.code.load(), 6017);
  EXPECT_EQ(bad_ids.text, "no message id is valid");

  // The locator lookup runs whatever the engine's state: after Uninit it
  // still reaches the message center, which answers (not 6013).
  Logout();
  engine_->Uninit();
  Looked after_uninit;
  engine_->QueryLocalMessageByMessageLocator({locator_of(one)}, collect(&after_uninit));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return after_uninit.code.load() != -1; }));
  EXPECT_NE(after_uninit.code.load(), 6013);
  Looked by_key_after;
  engine_->QueryLocalMessageByMessageKey({KeyOf(one, false)}, collect(&by_key_after));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return by_key_after.code.load() != -1; }));
  EXPECT_EQ(by_key_after.code.load(), 6013);
}

}  // namespace
}  // namespace road_test
