// The long connection end to end over the QUIC channel: the real switcher,
// packet processor and QuicChannel (on the process-wide client context and
// its "quic_network" thread) against the QUIC side of the local test
// service over 127.0.0.1. The same requests and pushes as over TCP; a server
// that ends the stream or the connection mid-packet; and a relay that loses
// and reorders datagrams, under which every request is still answered once,
// in order.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/network/sso/sso_packet.h"
#include "core/quic/channel/quic_channel.h"
#include "core/quic/session/quic_client_session.h"
#include "core/services/http/http_client_requester.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_address.h"
#include "platform/net/ip_endpoint.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_quic_server.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "tests/network/server_config_scope.h"
#include "tests/quic/lossy_udp_relay.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

std::string Text(const NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

std::unique_ptr<SsoPacket> Packet(const std::string& command, const std::string& body = "") {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  return packet;
}

struct Answer {
  int runs = 0;
  int32_t code = 0;
  std::string body;
};

class Listener : public LongConnectionListener {
 public:
  void OnConnecting() override { ++connecting; }
  void OnConnectSuccess() override { ++successes; }
  void OnConnectFailed(int32_t, const std::string&) override { ++failures; }
  void OnConnectionClosed() override { ++closed; }
  void OnUserSigExpired() override {}
  void OnReceivePush(const std::string& command, const NQCopyOnWriteBuffer& body) override {
    pushes.emplace_back(command, Text(body));
  }
  bool HasPush(const std::string& command) const {
    for (const auto& p : pushes) {
      if (p.first == command) return true;
    }
    return false;
  }
  int connecting = 0;
  int successes = 0;
  int failures = 0;
  int closed = 0;
  std::vector<std::pair<std::string, std::string>> pushes;
};

class QuicLongConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    quic::QuicClientConfig base;
    base.trusted_ca_pem = nerova::testing::TestQuicCertificates::Default().ca_pem;
    QuicChannel::SetClientConfigBase(base);
    QuicChannel::Install();
  }

  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    service_.RegisterHandler("test.echo", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetLoginUserTicket(service_.MakeLoginTicket());
    im::NetworkInfo network;
    network.network_status = 2;
    config->SetNetworkInfo(network);
    UseQuicPort(service_.quic_port());
  }

  void TearDown() override {
    connection_.reset();
    SystemConfig* config = SystemConfig::GetInstance();
    // Forget what the anycast answer taught the process-wide configuration.
    // Its list stays cached for the network (as it must for real servers),
    // but it names this service's ports, which close with the test: a later
    // test on the same network would race a dead port and time out.
    config->SetAnycastIPList(config->GetNetworkIdentifier(), {}, 0);
    config->SetQuicChannelEnabled(false);
    config->SetDualSocketControlBits(0);
    config->SetAnycastEnabled(false);
    HttpRequester::InstallFactory(nullptr);
    config->SetCustomServerInfo(im::ServerInfoSetting());
    config->ClearLoginUserTicket();
    config->SetNetworkInfo(im::NetworkInfo());
    service_.Stop();
  }

  // The only address of the long connection: a QUIC entry.
  void UseQuicPort(uint16_t port) {
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", port, /*channel_type=*/true, false)};
    SystemConfig::GetInstance()->SetCustomServerInfo(custom);
  }

  void OpenAndConnect() {
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->AddListener(&listener_);
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  }

  // The answer lives in the callback too: a wait that ends at its deadline
  // leaves the request pending, and closing the connection runs it later.
  Answer Send(const std::string& command, const std::string& body = "") {
    auto answer = std::make_shared<Answer>();
    connection_->Send(Packet(command, body),
                      base::BindOnce(
                          [](std::shared_ptr<Answer> a, int32_t code, const std::string&, NQCopyOnWriteBuffer b) {
                            ++a->runs;
                            a->code = code;
                            a->body = Text(b);
                          },
                          answer));
    EXPECT_TRUE(env_.RunUntil([&] { return answer->runs > 0; }, base::Seconds(20))) << command;
    return *answer;
  }

  nerova::testing::ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  TestService service_;
  Listener listener_;
  std::unique_ptr<LongConnection> connection_;
};

TEST_F(QuicLongConnectionTest, RequestsAndPushesTravelOverTheQuicChannel) {
  OpenAndConnect();
  EXPECT_EQ(service_.quic().connections_accepted(), 1u);
  // Over QUIC the handshake proves the server: no "OS.Hello" ping.
  EXPECT_EQ(service_.pings_seen(), 0u);

  const Answer echo = Send("test.echo", "hello");
  EXPECT_EQ(echo.code, 0);
  EXPECT_EQ(echo.body, "hello");
  EXPECT_EQ(Send("test.nobody").code, TestService::kUnknownCommandCode);

  // Bodies larger than one stream read and many packets, both ways; the
  // second, shorter one goes through the buffers the first left behind.
  for (const std::string& large : {std::string(900 * 1024, 'q'), std::string(300 * 1024, 'w') + "end"}) {
    const Answer big = Send("test.echo", large);
    EXPECT_EQ(big.code, 0);
    EXPECT_EQ(big.body, large);
  }

  service_.SetCompressAnswers(true);
  EXPECT_EQ(Send("test.echo", "compressed").body, "compressed");
  service_.SetCompressAnswers(false);

  Answer hello;
  connection_->SendHello(base::BindOnce(
      [](Answer* a, int32_t code, const std::string&, NQCopyOnWriteBuffer) {
        ++a->runs;
        a->code = code;
      },
      &hello));
  ASSERT_TRUE(env_.RunUntil([&] { return hello.runs == 1; }));
  EXPECT_EQ(hello.code, 0);

  service_.Push("im_open_push.msg_push", "payload");
  service_.PushHello("ping-body");
  ASSERT_TRUE(env_.RunUntil([&] { return listener_.HasPush("im_open_push.msg_push"); }));
  ASSERT_TRUE(env_.RunUntil([&] { return service_.requests_for("SSO.HelloPush") == 1; }));
  EXPECT_EQ(service_.connections_accepted(), 1u);  // one carried TCP connection
}

// A short answer, of one packet or of several, is acknowledged by the
// next request rather than by a datagram of its own: the acknowledgement
// is held, and goes alone when no request came to carry it within the
// hold. Whether the client paused longer than that (a busy machine
// deschedules its threads) is not the product's to decide: a datagram
// without stream data that reached the server at least the hold after the
// answer left it is not counted. One that came sooner went alone while a
// request could still have carried it. A request sent before ngtcp2's own
// delay ran out leaves that acknowledgement for the next one; the hold must
// still cover it when the next answer comes, or it goes alone at once. At
// most 2 of 20 may come sooner: a round trip longer than the hold can still
// end one just as the server's next answer leaves.
TEST_F(QuicLongConnectionTest, TheNextRequestCarriesTheAcknowledgementOfAShortAnswer) {
  OpenAndConnect();
  const std::chrono::nanoseconds hold(quic::QuicClientSession::kAckHoldNs);
  for (const size_t size : {size_t{100}, size_t{8 * 1024}}) {
    SCOPED_TRACE(size);
    const std::string body(size, 'a');
    ASSERT_EQ(Send("test.echo", body).body, body);
    const size_t before = service_.quic().delays_without_stream_data().size();
    constexpr size_t kRoundTrips = 20;
    for (size_t i = 0; i < kRoundTrips; ++i) ASSERT_EQ(Send("test.echo", body).body, body);
    const std::vector<std::chrono::nanoseconds> delays = service_.quic().delays_without_stream_data();
    size_t early = 0;
    for (size_t i = before; i < delays.size(); ++i) {
      if (delays[i] < hold) ++early;
    }
    EXPECT_LE(early, kRoundTrips / 10) << delays.size() - before << " went alone in all";
  }
}

// Writes complete once queued for "quic_network": large requests written
// at once fill the queue past its bound, and the rest wait for room. Each
// is answered once, whole and in order.
TEST_F(QuicLongConnectionTest, LargeRequestsWrittenAtOnceAreEachAnsweredOnceInOrder) {
  OpenAndConnect();
  constexpr int kRequests = 7;  // about 6 MB: past the 4 MB queue
  std::vector<std::string> bodies;
  std::vector<std::string> answers;
  std::vector<int> runs(kRequests, 0);
  for (int i = 0; i < kRequests; ++i) {
    bodies.push_back(std::to_string(i) + std::string(900 * 1024, static_cast<char>('a' + i)));
    connection_->Send(Packet("test.echo", bodies.back()),
                      base::BindOnce(
                          [](std::vector<std::string>* answers, int* runs, int32_t code, const std::string&,
                             NQCopyOnWriteBuffer b) {
                            ++*runs;
                            if (code == 0) answers->push_back(Text(b));
                          },
                          &answers, &runs[static_cast<size_t>(i)]));
  }
  ASSERT_TRUE(env_.RunUntil([&] { return answers.size() == kRequests; }, base::Seconds(30)));
  EXPECT_EQ(answers, bodies);
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << i;
  EXPECT_EQ(listener_.successes, 1);
}

TEST_F(QuicLongConnectionTest, TheServiceAddressListTellsTheClientToUseQuic) {
  HttpClientRequester::Install();
  SystemConfig* config = SystemConfig::GetInstance();
  config->SetCustomServerInfo(im::ServerInfoSetting());
  config_scope_.Set("{\"network_anycast_address\":\"" + service_.anycast_url() + "\"}");
  config->SetAnycastEnabled(true);
  config->SetQuicChannelEnabled(true);
  service_.SetAddressListUsesQuic(true);
  OpenAndConnect();
  EXPECT_EQ(service_.quic().connections_accepted(), 1u);
  EXPECT_EQ(Send("test.echo", "by quic").body, "by quic");
}

TEST_F(QuicLongConnectionTest, AChannelWithoutAnAnswerEndsItsConnectAfterTenSeconds) {
  asio::io_context io;
  asio::ip::udp::socket hole(io, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  std::shared_ptr<QuicChannel> channel = QuicChannel::Create(7);
  std::vector<int32_t> codes;
  channel->Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), hole.local_endpoint().port()),
                   base::BindOnce(
                       [](std::vector<int32_t>* codes, uint32_t id, bool is_quic, int32_t code, const std::string&) {
                         EXPECT_EQ(id, 7u);
                         EXPECT_TRUE(is_quic);
                         codes->push_back(code);
                       },
                       &codes));
  env_.FastForwardBy(base::Seconds(10) - base::Milliseconds(1));
  EXPECT_TRUE(codes.empty());
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(codes, std::vector<int32_t>{9510});
  EXPECT_FALSE(channel->IsConnected());
  channel->Close();
}

TEST_F(QuicLongConnectionTest, AServerThatEndsTheStreamOrConnectionMidPacketIsReconnected) {
  for (bool reset_stream : {true, false}) {
    SCOPED_TRACE(reset_stream ? "stream reset" : "connection closed");
    nerova::testing::TestQuicServer faulty(service_.sso_port(), nerova::testing::TestQuicCertificates::Default());
    ASSERT_TRUE(faulty.Start());
    UseQuicPort(faulty.port());
    OpenAndConnect();
    const int successes = listener_.successes;
    if (reset_stream) {
      faulty.SetResetStreamAfterBytes(20);
    } else {
      faulty.SetCloseConnectionAfterBytes(20);
    }
    Answer cut;
    connection_->Send(Packet("test.echo", std::string(4000, 'x')),
                      base::BindOnce([](Answer* a, int32_t, const std::string&, NQCopyOnWriteBuffer) { ++a->runs; },
                                     &cut));
    // The long connection sees the channel fail and schedules a reconnect.
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->monitor()->IsReconnectScheduled(); }));
    faulty.SetResetStreamAfterBytes(0);
    faulty.SetCloseConnectionAfterBytes(0);
    env_.FastForwardBy(base::Seconds(1));
    // A reset stream leaves the connection up: the new channel's stream
    // shares it. A closed connection is made anew.
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected() && listener_.successes == successes + 1; }));
    EXPECT_EQ(faulty.connections_accepted(), reset_stream ? 1u : 2u);
    EXPECT_EQ(Send("test.echo", "again").body, "again");
    EXPECT_LE(cut.runs, 1);
    connection_.reset();
    env_.RunUntilIdle();
  }
}

TEST_F(QuicLongConnectionTest, EveryRequestIsAnsweredOnceInOrderOverALossyReorderingPath) {
  LossyUdpRelay relay(service_.quic_port(), /*drop_percent=*/5, /*reorder_percent=*/5);
  UseQuicPort(relay.port());
  OpenAndConnect();
  constexpr int kRequests = 100;
  std::vector<std::string> order;
  std::vector<int> runs(kRequests, 0);
  for (int i = 0; i < kRequests; ++i) {
    const std::string body = std::to_string(i) + std::string(static_cast<size_t>(i) * 97, 'r');
    connection_->Send(Packet("test.echo", body),
                      base::BindOnce(
                          [](std::vector<std::string>* order, int* runs, int32_t code, const std::string&,
                             NQCopyOnWriteBuffer b) {
                            ++*runs;
                            if (code == 0) order->push_back(Text(b));
                          },
                          &order, &runs[static_cast<size_t>(i)]));
  }
  ASSERT_TRUE(env_.RunUntil([&] { return order.size() == kRequests; }, base::Seconds(60)));
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << i;
    EXPECT_EQ(order[static_cast<size_t>(i)].substr(0, std::to_string(i).size()), std::to_string(i)) << i;
  }
  EXPECT_GT(relay.dropped(), 0u);
  EXPECT_GT(relay.reordered(), 0u);
  EXPECT_EQ(listener_.successes, 1);  // no reconnect was needed
}

}  // namespace
