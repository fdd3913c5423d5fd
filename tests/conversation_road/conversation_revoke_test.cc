// A revoked last message through the real engine, message center and
// conversation manager: the revoke notify of the peer (C2C and group) and
// the user's own revoke leave the conversation's last message marked
// revoked, and the conversation is reported changed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/element/text_element.h"
#include "testing/server/revoke_service.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::RevokeService;
using nerova::testing::TestMessage;

// Compared with message_status once a revoke has been processed; the tests expect status 2 on the
// same message before that.
constexpr uint32_t kRevoked = 6;

// Adds a revoke service to the shared fixture and checks results by listing conversations again
// and again, because a revoke reaches the last message some time after the notify or the call.
class ConversationRevokeTest : public ConversationRoadTest {
 protected:
  // The base SetUp has to run first: the revoke service and the group membership are built on the
  // service objects it creates.
  void SetUp() override {
    ConversationRoadTest::SetUp();
    revokes_ = std::make_unique<RevokeService>(service_.get(), messages_.get(), pushes_.get());
    contacts_->JoinGroup("alice", "group1", "Public");
    pushes_->SetGroupMembers("group1", {"alice", "bob"});
  }
  // The base TearDown shuts the engine down and stops the service but does not destroy the service
  // objects, so the revoke service stays alive through the shutdown and the pointers it was given
  // still point to live objects when it is reset.
  void TearDown() override {
    ConversationRoadTest::TearDown();
    revokes_.reset();
  }

  // Fetches the whole list on every call and hands one entry to the caller; moving out of the list
  // is fine because the list is dropped on return. Null means no conversation has that key.
  std::unique_ptr<im::Conversation> Get(const std::string& key) {
    for (auto& conversation : ListAll()) {
      if (conversation->GetConversationKey().ToString() == key) return std::move(conversation);
    }
    return nullptr;
  }

  // Looks at the listed conversation until |condition| holds; false at the
  // deadline.
  bool Eventually(const std::string& key, const std::function<bool(const im::Conversation&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // There is no sleep here: each pass blocks in ListAll until the engine answers, which paces
    // the loop. The deadline is checked only between passes, so a slow answer can overrun it.
    while (std::chrono::steady_clock::now() < deadline) {
      std::unique_ptr<im::Conversation> conversation = Get(key);
      if (conversation && condition(*conversation)) return true;
    }
    return false;
  }

  // The random is matched as well as the status, so another message with the same status cannot
  // satisfy the check. A conversation without a last message gives false.
  static bool LastMessageHas(const im::Conversation& c, uint64_t random, uint32_t status) {
    return c.last_message && c.last_message->random == random && c.last_message->message_status == static_cast<int32_t>(status);
  }

  // Counts every report since the recorder was created, repeats included, so a caller has to
  // compare with a count taken earlier.
  size_t ChangedCount(const std::string& key) const {
    size_t count = 0;
    for (const std::string& changed : app_->changed_keys()) count += changed == key ? 1 : 0;
    return count;
  }

  std::unique_ptr<RevokeService> revokes_;
};

TEST_F(ConversationRevokeTest, PeerRevokesMarkTheLastMessageOfC2CAndGroupConversations) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  TestMessage c2c = C2CText("bob", "alice", now_ + 10, "c2c");
  pushes_->DeliverC2C(c2c);
  TestMessage group = GroupText("bob", "group1", now_ + 11, "group");
  // GroupText leaves the sequence at 0; the delivered one is stored back because the revoke notify
  // below is built from this message.
  group.sequence = pushes_->DeliverGroup(group, {"alice", "bob"});
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  // Both messages must be listed with status 2 first, so that the later status can only come from
  // the revoke.
  ASSERT_TRUE(Eventually("c2c_bob", [&](const im::Conversation& c) { return LastMessageHas(c, c2c.random, 2); }));
  ASSERT_TRUE(
      Eventually("group_group1", [&](const im::Conversation& c) { return LastMessageHas(c, group.random, 2); }));
  // Taken before the notifies go out, since delivering the message may already have been reported
  // as a change.
  const size_t c2c_changes = ChangedCount("c2c_bob");

  const uint64_t bob = c2c.sender_tiny_id;
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(c2c, bob, "bob", "oops", now_ + 20, 70001));
  pushes_->PushNotify("alice", RevokeService::RevokeNotify(group, bob, "bob", "oops", now_ + 21, 70002));
  EXPECT_TRUE(
      Eventually("c2c_bob", [&](const im::Conversation& c) { return LastMessageHas(c, c2c.random, kRevoked); }));
  EXPECT_TRUE(Eventually("group_group1",
                         [&](const im::Conversation& c) { return LastMessageHas(c, group.random, kRevoked); }));
  // Waits on the recorder, not the list: the marked message may be listed before the observer's
  // report arrives.
  EXPECT_TRUE(Waiters().WaitUntil([&] { return ChangedCount("c2c_bob") > c2c_changes; }));
}

TEST_F(ConversationRevokeTest, OwnRevokeMarksTheLastMessage) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  std::mutex mutex;
  std::unique_ptr<im::Message> sent;
  // Starts at -1 to mean "not answered yet", which is what the wait below tests for.
  std::atomic<int> sent_code{-1};
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  auto text = std::make_unique<im::TextElement>();
  text->content = "to take back";
  message->message_elements.push_back(std::move(text));
  engine_->SendMessage(std::move(message), nullptr,
                       [&](int32_t code, const std::string&, std::unique_ptr<im::Message> result) {
                         {
                           std::lock_guard<std::mutex> lock(mutex);
                           sent = std::move(result);
                         }
                         // Stored after the message, so a thread that sees the code change finds
                         // the sent message already in place.
                         sent_code = code;
                         Waiters().Changed();
                       });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return sent_code.load() != -1; }));
  // Must pass before the sent message is dereferenced for its key.
  ASSERT_EQ(sent_code.load(), 0);
  im::MessageKey key;
  {
    std::lock_guard<std::mutex> lock(mutex);
    key = sent->GetMessageKey();
  }
  // The conversation has to show the sent message before it is revoked, as in the peer test.
  ASSERT_TRUE(Eventually("c2c_bob", [&](const im::Conversation& c) { return LastMessageHas(c, key.random, 2); }));

  std::atomic<int> revoke_code{-1};
  engine_->RevokeMessage(key, "typo", [&](int32_t code, const std::string&) {
    revoke_code = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return revoke_code.load() != -1; }));
  EXPECT_EQ(revoke_code.load(), 0);
  EXPECT_TRUE(
      Eventually("c2c_bob", [&](const im::Conversation& c) { return LastMessageHas(c, key.random, kRevoked); }));
}

}  // namespace
}  // namespace conversation_road
