// A push of many texts is taken a slice at a time: at most
// MessageReceiver::kMessagesPerTurn messages are decoded or handed over in
// one turn of the logic thread, so a task posted meanwhile runs before the
// push's last text is handed over. The texts still go on whole, once and in
// their order; a push that arrives meanwhile waits behind; the push's wish
// for a synchronisation goes with its last slice; Uninit drops the rest.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/message/road/message_receiver.h"
#include "core/message/road/message_receiver_delegate.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/server/message_bodies.h"
#include "testing/server/test_message.h"
#include "testing/support/task_environment.h"
#include "tests/message/wire_test_util.h"

namespace receiver_turns_test {
namespace {

using nerova::testing::MessageBodies;
using nerova::testing::TestMessage;
using Messages = std::vector<std::shared_ptr<im::Message>>;

constexpr uint64_t kSelf = 10001;
constexpr uint64_t kDave = 10004;
constexpr uint64_t kErin = 10005;

// The delegate: the texts in the order they came (by random), and each
// hand-over's size and wish for a synchronisation.
class Recorder : public MessageReceiverDelegate {
 public:
  void OnReceiveS2CMessage(bool need_sync, const Messages& messages) override {
    calls.push_back({need_sync, messages.size()});
    for (const auto& message : messages) randoms.push_back(message->random);
  }
  struct Call {
    bool need_sync;
    size_t size;
  };
  std::vector<Call> calls;
  std::vector<uint32_t> randoms;
};

// Every sender is known: converted at once, as the converter's memory does.
void ConvertAtOnce(const Messages& messages, MessageListCallback done) {
  static const std::map<uint64_t, std::string> kUsers = {{kSelf, "alice"}, {kDave, "dave"}, {kErin, "erin"}};
  for (const auto& message : messages) {
    message->sender_user_id = kUsers.at(message->sender_tiny_id);
    message->receiver_user_id = kUsers.at(message->receiver_tiny_id);
  }
  std::move(done).Run(messages);
}

std::string Push(uint64_t sender, uint32_t first_random, size_t count, uint32_t flag) {
  std::vector<TestMessage> texts;
  for (size_t i = 0; i < count; ++i) {
    TestMessage text;
    text.sender_tiny_id = sender;
    text.receiver_tiny_id = kSelf;
    text.random = text.sequence = first_random + static_cast<uint32_t>(i);
    text.server_time = text.client_time = 1700000000 + text.random;
    text.body = MessageBodies::TextBody("text");
    texts.push_back(text);
  }
  return MessageBodies::MultiMessagePush(texts, "s", flag, true);
}

class MessageReceiverTurnsTest : public ::testing::Test {
 public:
  // Uninit, noting how many texts had gone on.
  void EndSession(size_t* seen) {
    *seen = recorder_.randoms.size();
    receiver_.Uninit();
  }

 protected:
  MessageReceiverTurnsTest() { receiver_.SetDelegate(&recorder_); }

  void Receive(const std::string& body) {
    receiver_.OnReceiveS2CPacket(MessageReceiver::kMultiMessagePushCommand, wire_test::Buffer(body));
  }
  // A task of the logic thread, posted now: how many texts had gone on when
  // it ran.
  void PostMarker(size_t* seen) {
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce([](const Recorder* r, size_t* seen) { *seen = r->randoms.size(); }, &recorder_, seen));
  }

  base::test::TaskEnvironment env_;
  Recorder recorder_;
  MessageReceiver receiver_{base::BindRepeating(&ConvertAtOnce)};
};

TEST_F(MessageReceiverTurnsTest, APushOfManyTextsGoesOnASliceATurnWholeAndInOrder) {
  constexpr size_t kTexts = 1000;
  // dave's push asks for a synchronisation (a C2C text with the flag);
  // erin's comes while dave's is taken and waits behind it.
  Receive(Push(kDave, 1, kTexts, 1));
  size_t seen_by_marker = ~size_t{0};
  PostMarker(&seen_by_marker);
  Receive(Push(kErin, kTexts + 1, 10, 0));
  env_.RunUntilIdle();

  EXPECT_LE(seen_by_marker, MessageReceiver::kMessagesPerTurn);
  std::vector<uint32_t> expected;
  for (uint32_t i = 1; i <= kTexts + 10; ++i) expected.push_back(i);
  EXPECT_EQ(recorder_.randoms, expected);
  size_t handed = 0;
  size_t wishes = 0;
  for (const Recorder::Call& call : recorder_.calls) {
    EXPECT_LE(call.size, MessageReceiver::kMessagesPerTurn);
    handed += call.size;
    if (call.need_sync) {
      ++wishes;
      EXPECT_EQ(handed, kTexts) << "the wish goes with the push's last slice";
    }
  }
  EXPECT_EQ(wishes, 1u);
}

TEST_F(MessageReceiverTurnsTest, UninitDropsWhatWaitsForItsTurn) {
  Receive(Push(kDave, 1, 1000, 0));
  Receive(Push(kErin, 1001, 10, 0));
  // The session ends between two slices.
  size_t seen_at_uninit = ~size_t{0};
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&MessageReceiverTurnsTest::EndSession, base::Unretained(this), &seen_at_uninit));
  env_.RunUntilIdle();
  ASSERT_LT(seen_at_uninit, 1000u);
  EXPECT_EQ(recorder_.randoms.size(), seen_at_uninit);
  const size_t seen_by_marker = seen_at_uninit;

  // The next session's push goes on alone.
  Receive(Push(kErin, 2001, 3, 0));
  env_.RunUntilIdle();
  ASSERT_EQ(recorder_.randoms.size(), seen_by_marker + 3);
  EXPECT_EQ(recorder_.randoms.back(), 2003u);
}

}  // namespace
}  // namespace receiver_turns_test
