// The asynchronous QUIC client against the QUIC side of the local test
// service over 127.0.0.1, on a real "quic_network" thread: connect, a ping
// round trip on the stream, racing past a silent address, certificate
// checks, a server that ends the stream or the connection mid-packet, the
// statistics, and resumption from the disk cache.
#include "core/quic/client/sarvek_live_async_quic_client_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/sso/sso_packet.h"
#include "core/quic/client/sarvek_live_net_client_context.h"
#include "core/quic/quic_error_codes.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_quic_server.h"
#include "testing/server/test_service.h"
#include "tests/quic/lossy_udp_relay.h"
#include "tests/quic/recording_quic_delegate.h"

namespace {

using nerova::testing::TestQuicCertificates;
using nerova::testing::TestQuicServer;
using nerova::testing::TestService;
using quic::SarvekLiveAsyncQuicClientImpl;
using quic::SarvekLiveNetClientContext;

std::string HelloFrame() {
  SsoPacket ping(/*use_light_head=*/true);
  ping.SetCommand("OS.Hello");
  im::basic::NQCopyOnWriteBuffer bytes;
  EXPECT_TRUE(ping.Pack(&bytes));
  return std::string(reinterpret_cast<const char*>(bytes.cdata()), bytes.size());
}

// A ping carrying |body| (the service answers it without the body).
std::string HelloFrameWithBody(const std::string& body) {
  SsoPacket ping(/*use_light_head=*/true);
  ping.SetCommand("OS.Hello");
  ping.SetBody(im::basic::NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  im::basic::NQCopyOnWriteBuffer bytes;
  EXPECT_TRUE(ping.Pack(&bytes));
  return std::string(reinterpret_cast<const char*>(bytes.cdata()), bytes.size());
}

// A whole frame: at least the length field and exactly the length it names.
bool IsWholeFrame(const std::string& bytes) {
  if (bytes.size() < 4) return false;
  const uint32_t length = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) << 24) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(bytes[1])) << 16) |
                          (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2])) << 8) |
                          static_cast<uint32_t>(static_cast<uint8_t>(bytes[3]));
  return bytes.size() == length;
}

quic::QuicClientConfig TestConfig() {
  quic::QuicClientConfig config;
  config.trusted_ca_pem = TestQuicCertificates::Default().ca_pem;
  return config;
}

// One context and one client with its recording delegate; the client is
// released (and so destroyed on "quic_network") before the context goes.
class ClientHarness {
 public:
  explicit ClientHarness(const quic::QuicClientConfig& config) : context_(config) {
    EXPECT_TRUE(context_.Start());
    client_ = context_.CreateAsyncClient(delegate_, true);
  }
  ~ClientHarness() { context_.ReleaseAsyncClient(client_); }

  SarvekLiveAsyncQuicClientImpl* client() { return client_; }
  RecordingQuicDelegate& delegate() { return *delegate_; }

  bool WaitConnectEnd() {
    return delegate_->Wait([this] { return !delegate_->connect_results_locked().empty(); });
  }
  bool WaitClose() {
    return delegate_->Wait([this] { return delegate_->close_reason_locked() != RecordingQuicDelegate::kNone; });
  }
  // Sends a ping and waits for the whole reply.
  bool PingRoundTrip() {
    delegate_->Send(HelloFrame());
    client_->TriggerWrite();
    return delegate_->Wait([this] { return IsWholeFrame(delegate_->received_locked()); });
  }

 private:

  SarvekLiveNetClientContext context_;
  std::shared_ptr<RecordingQuicDelegate> delegate_ = std::make_shared<RecordingQuicDelegate>();
  SarvekLiveAsyncQuicClientImpl* client_ = nullptr;
};

class QuicClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.Start()); }
  TestService service_;
};

TEST_F(QuicClientTest, ConnectsCarriesAPingAndReportsTheCloseWithStatistics) {
  ClientHarness harness(TestConfig());
  harness.client()->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  EXPECT_EQ(harness.delegate().connect_results(), std::vector<int>{0});
  EXPECT_TRUE(harness.delegate().bind_results().empty());  // a plain socket binds nothing

  ASSERT_TRUE(harness.PingRoundTrip());
  EXPECT_EQ(service_.pings_seen(), 1u);

  harness.client()->CloseConn();
  ASSERT_TRUE(harness.WaitClose());
  EXPECT_EQ(harness.delegate().close_reason(), quic::QUIC_CONNECTION_CANCELLED);
  EXPECT_EQ(harness.delegate().close_source(), 1);
  EXPECT_EQ(harness.delegate().events(), (std::vector<std::string>{"statistics", "close"}));
  const auto statistics = harness.delegate().statistics();
  EXPECT_EQ(statistics.size(), 16u);
  EXPECT_EQ(statistics.at("conn_errcode"), "0");
  EXPECT_EQ(statistics.at("data_pending_nums"), "1");
  EXPECT_EQ(statistics.at("conn_close_reason"), "70");
  EXPECT_EQ(statistics.at("ip"), "127.0.0.1");
  EXPECT_EQ(statistics.at("port"), std::to_string(service_.quic_port()));
  EXPECT_EQ(statistics.at("host"), quic::kDefaultQuicServerHostName);
  EXPECT_EQ(statistics.at("quic_version"), "1");
  EXPECT_EQ(statistics.at("public_rest_packet_nums"), "0");
  EXPECT_EQ(statistics.at("total_lost_packets_nums"), "0");
  EXPECT_EQ(statistics.at("rtt_list_str"), "");
  EXPECT_GT(std::stoi(statistics.at("total_packets_nums")), 0);
  // The round-trip time in milliseconds, not an error code: small on loopback.
  EXPECT_GE(std::stoi(statistics.at("lastest_update_rtt")), 0);
  EXPECT_LT(std::stoi(statistics.at("lastest_update_rtt")), 1000);
}

// Over a path that drops a fifth of the datagrams each way, the statistics
// of the close count the packets that were declared lost and the PINGs that
// went out (those that keep an idle connection alive among them).
TEST_F(QuicClientTest, StatisticsCountThePingsSentAndThePacketsLostOnALossyPath) {
  LossyUdpRelay relay(service_.quic_port(), /*drop_percent=*/20, /*reorder_percent=*/0);
  quic::QuicClientConfig config = TestConfig();
  config.ping_timeout_ms = 50;
  ClientHarness harness(config);
  harness.client()->Connect("127.0.0.1", relay.port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  ASSERT_EQ(harness.delegate().connect_results(), std::vector<int>{0});
  ASSERT_TRUE(harness.PingRoundTrip());
  const size_t reply = harness.delegate().received().size();
  RecordingQuicDelegate& delegate = harness.delegate();
  constexpr size_t kRoundTrips = 30;
  for (size_t i = 1; i <= kRoundTrips; ++i) {
    delegate.Send(HelloFrame());
    harness.client()->TriggerWrite();
    ASSERT_TRUE(delegate.Wait([&] { return delegate.received_locked().size() == reply * (i + 1); },
                              std::chrono::seconds(30)));
  }
  // Idle now: what still reaches the server is, past the last
  // acknowledgements, the keep-alive PINGs.
  TestQuicServer& server = service_.quic();
  ASSERT_TRUE(server.WaitForDatagramsReceived(server.datagrams_received() + 6, std::chrono::seconds(10)));
  harness.client()->CloseConn();
  ASSERT_TRUE(harness.WaitClose());
  EXPECT_GT(relay.dropped(), 0u);
  const auto statistics = harness.delegate().statistics();
  EXPECT_GT(std::stoi(statistics.at("total_ping_nums")), 0);
  EXPECT_GT(std::stoi(statistics.at("total_lost_packets_nums")), 0);
  EXPECT_LT(std::stoi(statistics.at("total_lost_packets_nums")), std::stoi(statistics.at("total_packets_nums")));
}

// A request and its answer take one datagram each way: the answer carries
// the acknowledgement of the request and the next request that of the
// answer. The acknowledgement of an answer no request follows still goes,
// alone, once held long enough.
TEST_F(QuicClientTest, RequestsAndAnswersCarryEachOthersAcknowledgements) {
  ClientHarness harness(TestConfig());
  harness.client()->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  ASSERT_TRUE(harness.PingRoundTrip());  // past the handshake's own packets
  const size_t reply = harness.delegate().received().size();
  TestQuicServer& server = service_.quic();
  constexpr size_t kRoundTrips = 20;
  const size_t received_before = server.datagrams_received();
  const size_t sent_before = server.datagrams_sent();
  size_t before_last = 0;
  for (size_t i = 1; i <= kRoundTrips; ++i) {
    before_last = server.datagrams_received();
    harness.delegate().Send(HelloFrame());
    harness.client()->TriggerWrite();
    RecordingQuicDelegate& delegate = harness.delegate();
    ASSERT_TRUE(delegate.Wait([&] { return delegate.received_locked().size() == reply * (i + 1); }));
  }
  // One datagram each way per round trip; a few more where the client
  // paused for longer than the acknowledgement is held (without the
  // carrying, about 1.7 a round trip went each way).
  const size_t requests = server.datagrams_received() - received_before;
  const size_t answers = server.datagrams_sent() - sent_before;
  EXPECT_GE(requests, kRoundTrips);
  EXPECT_LE(requests, kRoundTrips + kRoundTrips / 2);
  EXPECT_GE(answers, kRoundTrips);
  EXPECT_LE(answers, kRoundTrips + kRoundTrips / 2);
  // The last request, then the acknowledgement of its answer.
  EXPECT_TRUE(server.WaitForDatagramsReceived(before_last + 2, std::chrono::seconds(5)));
}

// A server on the loopback device gets packets of the loopback length (the
// path's MTU needs no probing there); without it, the configured length
// within what ngtcp2 probed (at most 1452 bytes) as on any other path.
TEST_F(QuicClientTest, PacketsToALoopbackServerTakeTheLoopbackLength) {
  struct Case {
    uint32_t loopback_packet_length;
    size_t min_largest;
    size_t max_largest;
  };
  // The server keeps its largest datagram across cases: the smaller first.
  for (const Case& c : {Case{0, 1200, 1452}, Case{32000, 16000, 32000}}) {
    SCOPED_TRACE(c.loopback_packet_length);
    quic::QuicClientConfig config = TestConfig();
    config.loopback_packet_length = c.loopback_packet_length;
    ClientHarness harness(config);
    harness.client()->Connect("127.0.0.1", service_.quic_port());
    ASSERT_TRUE(harness.WaitConnectEnd());
    ASSERT_EQ(harness.delegate().connect_results(), std::vector<int>{0});
    harness.delegate().Send(HelloFrameWithBody(std::string(200 * 1000, 'b')));
    harness.client()->TriggerWrite();
    RecordingQuicDelegate& delegate = harness.delegate();
    ASSERT_TRUE(delegate.Wait([&] { return IsWholeFrame(delegate.received_locked()); }));
    const size_t largest = service_.quic().largest_datagram_received();
    EXPECT_GE(largest, c.min_largest);
    EXPECT_LE(largest, c.max_largest);
  }
}

// The delegate is handed an answer in reads of at most the configured read
// buffer's size, as long as the stream has more, and gets every byte once
// (the whole frame, no more).
TEST_F(QuicClientTest, AnAnswerLongerThanTheReadBufferArrivesInReadsOfThatSize) {
  quic::QuicClientConfig config = TestConfig();
  config.stream_read_buffer_size = 7;
  ClientHarness harness(config);
  harness.client()->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  ASSERT_TRUE(harness.PingRoundTrip());
  const std::string received = harness.delegate().received();
  EXPECT_EQ(service_.pings_seen(), 1u);
  const std::vector<int> sizes = harness.delegate().recv_sizes();
  ASSERT_GT(sizes.size(), 2u);
  int total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_GT(sizes[i], 0);
    EXPECT_LE(sizes[i], 7);
    total += sizes[i];
  }
  EXPECT_EQ(static_cast<size_t>(total), received.size());
}

// A delegate whose queue is full takes nothing more: the bytes wait in the
// stream until ResumeReading, then arrive whole and in order.
TEST_F(QuicClientTest, AFullDelegateLeavesTheBytesInTheStreamUntilReadingResumes) {
  quic::QuicClientConfig config = TestConfig();
  config.stream_read_buffer_size = 7;
  ClientHarness harness(config);
  harness.client()->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  ASSERT_TRUE(harness.PingRoundTrip());
  const std::string reply = harness.delegate().received();
  ASSERT_GT(reply.size(), 14u);

  RecordingQuicDelegate& delegate = harness.delegate();
  delegate.SetTakeLimit(static_cast<int>(reply.size()) + 10);
  delegate.Send(HelloFrame());
  harness.client()->TriggerWrite();
  ASSERT_TRUE(delegate.Wait([&] { return delegate.refusals_locked() > 0; }));
  // Reads of 7: the first two went (10 was not yet reached), then no more.
  EXPECT_EQ(delegate.received().size(), reply.size() + 14);

  delegate.SetTakeLimit(-1);
  harness.client()->ResumeReading();
  ASSERT_TRUE(delegate.Wait([&] { return delegate.received_locked().size() == 2 * reply.size(); }));
  const std::string received = delegate.received();
  EXPECT_EQ(received.substr(0, reply.size()), reply);
  EXPECT_TRUE(IsWholeFrame(received.substr(reply.size())));
}

TEST_F(QuicClientTest, AnAddressListWithoutAValidEntryFailsAtOnce) {
  for (const std::vector<std::string>& list :
       {std::vector<std::string>{}, std::vector<std::string>{"127.0.0.1", "1.2.3.4*5*6", "127.0.0.1*0",
                                                             "127.0.0.1*99999", "127.0.0.1*port"}}) {
    ClientHarness harness(TestConfig());
    harness.client()->ComplexConnect(list);
    // Reported on the caller's thread, before the call returns.
    EXPECT_EQ(harness.delegate().connect_results(), std::vector<int>{-2}) << list.size();
  }
}

TEST_F(QuicClientTest, SpacesAroundTheAddressAndPortAreAccepted) {
  ClientHarness harness(TestConfig());
  harness.client()->ComplexConnect({"bad entry", " 127.0.0.1 * " + std::to_string(service_.quic_port()) + " "});
  ASSERT_TRUE(harness.WaitConnectEnd());
  EXPECT_EQ(harness.delegate().connect_results(), std::vector<int>{0});
}

TEST_F(QuicClientTest, RefusesAServerWhoseCertificateDoesNotVerify) {
  struct Case {
    const char* name;
    bool self_signed;
    std::string host;
  };
  const Case cases[] = {
      {"self-signed certificate", true, quic::kDefaultQuicServerHostName},
      {"certificate for another host", false, "other.nerova.test"},
  };
  for (const Case& c : cases) {
    TestQuicServer server(service_.sso_port(), TestQuicCertificates::Default(), c.self_signed);
    ASSERT_TRUE(server.Start());
    quic::QuicClientConfig config = TestConfig();
    config.server_host_name = c.host;
    ClientHarness harness(config);
    harness.client()->Connect("127.0.0.1", server.port());
    ASSERT_TRUE(harness.WaitConnectEnd()) << c.name;
    EXPECT_EQ(harness.delegate().connect_results(), std::vector<int>{-2}) << c.name;
    harness.client()->CloseConn();
    ASSERT_TRUE(harness.WaitClose()) << c.name;
    EXPECT_EQ(harness.delegate().statistics().at("conn_errcode"), std::to_string(quic::QUIC_PROOF_INVALID)) << c.name;
    EXPECT_EQ(service_.pings_seen(), 0u);
  }
}

// The client offers a key share for its first group only (X25519): a server
// without that group asks for another (HelloRetryRequest) and the handshake
// still completes.
TEST_F(QuicClientTest, ConnectsToAServerThatAsksForAnotherKeyExchangeGroup) {
  TestQuicServer server(service_.sso_port(), TestQuicCertificates::Default());
  ASSERT_TRUE(server.SetTlsPriority(
      "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP256R1:%DISABLE_TLS13_COMPAT_MODE"));
  ASSERT_TRUE(server.Start());
  ClientHarness harness(TestConfig());
  harness.client()->Connect("127.0.0.1", server.port());
  ASSERT_TRUE(harness.WaitConnectEnd());
  EXPECT_EQ(harness.delegate().connect_results(), std::vector<int>{0});
  ASSERT_TRUE(harness.PingRoundTrip());
  EXPECT_EQ(service_.pings_seen(), 1u);
}

TEST_F(QuicClientTest, AServerThatEndsTheStreamOrTheConnectionMidPacket) {
  struct Case {
    const char* name;
    bool reset_stream;
    int reason;
    int source;
  };
  const Case cases[] = {
      {"stream reset", true, quic::QuicClientDataStream::kStreamClosedError, 0},
      {"connection closed", false, quic::QUIC_PEER_GOING_AWAY, 2},
  };
  for (const Case& c : cases) {
    TestQuicServer server(service_.sso_port(), TestQuicCertificates::Default());
    ASSERT_TRUE(server.Start());
    if (c.reset_stream) {
      server.SetResetStreamAfterBytes(10);
    } else {
      server.SetCloseConnectionAfterBytes(10);
    }
    ClientHarness harness(TestConfig());
    harness.client()->Connect("127.0.0.1", server.port());
    ASSERT_TRUE(harness.WaitConnectEnd()) << c.name;
    harness.delegate().Send(HelloFrame());
    harness.client()->TriggerWrite();
    ASSERT_TRUE(harness.WaitClose()) << c.name;
    EXPECT_EQ(harness.delegate().close_reason(), c.reason) << c.name;
    EXPECT_EQ(harness.delegate().close_source(), c.source) << c.name;
    // Never a whole reply: at most the bytes before the cut.
    EXPECT_LE(harness.delegate().received().size(), 10u) << c.name;
  }
}

TEST_F(QuicClientTest, TwoClientsOfOneAddressShareAConnectionAndCloseOnlyTheirOwnStreams) {
  SarvekLiveNetClientContext context(TestConfig());
  ASSERT_TRUE(context.Start());
  EXPECT_FALSE(context.Start());  // started once; nothing changes
  auto first = std::make_shared<RecordingQuicDelegate>();
  auto second = std::make_shared<RecordingQuicDelegate>();
  SarvekLiveAsyncQuicClientImpl* a = context.CreateAsyncClient(first, true);
  SarvekLiveAsyncQuicClientImpl* b = context.CreateAsyncClient(second, true);
  a->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(first->Wait([&] { return !first->connect_results_locked().empty(); }));
  b->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(second->Wait([&] { return !second->connect_results_locked().empty(); }));
  EXPECT_EQ(first->connect_results(), std::vector<int>{0});
  EXPECT_EQ(second->connect_results(), std::vector<int>{0});
  EXPECT_EQ(service_.quic().connections_accepted(), 1u);
  EXPECT_NE(first->stream_id(), second->stream_id());

  // Closing the first ends its stream only; the second still talks.
  a->CloseConn();
  ASSERT_TRUE(first->Wait([&] { return first->close_reason_locked() != RecordingQuicDelegate::kNone; }));
  EXPECT_EQ(first->close_reason(), quic::QuicClientDataStream::kStreamClosedError);
  EXPECT_EQ(first->close_source(), 0);
  second->Send(HelloFrame());
  b->TriggerWrite();
  ASSERT_TRUE(second->Wait([&] { return IsWholeFrame(second->received_locked()); }));
  EXPECT_EQ(second->close_reason(), RecordingQuicDelegate::kNone);
  // The last stream's close takes the connection with it.
  b->CloseConn();
  ASSERT_TRUE(second->Wait([&] { return second->close_reason_locked() != RecordingQuicDelegate::kNone; }));
  EXPECT_EQ(second->close_reason(), quic::QUIC_CONNECTION_CANCELLED);
  context.ReleaseAsyncClient(a);
  context.ReleaseAsyncClient(b);
}

TEST_F(QuicClientTest, ResumesTheTlsSessionFromTheDiskCacheWhenItIsOn) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quic_cache_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(directory);
  quic::QuicClientConfig config = TestConfig();
  config.store_server_configs_in_disk_cache = true;
  config.disk_cache_directory = directory.string();
  const std::filesystem::path file = directory / "quic" / "diskcache" /
                                     ("https_" + std::string(quic::kDefaultQuicServerHostName) + "_" +
                                      std::to_string(service_.quic_port()));
  {
    ClientHarness first(config);
    first.client()->Connect("127.0.0.1", service_.quic_port());
    ASSERT_TRUE(first.WaitConnectEnd());
    ASSERT_TRUE(first.PingRoundTrip());  // the ticket comes after the handshake
    EXPECT_FALSE(first.client()->session_resumed());
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto file_bytes = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string first_ticket = file_bytes();
  {
    ClientHarness second(config);
    second.client()->Connect("127.0.0.1", service_.quic_port());
    ASSERT_TRUE(second.WaitConnectEnd());
    EXPECT_EQ(second.delegate().connect_results(), std::vector<int>{0});
    ASSERT_TRUE(second.PingRoundTrip());
  }
  EXPECT_EQ(service_.quic().resumed_handshakes(), 1u);
  // The resumed session's new ticket replaced the first one, so resumption
  // goes on after the first ticket expires.
  EXPECT_NE(file_bytes(), first_ticket);
  // Off (the default): nothing is written and nothing resumes.
  std::filesystem::remove_all(directory);
  {
    ClientHarness plain(TestConfig());
    plain.client()->Connect("127.0.0.1", service_.quic_port());
    ASSERT_TRUE(plain.WaitConnectEnd());
    ASSERT_TRUE(plain.PingRoundTrip());
  }
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_EQ(service_.quic().resumed_handshakes(), 1u);
}

}  // namespace
