// The long-polling loop of chat rooms on a fake clock, with the transport
// played by the test: each request's bytes, the order in which polled
// messages reach the delegate, the cursor carried from answer to request,
// the waits after failures and after a run of empty answers, and the ends
// of the loop (stop, "group not found", a newer start).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/message/longpoll/message_long_polling.h"
#include "core/message/longpoll/message_long_polling_delegate.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/support/task_environment.h"

namespace {

using nerova::testing::PbWireWriter;
using Messages = MessageLongPolling::MessageList;

struct Request {
  std::string key;
  uint32_t sequence = 0;
  uint32_t interval = 0;
  bool has_echo = false;
  uint32_t echo = 0;
  SsoResponseCallback answer;
};

struct Transport {
  std::vector<Request> requests;
  size_t answered = 0;

  static void Send(Transport* self, const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                   SsoResponseCallback callback) {
    EXPECT_STREQ(command, "group_open_long_polling_svc.get_msg");
    std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(*body);
    ASSERT_NE(reader, nullptr);
    Request request;
    request.key = reader->GetString(1);
    request.sequence = reader->GetUint32(2);
    request.interval = reader->GetUint32(3);
    request.has_echo = reader->HasField(9);
    request.echo = reader->GetUint32(9);
    request.answer = std::move(callback);
    self->requests.push_back(std::move(request));
  }

  // Answers the oldest request not answered yet.
  void Answer(int32_t code, const std::string& body) {
    ASSERT_LT(answered, requests.size());
    std::move(requests[answered++].answer)
        .Run(code, code == 0 ? "" : "transport", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  }
  size_t pending() const { return requests.size() - answered; }
};

struct Delivered : MessageLongPollingDelegate {
  std::vector<uint64_t> sequences;
  std::vector<uint64_t> broadcast;
  void OnReceiveLongPollingMessages(const Messages& messages) override {
    for (const auto& message : messages) sequences.push_back(message->sequence);
  }
  void OnReceiveLongPollingBroadcastMessages(const Messages& messages) override {
    for (const auto& message : messages) broadcast.push_back(message->sequence);
  }
};

void KeepUserIDs(const Messages& messages, base::OnceCallback<void(const Messages&)> done) {
  std::move(done).Run(messages);
}

std::string WholeMessage(uint64_t sequence) {
  nerova::testing::TestMessage message;
  message.kind = nerova::testing::TestMessage::kKindGroup;
  message.group_id = "g1";
  message.sequence = sequence;
  message.sender_tiny_id = 10001;
  message.sender_user_id = "alice";
  return nerova::testing::MessageBodies::WholeMessage(message);
}

// A poll answer: result code, messages (field 2), broadcasts (field 11),
// next key, interval and sequence.
std::string PollAnswer(uint32_t code, const std::vector<uint64_t>& sequences, const std::string& key,
                       uint32_t interval, uint32_t next, const std::vector<uint64_t>& broadcast = {}) {
  PbWireWriter result;
  result.Varint(1, code);
  PbWireWriter answer;
  answer.Message(1, result);
  for (uint64_t sequence : sequences) answer.Bytes(2, WholeMessage(sequence));
  answer.Bytes(3, key);
  answer.Varint(4, interval);
  answer.Varint(5, next);
  for (uint64_t sequence : broadcast) answer.Bytes(11, WholeMessage(sequence));
  return answer.Take();
}

class LongPollingLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLongPolling::long_polling_echo() = 0;
    polling_ = std::make_unique<MessageLongPolling>(base::BindRepeating(&Transport::Send, &transport_),
                                                    base::BindRepeating(&KeepUserIDs));
    polling_->SetDelegate(&delivered_);
  }
  void TearDown() override {
    polling_.reset();
    SystemConfig::GetInstance()->SetServerConfig(0, "{}", 0);
  }

  base::test::TaskEnvironment env_;
  Transport transport_;
  Delivered delivered_;
  std::unique_ptr<MessageLongPolling> polling_;
};

TEST_F(LongPollingLoopTest, MessagesArriveInOrderOnceAndTheCursorMoves) {
  polling_->StartLongPollingTask("g1", "k1", 5);
  ASSERT_EQ(transport_.requests.size(), 1u);
  EXPECT_EQ(transport_.requests[0].key, "k1");
  EXPECT_EQ(transport_.requests[0].sequence, 5u);
  EXPECT_EQ(transport_.requests[0].interval, 5000u);

  transport_.Answer(0, PollAnswer(0, {5, 6}, "k2", 300, 7, {40}));
  EXPECT_EQ(delivered_.sequences, (std::vector<uint64_t>{5, 6}));
  EXPECT_EQ(delivered_.broadcast, (std::vector<uint64_t>{40}));
  // The next request leaves on a later turn, with the answer's cursor.
  EXPECT_EQ(transport_.requests.size(), 1u);
  env_.RunUntilIdle();
  ASSERT_EQ(transport_.requests.size(), 2u);
  EXPECT_EQ(transport_.requests[1].key, "k2");
  EXPECT_EQ(transport_.requests[1].sequence, 7u);
  EXPECT_EQ(transport_.requests[1].interval, 300u);

  transport_.Answer(0, PollAnswer(0, {7}, "k3", 300, 8));
  env_.RunUntilIdle();
  EXPECT_EQ(delivered_.sequences, (std::vector<uint64_t>{5, 6, 7}));
  EXPECT_EQ(transport_.requests.back().sequence, 8u);
  EXPECT_EQ(transport_.pending(), 1u);
}

TEST_F(LongPollingLoopTest, FailuresWaitTheIntervalAndChangeNothing) {
  polling_->StartLongPollingTask("g1", "k1", 3);
  // A transport failure before any answer waits the initial 5000 ms.
  transport_.Answer(-1, "");
  env_.FastForwardBy(base::Milliseconds(4999));
  EXPECT_EQ(transport_.requests.size(), 1u);
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_EQ(transport_.requests.size(), 2u);
  EXPECT_EQ(transport_.requests[1].key, "k1");
  EXPECT_EQ(transport_.requests[1].sequence, 3u);

  // A server refusal and a body that does not parse retry the same way,
  // with the request unchanged.
  transport_.Answer(0, PollAnswer(20, {}, "other", 1, 99));
  env_.FastForwardBy(base::Milliseconds(5000));
  ASSERT_EQ(transport_.requests.size(), 3u);
  transport_.Answer(0, "\xff");
  env_.FastForwardBy(base::Milliseconds(5000));
  ASSERT_EQ(transport_.requests.size(), 4u);
  EXPECT_EQ(transport_.requests[3].key, "k1");
  EXPECT_EQ(transport_.requests[3].sequence, 3u);
  EXPECT_EQ(transport_.requests[3].interval, 5000u);

  // After a success the server's interval is the wait, but an interval of 0
  // does not make failures retry without rest.
  transport_.Answer(0, PollAnswer(0, {3}, "k2", 0, 4));
  env_.RunUntilIdle();
  ASSERT_EQ(transport_.requests.size(), 5u);
  transport_.Answer(-1, "");
  env_.RunUntilIdle();
  EXPECT_EQ(transport_.requests.size(), 5u);
  env_.FastForwardBy(base::Milliseconds(1000));
  EXPECT_EQ(transport_.requests.size(), 6u);
  EXPECT_TRUE(delivered_.sequences == std::vector<uint64_t>{3});
}

TEST_F(LongPollingLoopTest, ARunOfEmptyAnswersSlowsTheLoopDown) {
  polling_->StartLongPollingTask("g1", "k1", 1);
  for (int i = 0; i < 20; ++i) {
    transport_.Answer(0, PollAnswer(0, {}, "k1", 100, 1));
    env_.RunUntilIdle();
    ASSERT_EQ(transport_.pending(), 1u) << "answer " << i + 1 << " is followed at once";
  }
  // The 21st waits 2000 ms, and so does every later one.
  for (int i = 0; i < 2; ++i) {
    transport_.Answer(0, PollAnswer(0, {}, "k1", 100, 1));
    env_.FastForwardBy(base::Milliseconds(1999));
    ASSERT_EQ(transport_.pending(), 0u);
    env_.FastForwardBy(base::Milliseconds(1));
    ASSERT_EQ(transport_.pending(), 1u);
  }
  // Messages bring the loop back to immediate requests; broadcasts alone
  // do not count as messages.
  transport_.Answer(0, PollAnswer(0, {1}, "k1", 100, 2));
  env_.RunUntilIdle();
  EXPECT_EQ(transport_.pending(), 1u);

  // A configured limit and interval replace the defaults.
  SystemConfig::GetInstance()->SetServerConfig(
      1, R"({"message_longpolling_response_empty_limit":"1","message_longpolling_next_request_interval":"700"})", 0);
  transport_.Answer(0, PollAnswer(0, {}, "k1", 100, 2, {9}));
  env_.RunUntilIdle();
  EXPECT_EQ(transport_.pending(), 1u);
  transport_.Answer(0, PollAnswer(0, {}, "k1", 100, 2));
  env_.FastForwardBy(base::Milliseconds(699));
  EXPECT_EQ(transport_.pending(), 0u);
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(transport_.pending(), 1u);
  EXPECT_EQ(delivered_.broadcast, (std::vector<uint64_t>{9}));
}

TEST_F(LongPollingLoopTest, TheLoopEnds) {
  // Nothing starts without a key.
  polling_->StartLongPollingTask("g1", "", 1);
  EXPECT_TRUE(transport_.requests.empty());

  // Stopped while its timer runs: no more requests.
  polling_->StartLongPollingTask("g1", "k1", 1);
  transport_.Answer(-1, "");
  polling_->StopLongPollingTask("g1");
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_EQ(transport_.requests.size(), 1u);

  // Stopped while a request is out: its answer delivers nothing.
  polling_->StartLongPollingTask("g1", "k1", 1);
  polling_->StopLongPollingTask("g1");
  transport_.Answer(0, PollAnswer(0, {1}, "k1", 100, 2));
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_TRUE(delivered_.sequences.empty());
  EXPECT_EQ(transport_.pending(), 0u);

  // A restart while a request is out: the old request's answer is not
  // taken, so one loop runs with the new key.
  polling_->StartLongPollingTask("g1", "k1", 1);
  polling_->StartLongPollingTask("g1", "k2", 7);
  transport_.Answer(0, PollAnswer(0, {1}, "k1", 100, 2));
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_TRUE(delivered_.sequences.empty());
  EXPECT_EQ(transport_.pending(), 1u);
  EXPECT_EQ(transport_.requests.back().key, "k2");
  transport_.Answer(0, PollAnswer(0, {7}, "k2", 100, 8));
  env_.RunUntilIdle();
  EXPECT_EQ(delivered_.sequences, (std::vector<uint64_t>{7}));
  EXPECT_EQ(transport_.pending(), 1u);
  polling_->StopLongPollingTask("g1");
  transport_.Answer(0, PollAnswer(0, {}, "k2", 100, 8));
  delivered_.sequences.clear();

  // "Group not found" ends the loop; a later start polls again.
  polling_->StartLongPollingTask("g1", "k1", 1);
  transport_.Answer(0, PollAnswer(10010, {}, "", 0, 0));
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_EQ(polling_->FindTask("g1"), nullptr);
  EXPECT_EQ(transport_.pending(), 0u);
  polling_->StartLongPollingTask("g1", "k9", 4);
  EXPECT_EQ(transport_.pending(), 1u);
  EXPECT_EQ(transport_.requests.back().key, "k9");

  // Uninit (logout) ends every loop.
  polling_->Uninit();
  transport_.Answer(0, PollAnswer(0, {4}, "k9", 100, 5));
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_EQ(transport_.pending(), 0u);
  EXPECT_TRUE(delivered_.sequences.empty());
}

TEST_F(LongPollingLoopTest, TasksRunSideBySideUnlessLimitedToOne) {
  polling_->StartLongPollingTask("g1", "k1", 1);
  polling_->StartLongPollingTask("g2", "k2", 1);
  ASSERT_EQ(transport_.requests.size(), 2u);
  // Only the first task in group-ID order carries the echo back.
  EXPECT_TRUE(transport_.requests[0].has_echo);
  EXPECT_FALSE(transport_.requests[1].has_echo);
  // Any task's answer sets the echo g1's next request carries.
  PbWireWriter echo;
  echo.Varint(12, 77);
  transport_.Answer(0, PollAnswer(0, {}, "k1", 100, 1));
  transport_.Answer(0, PollAnswer(0, {}, "k2", 100, 1) + echo.bytes());
  env_.RunUntilIdle();
  ASSERT_EQ(transport_.requests.size(), 4u);
  EXPECT_EQ(transport_.requests[2].key, "k1");
  EXPECT_TRUE(transport_.requests[2].has_echo);
  EXPECT_EQ(transport_.requests[2].echo, 77u);
  EXPECT_FALSE(transport_.requests[3].has_echo);

  // With one task allowed, starting g3 ends the others.
  SystemConfig::GetInstance()->SetServerConfig(1, R"({"message_longpolling_limit_count":"1"})", 0);
  polling_->StartLongPollingTask("g3", "k3", 1);
  EXPECT_EQ(polling_->FindTask("g1"), nullptr);
  EXPECT_EQ(polling_->FindTask("g2"), nullptr);
  ASSERT_NE(polling_->FindTask("g3"), nullptr);
  transport_.Answer(0, PollAnswer(0, {1}, "k1", 100, 2));
  transport_.Answer(0, PollAnswer(0, {1}, "k2", 100, 2));
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_TRUE(delivered_.sequences.empty());
  EXPECT_EQ(transport_.pending(), 1u);
  EXPECT_EQ(transport_.requests.back().key, "k3");
}

}  // namespace
