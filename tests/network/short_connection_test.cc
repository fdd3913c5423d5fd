/*
 * Exercises ShortConnection, which carries one request at a time and reports its outcome through a
 * callback. There are two ways in: raw bytes to a given address, where the first chunk received is
 * the answer, and an SsoPacket to the configured short-connection domain, where the answer's
 * length field decides when it is complete. Many tests play the server by hand through
 * LoopbackPeer: send, accept, read the request, answer, then wait for the recorded result. The
 * sockets are real, but time is the mock clock of the task environment, so time-outs and costs are
 * exact.
 */
#include "core/network/short/short_connection.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/time/time_util.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "tests/network/loopback_peer.h"

namespace {

using nerova::testing::BigEndian32;
using nerova::testing::LoopbackListener;
using nerova::testing::LoopbackPeer;
using nerova::testing::ReadBigEndian32;

// A text field of the full packet: u32 length counting its own 4 bytes.
std::string LengthPrefixed(const std::string& text) { return BigEndian32(static_cast<uint32_t>(text.size() + 4)) + text; }

// A full SSO response as the server sends it, with encrypt type 0 (the
// block is not enciphered): outer head (leading, encrypt type, fixed 20,
// tiny id text, 16-byte tag), then the inner head (length, sequence, error
// code, error message, command, session cookie), the body length + 4 and the
// body.
std::string SsoResponse(int32_t error_code, const std::string& error_message, const std::string& body) {
  // Each length counts its own 4 bytes. For error code 0, no message and the body "answer body",
  // these fields take 4 + 4 + 4 + 23 + 4 = 39 bytes, so the inner length is 43. The body part is 4
  // + 11 = 15 and the outer head 26, which makes the packet length 4 + 26 + 43 + 15 = 88.
  std::string inner = BigEndian32(1) + BigEndian32(static_cast<uint32_t>(error_code)) + LengthPrefixed(error_message) +
                      LengthPrefixed("im_open_stat.report") + LengthPrefixed("");
  inner = BigEndian32(static_cast<uint32_t>(inner.size() + 4)) + inner;
  std::string block = inner + BigEndian32(static_cast<uint32_t>(body.size() + 4)) + body;
  std::string outer =
      BigEndian32(6000) + std::string(1, '\0') + std::string(1, '\x14') + LengthPrefixed("") + std::string(16, '\0');
  return BigEndian32(static_cast<uint32_t>(4 + outer.size() + block.size())) + outer + block;
}

struct ShortConnectionResult {
  int32_t code;
  std::string message;
  std::string body;
};

class ShortConnectionTest : public testing::Test {
 protected:
  // env_ is a member and so already built here. The destructor body runs before env_ goes away,
  // which lets it take the mock clock out of the global setting while the clock still exists.
  ShortConnectionTest() { SetSteadyClockForTesting(env_.GetMockTickClock()); }
  ~ShortConnectionTest() override {
    SystemConfig::GetInstance()->SetServerConfig(0, "{}", 0);
    SystemConfig::GetInstance()->Reset();
    SetSteadyClockForTesting(nullptr);
  }

  // Points the short-connection domain at 127.0.0.1:|port| (the service's
  // configuration holds each value as JSON text).
  static void UseShortServer(uint16_t port) {
    // The value is itself an object written as a string, hence the escaped quotes. The raw literal
    // stops after the inner port's colon; the closing literal then ends the inner object, the
    // string and the outer object, in that order.
    SystemConfig::GetInstance()->SetServerConfig(
        1,
        R"({"network_short_connection_domain":"{\"ipv4\":\"127.0.0.1\",\"port\":)" + std::to_string(port) + "}\"}",
        0);
  }
  void UseListenerAsShortServer() { UseShortServer(listener_.port()); }

  // Keeps a raw pointer to |out|, so the optional must outlive the request. It stays empty until
  // the callback runs, which is how the tests tell "no answer yet" from a result.
  SsoResponseCallback Record(std::optional<ShortConnectionResult>* out) {
    return base::BindOnce(
        [](std::optional<ShortConnectionResult>* result, int32_t code, const std::string& message,
           im::basic::NQCopyOnWriteBuffer body) {
          *result = ShortConnectionResult{code, message, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
        },
        out);
  }

  static std::unique_ptr<SsoPacket> Packet(const std::string& command, const std::string& body) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand(command);
    packet->SetBody(im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
    return packet;
  }

  im::ServerAddress ListenerAddress() const { return im::ServerAddress("127.0.0.1", listener_.port()); }

  static im::basic::NQCopyOnWriteBuffer Bytes(const std::string& text) {
    return im::basic::NQCopyOnWriteBuffer(text.data(), text.size());
  }

  // EXPECT, not ASSERT: gtest's fatal checks return void and cannot be used in a function with a
  // result.
  std::unique_ptr<LoopbackPeer> Accept() {
    std::unique_ptr<LoopbackPeer> peer = nerova::testing::AcceptConnection(env_, listener_);
    EXPECT_NE(peer, nullptr);
    return peer;
  }

  bool ReceiveAtLeast(LoopbackPeer& peer, size_t count) {
    return nerova::testing::ReceiveAtLeast(env_, peer, count);
  }

  // Runs the client until the peer has the whole SSO request (by its length
  // field).
  bool ReceiveSsoRequest(LoopbackPeer& peer) {
    // The first 4 bytes must be in before the length can be read, and && keeps that order. The
    // length counts itself, so it is also the total number of bytes to wait for.
    return ReceiveAtLeast(peer, 4) && ReceiveAtLeast(peer, ReadBigEndian32(peer.received(), 0));
  }

  bool WaitFor(const std::optional<ShortConnectionResult>& result) {
    return env_.RunUntil([&] { return result.has_value(); });
  }

  base::test::TaskEnvironment env_;
  LoopbackListener listener_;
};

TEST_F(ShortConnectionTest, RawRequestFinishesWithFirstChunk) {
  ShortConnection connection;
  std::optional<ShortConnectionResult> result;
  connection.Send(ListenerAddress(), Bytes("probe payload"), 3000, Record(&result));
  EXPECT_TRUE(connection.IsSending());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*peer, 13));
  EXPECT_EQ(peer->received(), "probe payload");
  EXPECT_TRUE(connection.IsConnected());

  // With a mock clock these 40 ms are the whole time between request and answer, so GetRequestCost
  // can be checked for equality. The cost stays readable after the request has finished.
  env_.AdvanceClock(base::Milliseconds(40));
  ASSERT_TRUE(peer->Send("first"));
  ASSERT_TRUE(WaitFor(result));
  EXPECT_EQ(result->code, 0);
  EXPECT_EQ(result->message, "OK");
  EXPECT_EQ(result->body, "first");
  EXPECT_FALSE(connection.IsSending());
  EXPECT_EQ(connection.GetRequestCost(), base::Milliseconds(40));
  // The channel is closed at the result; later bytes go nowhere.
  peer->Send("second");
  ASSERT_TRUE(env_.RunUntil([&] { return !peer->Pull(); }));

  // Reusable after the result.
  std::optional<ShortConnectionResult> again;
  connection.Send(ListenerAddress(), Bytes("x"), 3000, Record(&again));
  std::unique_ptr<LoopbackPeer> second_peer = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*second_peer, 1));
  ASSERT_TRUE(second_peer->Send("y"));
  ASSERT_TRUE(WaitFor(again));
  EXPECT_EQ(again->body, "y");
}

TEST_F(ShortConnectionTest, SsoAnswerSplitInTwoFinishesAfterSecondPart) {
  UseListenerAsShortServer();
  ShortConnection connection;
  std::optional<ShortConnectionResult> result;
  connection.Send(Packet("im_open_stat.report", "report body"), 5000, Record(&result));
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveSsoRequest(*peer));
  // Outer head: leading, encrypt type, D2 text, 20, tiny id text, reserved
  // text, then the head flags with the short-connection bit 4.
  const std::string& request = peer->received();
  EXPECT_EQ(ReadBigEndian32(request, 4), 6000u);
  // Skips the 4-byte packet length, the 4-byte leading value and the 1-byte encrypt type. Each
  // text after that is stepped over by its own length, which includes the length field.
  size_t at = 9;
  at += ReadBigEndian32(request, at);  // d2
  EXPECT_EQ(request[at], 20);
  at += 1;
  at += ReadBigEndian32(request, at);  // tiny id text
  at += ReadBigEndian32(request, at);  // reserved text
  // 0x3FFF3 ends in binary 0011, so bit 4 is clear in it. The expected word is 0x3FFF7, and the
  // check fails if the flag is not added.
  EXPECT_EQ(ReadBigEndian32(request, at), 0x3FFF3u | 4u);

  const std::string response = SsoResponse(0, "", "answer body");
  const int client_fd = peer->FindClientDescriptor();
  ASSERT_GE(client_fd, 0);
  ASSERT_TRUE(peer->Send(response.substr(0, 10)));
  // The two waits need this order: first until the 10 bytes have reached the client's socket, then
  // until the client has read them. With the second alone, the unread count could be 0 because
  // nothing had arrived yet, and the check for no result would prove nothing.
  ASSERT_TRUE(LoopbackPeer::WaitForUnread(client_fd, 10));
  ASSERT_TRUE(env_.RunUntil([&] { return LoopbackPeer::UnreadBytes(client_fd) == 0; }));
  // The client has the length field, 88, but only 10 bytes, so it must keep waiting.
  EXPECT_FALSE(result.has_value());
  ASSERT_TRUE(peer->Send(response.substr(10)));
  ASSERT_TRUE(WaitFor(result));
  EXPECT_EQ(result->code, 0);
  EXPECT_EQ(result->message, "OK");
  EXPECT_EQ(result->body, "answer body");
}

TEST_F(ShortConnectionTest, SsoAnswerOutcomes) {
  struct Case {
    std::string answer;
    int32_t code;
    std::string message;
  };
  // The third answer is complete by its own length, 4 + 6 = 10, but its content does not decode.
  // The last is only a length field, one above the limit: the refusal has to come from that number
  // alone, since no more bytes follow.
  const Case cases[] = {
      // The server's refusal is the result, with an empty body.
      {SsoResponse(-10001, "ticket expired", "ignored"), -10001, "ticket expired"},
      {SsoResponse(1234, "denied", ""), 1234, "denied"},
      {BigEndian32(10) + std::string(6, '\x01'), 9501, "sso packet decode failed"},
      {BigEndian32(ShortConnection::kMaxReplySize + 1), 9522, "sso packet size out of limit(3MB)"},
  };
  UseListenerAsShortServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ShortConnection connection;
    std::optional<ShortConnectionResult> result;
    connection.Send(Packet("im_open_stat.report", "b"), 5000, Record(&result));
    std::unique_ptr<LoopbackPeer> peer = Accept();
    ASSERT_TRUE(ReceiveSsoRequest(*peer));
    ASSERT_TRUE(peer->Send(c.answer));
    ASSERT_TRUE(WaitFor(result));
    EXPECT_EQ(result->code, c.code);
    EXPECT_EQ(result->message, c.message);
    EXPECT_EQ(result->body, "");
  }
}

// A data-report batch through the test service, enciphered as the real
// command is, and the service's refusals as results.
TEST_F(ShortConnectionTest, ReportsThroughTestService) {
  using nerova::testing::SsoAnswer;
  using nerova::testing::SsoRequest;
  using nerova::testing::TestService;
  TestService service;
  ASSERT_TRUE(service.Start());
  SystemConfig::GetInstance()->SetLoginUserTicket(service.MakeLoginTicket());
  UseShortServer(service.sso_port());
  const std::string command = "imopenstat.im_native_sdk_report_v2";
  service.RegisterHandler(command, [](const SsoRequest& request) -> std::optional<SsoAnswer> {
    if (request.body == "refuse me") return SsoAnswer{70001, "refused", "ignored"};
    return SsoAnswer{0, "", "ack:" + request.body};
  });
  struct Case {
    std::string command;
    std::string body;
    int32_t code;
    std::string message;
    std::string answer;
  };
  const Case cases[] = {
      {command, "batch", 0, "OK", "ack:batch"},
      {command, "refuse me", 70001, "refused", ""},
      {"no.such_command", "x", TestService::kUnknownCommandCode, "", ""},
  };
  // One connection serves the cases in turn. That works because WaitFor comes before the next
  // Send; a Send during a running request would be refused.
  ShortConnection connection;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.body);
    std::optional<ShortConnectionResult> result;
    connection.Send(Packet(c.command, c.body), 5000, Record(&result));
    ASSERT_TRUE(WaitFor(result));
    EXPECT_EQ(result->code, c.code);
    if (c.code != TestService::kUnknownCommandCode) { EXPECT_EQ(result->message, c.message); }
    EXPECT_EQ(result->body, c.answer);
  }
  ASSERT_FALSE(service.ReceivedRequests().empty());
  EXPECT_EQ(service.ReceivedRequests().front().head_flags & 4u, 4u);
  SystemConfig::GetInstance()->ClearLoginUserTicket();
}

TEST_F(ShortConnectionTest, SilentServerTimesOutAndChannelCloses) {
  UseListenerAsShortServer();
  ShortConnection connection;
  std::optional<ShortConnectionResult> result;
  connection.Send(Packet("im_open_stat.report", "b"), 5000, Record(&result));
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveSsoRequest(*peer));
  // Pins the time-out to the millisecond: nothing at 4999, the error at 5000. The mock clock
  // stands still while the request is accepted and read, so the count starts from Send.
  env_.FastForwardBy(base::Milliseconds(4999));
  EXPECT_FALSE(result.has_value());
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, 9510);
  EXPECT_EQ(result->message, "request timeout");
  EXPECT_FALSE(connection.IsSending());
  ASSERT_TRUE(env_.RunUntil([&] { return !peer->Pull(); }));  // closed
}

// Time-outs too long to count in microseconds (the probe's time-out comes
// from a pushed task) wait as long as they can instead of overflowing.
TEST_F(ShortConnectionTest, HugeTimeOutsNeverFireEarly) {
  // The second value is the smallest millisecond count that overflows in microseconds:
  // 9223372036854776 * 1000 is 9223372036854776000, just above the int64 maximum of
  // 9223372036854775807.
  for (int64_t timeout_ms : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() / 1000 + 1}) {
    SCOPED_TRACE(timeout_ms);
    ShortConnection connection;
    std::optional<ShortConnectionResult> result;
    connection.Send(ListenerAddress(), Bytes("probe"), timeout_ms, Record(&result));
    std::unique_ptr<LoopbackPeer> peer = Accept();
    ASSERT_TRUE(ReceiveAtLeast(*peer, 5));
    // A delay that had wrapped to a negative or small number would have fired within this year of
    // mock time.
    env_.FastForwardBy(base::TimeDelta::FromDays(365));
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(peer->Send("answer"));
    ASSERT_TRUE(WaitFor(result));
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(result->body, "answer");
  }
}

TEST_F(ShortConnectionTest, SecondRequestRefusedWhileFirstFinishesNormally) {
  ShortConnection connection;
  std::optional<ShortConnectionResult> first;
  std::optional<ShortConnectionResult> second;
  connection.Send(ListenerAddress(), Bytes("one"), 3000, Record(&first));
  connection.Send(ListenerAddress(), Bytes("two"), 3000, Record(&second));
  // No task loop has run since Send, so the refusal is delivered from inside the call itself.
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->code, 6015);
  EXPECT_EQ(second->message, "there is request is sending");
  EXPECT_TRUE(connection.IsSending());

  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*peer, 3));
  EXPECT_EQ(peer->received(), "one");
  ASSERT_TRUE(peer->Send("answer"));
  ASSERT_TRUE(WaitFor(first));
  EXPECT_EQ(first->code, 0);
  EXPECT_EQ(first->body, "answer");
}

TEST_F(ShortConnectionTest, InvalidRequestsAreRefusedAtOnce) {
  ShortConnection connection;
  struct Outcome {
    std::optional<ShortConnectionResult> result;
  };
  Outcome outcomes[5];
  // In turn: no time-out, no packet, an empty command, empty bytes, and no time-out on the raw
  // form. All five use one connection and get 6017 rather than 6015, so a refused request does not
  // leave it marked as sending.
  connection.Send(Packet("cmd", "b"), 0, Record(&outcomes[0].result));
  connection.Send(std::unique_ptr<SsoPacket>(), 1000, Record(&outcomes[1].result));
  connection.Send(Packet("", "b"), 1000, Record(&outcomes[2].result));
  connection.Send(ListenerAddress(), Bytes(""), 1000, Record(&outcomes[3].result));
  connection.Send(ListenerAddress(), Bytes("x"), 0, Record(&outcomes[4].result));
  const char* messages[] = {"parameters is invalid", "parameters is invalid", "command is empty",
                            "parameters is invalid", "parameters is invalid"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(outcomes[i].result.has_value()) << i;
    EXPECT_EQ(outcomes[i].result->code, 6017) << i;
    EXPECT_EQ(outcomes[i].result->message, messages[i]) << i;
  }
  EXPECT_FALSE(connection.IsSending());
}

TEST_F(ShortConnectionTest, EmptyShortConnectionDomainListFinishesWith9516) {
  im::ServerInfoSetting setting;
  // Only the long-connection list is filled. The packet form needs the short-connection list,
  // finds it empty and ends with 9516.
  setting.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", 1)};
  SystemConfig::GetInstance()->SetCustomServerInfo(setting);
  ShortConnection connection;
  std::optional<ShortConnectionResult> result;
  connection.Send(Packet("im_open_stat.report", "b"), 5000, Record(&result));
  ASSERT_TRUE(WaitFor(result));
  EXPECT_EQ(result->code, 9516);
  EXPECT_EQ(result->message, "iplist by localdns is empty");
}

TEST_F(ShortConnectionTest, ConnectErrorOfChannelIsTheResult) {
  ShortConnection connection;
  std::optional<ShortConnectionResult> result;
  connection.Send(im::ServerAddress("127.0.0.1", nerova::testing::UnusedLoopbackPort()), Bytes("x"), 3000,
                  Record(&result));
  ASSERT_TRUE(WaitFor(result));
  EXPECT_EQ(result->code, 9511);
  EXPECT_EQ(result->message, "ERR_CONNECTION_REFUSED");
}

TEST_F(ShortConnectionTest, DestroyedMidRequestNeverAnswers) {
  UseListenerAsShortServer();
  int runs = 0;
  // A OnceCallback can run only once, so each connection gets a fresh one; they all add to the
  // same counter.
  auto count = [&runs]() {
    return base::BindOnce([](int* n, int32_t, const std::string&, im::basic::NQCopyOnWriteBuffer) { ++*n; },
                          &runs);
  };
  // Gone while the name resolution is out.
  {
    auto connection = std::make_unique<ShortConnection>();
    connection->Send(Packet("im_open_stat.report", "b"), 5000, count());
  }
  // Gone after the request went out, before the answer.
  auto connection = std::make_unique<ShortConnection>();
  connection->Send(ListenerAddress(), Bytes("req"), 5000, count());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*peer, 3));
  connection.reset();
  peer->Send("late answer");
  ASSERT_TRUE(env_.RunUntil([&] { return !peer->Pull(); }));
  // Goes past the 5 s time-out, so a timer left behind by either connection would have run its
  // callback by now.
  env_.FastForwardBy(base::Seconds(6));
  EXPECT_EQ(runs, 0);

  // Destroyed by its owner from inside its own callback.
  auto owned = std::make_unique<ShortConnection>();
  bool called = false;
  owned->Send(ListenerAddress(), Bytes("q"), 5000,
              base::BindOnce(
                  [](std::unique_ptr<ShortConnection>* self, bool* flag, int32_t, const std::string&,
                     im::basic::NQCopyOnWriteBuffer) {
                    // Destroys the connection while it is still running this callback, so it may
                    // touch none of its members afterwards. The flag is set through a pointer to
                    // the test's own variable, which is still valid.
                    self->reset();
                    *flag = true;
                  },
                  &owned, &called));
  std::unique_ptr<LoopbackPeer> third = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*third, 1));
  third->Send("a");
  ASSERT_TRUE(env_.RunUntil([&] { return called; }));
  EXPECT_EQ(owned, nullptr);
  // Past the time-out once more, to give a timer that outlived the object the chance to fire.
  env_.FastForwardBy(base::Seconds(6));
}

TEST(ShortConnectionIdTest, SuccessiveConnectionsCountUp) {
  ShortConnection first;
  ShortConnection second;
  ShortConnection third;
  EXPECT_GE(first.GetConnectionID(), 1u);
  // Earlier tests in the same process may have used up ids, so only the distance from the first
  // one is fixed.
  EXPECT_EQ(second.GetConnectionID(), first.GetConnectionID() + 1);
  EXPECT_EQ(third.GetConnectionID(), first.GetConnectionID() + 2);
}

}  // namespace
