// The messages of one conversation leave the receiver in the order they
// were pushed, however their tiny IDs are converted: the converter answers
// the first message of a new peer after a look-up, the next ones from its
// memory at once. Another conversation does not wait for that look-up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/message/road/message_receiver.h"
#include "core/message/road/message_receiver_delegate.h"
#include "platform/base/bind.h"
#include "testing/server/message_bodies.h"
#include "testing/server/test_message.h"
#include "tests/message/wire_test_util.h"

namespace receiver_order_test {
namespace {

using nerova::testing::MessageBodies;
using nerova::testing::TestMessage;
using Messages = std::vector<std::shared_ptr<im::Message>>;

constexpr uint64_t kSelf = 10001;
constexpr uint64_t kDave = 10004;
constexpr uint64_t kErin = 10005;

class ArrivalRecorder : public MessageReceiverDelegate {
 public:
  void OnReceiveS2CMessage(bool, const Messages& messages) override {
    for (const auto& message : messages) {
      texts.push_back(message->sender_user_id + ":" + std::to_string(message->random));
    }
  }
  std::vector<std::string> texts;
};

// The converter: the senders it knows are answered at once from its memory;
// the others wait for a look-up that the test answers.
class IDLookUps {
 public:
  SenderHold::ConvertCallback Callback() {
    return base::BindRepeating(&IDLookUps::Convert, base::Unretained(this));
  }
  // |tiny_id| is in the memory from now on (another look-up brought it).
  void Learn(uint64_t tiny_id, const std::string& user_id) { known_[tiny_id] = user_id; }
  void AnswerLookUps() {
    auto waiting = std::move(look_ups_);
    look_ups_.clear();
    for (auto& [messages, done] : waiting) {
      Fill(messages);
      std::move(done).Run(messages);
    }
  }
  size_t look_ups() const { return look_ups_.size(); }

 private:
  void Convert(const Messages& messages, MessageListCallback done) {
    for (const auto& message : messages) {
      if (known_.count(message->sender_tiny_id) == 0) {
        look_ups_.emplace_back(messages, std::move(done));
        return;
      }
    }
    Fill(messages);
    std::move(done).Run(messages);
  }
  void Fill(const Messages& messages) {
    for (const auto& message : messages) {
      message->sender_user_id = known_[message->sender_tiny_id];
      message->receiver_user_id = known_[message->receiver_tiny_id];
    }
  }

  std::map<uint64_t, std::string> known_ = {{kSelf, "alice"}, {kErin, "erin"}};
  std::vector<std::pair<Messages, MessageListCallback>> look_ups_;
};

TestMessage Text(uint64_t sender, uint32_t random) {
  TestMessage message;
  message.sender_tiny_id = sender;
  message.receiver_tiny_id = kSelf;
  message.sequence = random;
  message.random = random;
  message.server_time = message.client_time = 1700000000 + random;
  message.body = MessageBodies::TextBody("text");
  return message;
}

TEST(MessageReceiverOrderTest, AConversationsMessagesLeaveInTheirOrderWhileItsSenderIsLookedUp) {
  IDLookUps converter;
  ArrivalRecorder recorder;
  MessageReceiver receiver(converter.Callback());
  receiver.SetDelegate(&recorder);
  auto push = [&](uint64_t sender, uint32_t random) {
    receiver.OnReceiveS2CPacket(MessageReceiver::kMessagePushCommand,
                                wire_test::Buffer(MessageBodies::MessagePush(Text(sender, random), "s", 0, true)));
  };
  // dave's first text waits for the look-up of his ID; by the time his next
  // ones come, another look-up has brought him into the memory.
  push(kDave, 1);
  ASSERT_EQ(converter.look_ups(), 1u);
  converter.Learn(kDave, "dave");
  push(kDave, 2);
  push(kErin, 3);
  push(kDave, 4);
  // Erin's text has not waited for dave's look-up; dave's wait for his first.
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"erin:3"}));
  converter.AnswerLookUps();
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"erin:3", "dave:1", "dave:2", "dave:4"}));
}

}  // namespace
}  // namespace receiver_order_test
