// Deleted last messages through the real engine, message center and
// conversation manager: deleting a conversation's last message here hands
// the conversation the message before it, and none once nothing is left; a
// cloud clear of the history leaves the conversation without one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "testing/server/delete_service.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::DeleteService;
using nerova::testing::TestMessage;

// Each test first waits until a delivered message is the conversation's last one, then deletes and
// lists again. Get fetches a new list on each call, so no check rests on an older copy.
class ConversationDeleteTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    deletes_ = std::make_unique<DeleteService>(service_.get(), messages_.get());
  }
  void TearDown() override {
    // The base goes down first, so the delete service still exists while the fixture takes down
    // what it holds.
    ConversationRoadTest::TearDown();
    deletes_.reset();
  }

  std::unique_ptr<im::Conversation> Get(const std::string& key) {
    for (auto& conversation : ListAll()) {
      if (conversation->GetConversationKey().ToString() == key) return std::move(conversation);
    }
    return nullptr;
  }

  // Looks at the listed conversation until its last message has |random|
  // (0: no last message); false at the deadline.
  bool EventuallyLast(const std::string& key, uint64_t random) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::unique_ptr<im::Conversation> conversation = Get(key);
      // An unlisted conversation is no match, not even for 0: the loop goes on until the
      // conversation is listed in the wanted state or the 30 seconds are over.
      if (!conversation) continue;
      if (random == 0 ? !conversation->last_message
                      : conversation->last_message && conversation->last_message->random == random) {
        return true;
      }
    }
    return false;
  }

  // Builds the key from the receiver's side: is_message_sender is false, so it fits bob's messages
  // to alice but not one that alice sent herself.
  static im::MessageKey KeyOf(const TestMessage& m) {
    im::MessageKey key;
    key.message_type = 1;
    key.is_message_sender = false;
    key.sender_user_id = m.sender_user_id;
    key.receiver_user_id = m.receiver_user_id;
    key.client_time = m.client_time;
    key.server_time = m.server_time;
    key.sequence = m.sequence;
    key.random = m.random;
    return key;
  }

  int32_t Call(const std::function<void(im::IMCallback)>& operation) {
    return nerova::testing::CallEngineAndWait(operation);
  }

  std::unique_ptr<DeleteService> deletes_;
};

TEST_F(ConversationDeleteTest, DeletingTheLastMessageHandsTheConversationThePreviousOneThenNone) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  const TestMessage older = C2CText("bob", "alice", now_ + 10, "older");
  const TestMessage newer = C2CText("bob", "alice", now_ + 20, "newer");
  pushes_->DeliverC2C(older);
  pushes_->DeliverC2C(newer);
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  // Needed before the deletion: between the two deliveries the older message may already be the
  // last one, and the check for it below could then pass with nothing deleted.
  ASSERT_TRUE(EventuallyLast("c2c_bob", newer.random));

  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteLocalMessage(KeyOf(newer), std::move(cb)); }), 0);
  EXPECT_TRUE(EventuallyLast("c2c_bob", older.random));
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteLocalMessage(KeyOf(older), std::move(cb)); }), 0);
  // Both messages are gone, yet the conversation must still be listed, since a null from Get does
  // not satisfy the check for 0.
  EXPECT_TRUE(EventuallyLast("c2c_bob", 0));
}

TEST_F(ConversationDeleteTest, CloudClearLeavesTheConversationWithoutALastMessage) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  const TestMessage message = C2CText("bob", "alice", now_ + 10, "gone");
  pushes_->DeliverC2C(message);
  ASSERT_TRUE(pushes_->WaitForAcks(1, std::chrono::seconds(30)));
  ASSERT_TRUE(EventuallyLast("c2c_bob", message.random));
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->ClearC2CCloudMessage("bob", std::move(cb)); }), 0);
  EXPECT_TRUE(EventuallyLast("c2c_bob", 0));
  // EventuallyLast answers only yes or no, so the conversation is fetched once more for its unread
  // count, which must be 0 too.
  std::unique_ptr<im::Conversation> conversation = Get("c2c_bob");
  ASSERT_NE(conversation, nullptr);
  EXPECT_EQ(conversation->unread_message_count, 0u);
}

}  // namespace
}  // namespace conversation_road
