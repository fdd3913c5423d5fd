// Fakes for the tests of MessageLongPolling: a transport that keeps each
// request's callback for the test to answer, a user-ID conversion held
// until the test lets it finish, a delegate that records the sequences it
// is handed, and poll answers built field by field.
#ifndef NEROVA_TESTS_MESSAGE_LONG_POLLING_FAKES_H_
#define NEROVA_TESTS_MESSAGE_LONG_POLLING_FAKES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/message/longpoll/message_long_polling.h"
#include "core/message/longpoll/message_long_polling_delegate.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_writer.h"

namespace long_polling_test {

using PolledMessages = MessageLongPolling::MessageList;

struct Transport {
  std::vector<SsoResponseCallback> answers;
  static void Send(Transport* self, const char*, std::unique_ptr<im::basic::NQCopyOnWriteBuffer>,
                   SsoResponseCallback callback) {
    self->answers.push_back(std::move(callback));
  }
  // Answers request |index| with |body| and transport code 0.
  void Answer(size_t index, const std::string& body) {
    std::move(answers[index]).Run(0, "", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  }
};

// Holds every conversion until the test lets it finish.
struct Converter {
  std::vector<std::pair<PolledMessages, base::OnceCallback<void(const PolledMessages&)>>> held;
  static void Convert(Converter* self, const PolledMessages& messages,
                      base::OnceCallback<void(const PolledMessages&)> done) {
    self->held.emplace_back(messages, std::move(done));
  }
  void FinishAll() {
    auto held_now = std::move(held);
    held.clear();
    for (auto& [messages, done] : held_now) std::move(done).Run(messages);
  }
};

struct Delivered : MessageLongPollingDelegate {
  std::vector<uint64_t> sequences;
  void OnReceiveLongPollingMessages(const PolledMessages& messages) override {
    for (const auto& message : messages) sequences.push_back(message->sequence);
  }
  void OnReceiveLongPollingBroadcastMessages(const PolledMessages& messages) override {
    for (const auto& message : messages) sequences.push_back(message->sequence);
  }
};

// A successful poll answer: field 1 with code 0, the messages of
// |sequences| (field 2), the broadcast of |broadcast| unless it is 0
// (field 11), the key, |interval| (field 4) and the next sequence.
inline std::string PollAnswer(const std::vector<uint64_t>& sequences, uint64_t broadcast, uint32_t next,
                              uint32_t interval = 100) {
  auto whole = [](uint64_t seq) {
    nerova::testing::TestMessage message;
    message.kind = nerova::testing::TestMessage::kKindGroup;
    message.group_id = "room";
    message.sequence = seq;
    message.sender_tiny_id = 10001;
    message.sender_user_id = "alice";
    return nerova::testing::MessageBodies::WholeMessage(message);
  };
  nerova::testing::PbWireWriter result;
  result.Varint(1, 0);
  nerova::testing::PbWireWriter answer;
  answer.Message(1, result);
  for (uint64_t sequence : sequences) answer.Bytes(2, whole(sequence));
  answer.Bytes(3, "key");
  answer.Varint(4, interval);
  answer.Varint(5, next);
  if (broadcast != 0) answer.Bytes(11, whole(broadcast));
  return answer.Take();
}

}  // namespace long_polling_test

#endif  // NEROVA_TESTS_MESSAGE_LONG_POLLING_FAKES_H_
