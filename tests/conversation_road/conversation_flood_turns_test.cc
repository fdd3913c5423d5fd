// A push of a thousand texts from a peer alice has no conversation with yet,
// through the real receiver, dispatcher, storage and conversation module:
// the logic thread takes it a slice per turn, so a task posted to it when
// the app hears the first text runs long before the last is heard. Nothing
// is lost, doubled or reordered on the way: the app hears every text once,
// in order, and the conversation and the total count each of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/model/element/text_element.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

// The app's message observer, called on the logic thread: the texts it
// hears, in order; with the first, it posts a task to the logic thread that
// notes how many it had heard when that task ran.
class FloodListener : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& message : messages) {
        const auto* text = message->message_elements.empty()
                               ? nullptr
                               : dynamic_cast<const im::TextElement*>(message->message_elements.front().get());
        texts_.push_back(text != nullptr ? text->content : "");
      }
      if (!marker_posted_) {
        marker_posted_ = true;
        base::ThreadTaskRunnerHandle::Get()->PostTask(
            FROM_HERE, base::BindOnce(&FloodListener::Marker, base::Unretained(this)));
      }
    }
    Waiters().Changed();
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}

  std::vector<std::string> texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  size_t heard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_.size();
  }
  // How many texts had been heard when the task posted with the first ran;
  // kNotRun before.
  size_t heard_at_marker() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_at_marker_;
  }
  static constexpr size_t kNotRun = ~size_t{0};

 private:
  void Marker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      heard_at_marker_ = texts_.size();
    }
    Waiters().Changed();
  }

  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  bool marker_posted_ = false;
  size_t heard_at_marker_ = kNotRun;
};

using ConversationFloodTurnsTest = ConversationRoadTest;

TEST_F(ConversationFloodTurnsTest, APushOfAThousandTextsLeavesTheLogicThreadTurnsAndCountsEachTextOnce) {
  auto listener = std::make_shared<FloodListener>();
  engine_->SetMessageObserver(listener);
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(Total(), 0u);

  constexpr size_t kTexts = 1000;
  std::vector<nerova::testing::TestMessage> batch;
  std::vector<std::string> expected;
  for (size_t i = 0; i < kTexts; ++i) {
    expected.push_back("text " + std::to_string(i));
    batch.push_back(C2CText("bob", "alice", now_ + 1, expected.back()));
    batch.back().random += static_cast<uint32_t>(i);
    batch.back().sequence += static_cast<uint32_t>(i);
  }
  pushes_->DeliverC2CBatch("alice", batch);
  ASSERT_TRUE(Waiters().WaitUntil(
      [&] { return listener->heard() >= kTexts && listener->heard_at_marker() != FloodListener::kNotRun; }));

  // The first turn that let the app hear a text took at most one share of
  // the conversation's events (a text and its report are two).
  EXPECT_LE(listener->heard_at_marker(), ConversationNotifyHandler::kUpdatesPerTurn);
  EXPECT_EQ(listener->texts(), expected);
  std::unique_ptr<im::Conversation> bob;
  for (auto& conversation : ListAll()) {
    if (conversation->GetConversationKey().ToString() == "c2c_bob") bob = std::move(conversation);
  }
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->unread_message_count, kTexts);
  ASSERT_NE(bob->last_message, nullptr);
  ASSERT_FALSE(bob->last_message->message_elements.empty());
  const auto* last = dynamic_cast<const im::TextElement*>(bob->last_message->message_elements.front().get());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->content, expected.back());
  EXPECT_EQ(Total(), kTexts);
  engine_->SetMessageObserver({});
}

}  // namespace
}  // namespace conversation_road
