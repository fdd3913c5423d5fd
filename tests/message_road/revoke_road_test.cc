// Message revoke and local lookups through the real engine and message
// center against the local test service: the user's own revoke (accepted
// and refused), revoke notifies for C2C and group messages (a notify that
// names someone other than the sender as a C2C revoker is ignored), and
// the three lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message/query/message_query.h"
#include "core/message/revoke/message_revoke.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/message_bodies.h"
#include "testing/server/revoke_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::RevokeService;
using nerova::testing::TestMessage;

struct Stored {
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

  // Counts the 10005 (status 6) events from now on.
  void CountStatusEvents() {
    listening_ = true;
    OnLogicThread([this] {
      NotifyCenter::GetInstance()->Register(
          MessageRevoke::kMessageStatusEvent, this,
          base::BindRepeating([](std::atomic<int>* n, const im::MessageKey&, uint32_t status) {
            if (status == MessageRevoke::kStatusRevoked) ++*n;
          }, &status_events_));
    });
  }

  void ReadStored(const im::MessageKey& key, Stored* out) {
    OnLogicThread([&] {
      center_->storage()->GetMessage(
          key, base::BindOnce(
                   [](Stored* out, int code, const std::string&, std::shared_ptr<im::Message> m) {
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

  std::unique_ptr<RevokeService> revokes_;
  std::atomic<int> status_events_{0};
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
  Stored late;
  ReadStored(key, &late);
  EXPECT_EQ(late.status, 2u);

  revokes_->SetTimeLimit(120);
  revokes_->SetNow(0);
  EXPECT_EQ(Revoke(key, "typo"), 0);
  // Twice: once with the request's key, once when the stored row is marked.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return status_events_.load() >= 2; }));
  Stored done;
  ReadStored(key, &done);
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
  Stored before;
  ReadStored(bob_key, &before);
  ASSERT_EQ(before.code.load(), 0);
  EXPECT_EQ(Revoke(bob_key, "not mine"), static_cast<int32_t>(RevokeService::kNotSenderCode));
  Stored after;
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
  std::unique_ptr<Stored> synced;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    synced = std::make_unique<Stored>();
    ReadStored(at_bob, synced.get());
  } while (synced->code.load() != 0 && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(synced->code.load(), 0);
  EXPECT_EQ(synced->status, MessageRevoke::kStatusRevoked);
  EXPECT_EQ(synced->revoker, "alice");
  EXPECT_EQ(synced->reason, "typo");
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
    Stored stored;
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
    if (c.found > 0) EXPECT_EQ(by_id.ids.back(), id_of(two)) << c.name;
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
