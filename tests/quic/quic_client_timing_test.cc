// The QUIC client's timing on a fake clock: the test drives the client's
// runner by hand (real sockets on 127.0.0.1, real packets), and every time
// limit (racing stagger, silence before the handshake, handshake limit,
// idle time-out) passes by moving the clock, never by sleeping.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/quic/client/sarvek_live_async_quic_client_impl.h"
#include "core/quic/client/sarvek_live_net_client_context.h"
#include "core/quic/factory/quic_stream_factory.h"
#include "core/quic/quic_error_codes.h"
#include "platform/base/time_delta.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_quic_server.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "tests/quic/recording_quic_delegate.h"

namespace {

using nerova::testing::TestQuicCertificates;
using nerova::testing::TestQuicServer;
using nerova::testing::TestService;
using quic::SarvekLiveAsyncQuicClientImpl;
using quic::SarvekLiveNetClientContext;

// A UDP port that takes datagrams and never answers.
class BlackHole {
 public:
  BlackHole() : socket_(io_, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {}
  uint16_t port() const { return socket_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  asio::ip::udp::socket socket_;
};

// A UDP port with nothing behind it: the system answers "port unreachable".
uint16_t ClosedPort() {
  asio::io_context io;
  asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  return socket.local_endpoint().port();
}

class QuicClientTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.Start()); }

  void MakeClient(quic::QuicClientConfig config) {
    config.trusted_ca_pem = TestQuicCertificates::Default().ca_pem;
    context_ = std::make_unique<SarvekLiveNetClientContext>(config);
    ASSERT_TRUE(context_->StartOnTaskRunnerForTesting(env_.GetMainThreadTaskRunner()));
    client_ = context_->CreateAsyncClient(delegate_, true);
  }

  void TearDown() override {
    if (context_) {
      context_->ReleaseAsyncClient(client_);
      env_.RunUntilIdle();
      context_.reset();
    }
  }

  std::string Target(uint16_t port) { return "127.0.0.1*" + std::to_string(port); }
  bool Connected() { return delegate_->connect_results() == std::vector<int>{0}; }
  std::string ErrorCodeAfterClose() {
    client_->CloseConn();
    env_.RunUntilIdle();
    return delegate_->statistics()["conn_errcode"];
  }

  base::test::TaskEnvironment env_;
  TestService service_;
  std::unique_ptr<SarvekLiveNetClientContext> context_;
  std::shared_ptr<RecordingQuicDelegate> delegate_ = std::make_shared<RecordingQuicDelegate>();
  SarvekLiveAsyncQuicClientImpl* client_ = nullptr;
};

TEST_F(QuicClientTimingTest, TheSecondAddressStartsOneSecondLaterAndWinsPastABlackHole) {
  BlackHole hole;
  MakeClient(quic::QuicClientConfig());
  client_->ComplexConnect({Target(hole.port()), Target(service_.quic_port())});
  env_.RunUntilIdle();
  EXPECT_EQ(service_.quic().connections_accepted(), 0u);
  env_.FastForwardBy(base::Milliseconds(999));
  EXPECT_EQ(service_.quic().connections_accepted(), 0u);
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_->connect_results().empty(); }));
  EXPECT_TRUE(Connected());
  client_->CloseConn();
  env_.RunUntilIdle();
  EXPECT_EQ(delegate_->statistics()["data_pending_nums"], "2");
  EXPECT_EQ(delegate_->statistics()["port"], std::to_string(service_.quic_port()));
}

TEST_F(QuicClientTimingTest, FiveAddressesStartAtZeroOneAndThreeSeconds) {
  BlackHole holes[4];
  MakeClient(quic::QuicClientConfig());
  client_->ComplexConnect({Target(holes[0].port()), Target(holes[1].port()), Target(holes[2].port()),
                           Target(holes[3].port()), Target(service_.quic_port())});
  env_.RunUntilIdle();
  env_.FastForwardBy(base::Milliseconds(2999));
  EXPECT_EQ(service_.quic().connections_accepted(), 0u);
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_->connect_results().empty(); }));
  EXPECT_TRUE(Connected());
  client_->CloseConn();
  env_.RunUntilIdle();
  EXPECT_EQ(delegate_->statistics()["data_pending_nums"], "5");
}

TEST_F(QuicClientTimingTest, AFailedAttemptIsReportedOnlyOnceNoOtherCanSucceed) {
  BlackHole hole;
  MakeClient(quic::QuicClientConfig());
  client_->ComplexConnect({Target(ClosedPort()), Target(hole.port())});
  // The first address is refused at once; the second is still to come.
  ASSERT_TRUE(env_.RunUntil([&] { return context_->factory_for_testing()->active_job_count() == 0; }));
  EXPECT_TRUE(delegate_->connect_results().empty());
  env_.FastForwardBy(base::Seconds(1));
  EXPECT_TRUE(delegate_->connect_results().empty());
  // The second one hears nothing for 4 s before its handshake.
  env_.FastForwardBy(base::Seconds(4));
  EXPECT_EQ(delegate_->connect_results(), std::vector<int>{-2});
  EXPECT_EQ(ErrorCodeAfterClose(), std::to_string(quic::QUIC_NETWORK_IDLE_TIMEOUT));
  EXPECT_EQ(delegate_->statistics()["data_pending_nums"], "2");
}

// The second address wins while the first still tries; that attempt's
// failure after the connection has come and gone answers nothing more.
TEST_F(QuicClientTimingTest, ALosingAttemptEndingAfterTheWinnerClosedIsNotReported) {
  BlackHole hole;
  MakeClient(quic::QuicClientConfig());
  client_->ComplexConnect({Target(hole.port()), Target(service_.quic_port())});
  env_.RunUntilIdle();
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_->connect_results().empty(); }));
  ASSERT_TRUE(Connected());
  client_->CloseConn();
  ASSERT_TRUE(env_.RunUntil([&] { return delegate_->close_reason() != RecordingQuicDelegate::kNone; }));
  // The black hole's attempt gives up 4 s after it started.
  env_.FastForwardBy(base::Seconds(4));
  EXPECT_EQ(context_->factory_for_testing()->active_job_count(), 0u);
  EXPECT_EQ(delegate_->connect_results(), std::vector<int>{0});
  EXPECT_EQ(delegate_->events(), (std::vector<std::string>{"statistics", "close"}));
}

// An address listed twice is tried once: its one attempt is the only one
// to wait for, so its failure ends the connect.
TEST_F(QuicClientTimingTest, AnAddressListedTwiceIsTriedOnceAndItsFailureIsReported) {
  BlackHole hole;
  MakeClient(quic::QuicClientConfig());
  client_->ComplexConnect({Target(hole.port()), " 127.0.0.1 * " + std::to_string(hole.port())});
  env_.RunUntilIdle();
  env_.FastForwardBy(base::Seconds(5));
  EXPECT_EQ(delegate_->connect_results(), std::vector<int>{-2});
  EXPECT_EQ(ErrorCodeAfterClose(), std::to_string(quic::QUIC_NETWORK_IDLE_TIMEOUT));
  EXPECT_EQ(delegate_->statistics()["data_pending_nums"], "1");
}

TEST_F(QuicClientTimingTest, ReleasingOneClientKeepsTheConnectJobAnotherWaitsOn) {
  TestQuicServer server(service_.sso_port(), TestQuicCertificates::Default());
  ASSERT_TRUE(server.Start());
  server.SetDropDatagrams(true);
  MakeClient(quic::QuicClientConfig());
  auto other_delegate = std::make_shared<RecordingQuicDelegate>();
  SarvekLiveAsyncQuicClientImpl* other = context_->CreateAsyncClient(other_delegate, true);
  client_->Connect("127.0.0.1", server.port());
  other->Connect("127.0.0.1", server.port());
  env_.RunUntilIdle();
  ASSERT_EQ(context_->factory_for_testing()->active_job_count(), 1u);  // one job, two requests

  context_->ReleaseAsyncClient(other);
  env_.RunUntilIdle();
  EXPECT_EQ(context_->factory_for_testing()->active_job_count(), 1u);
  // The server wakes up; the retransmitted handshake gets through.
  server.SetDropDatagrams(false);
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_->connect_results().empty(); }));
  EXPECT_TRUE(Connected());
  EXPECT_TRUE(other_delegate->connect_results().empty());  // released: hears nothing
}

TEST_F(QuicClientTimingTest, HandshakeTimeLimits) {
  struct Case {
    const char* name;
    uint32_t silence_seconds;
    uint32_t handshake_seconds;
    int expected_error;
  };
  const Case cases[] = {
      {"silence before the handshake", 4, 10, quic::QUIC_NETWORK_IDLE_TIMEOUT},
      {"handshake limit", 100, 8, quic::QUIC_HANDSHAKE_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestQuicServer silent(service_.sso_port(), TestQuicCertificates::Default());
    ASSERT_TRUE(silent.Start());
    silent.SetDropDatagrams(true);
    quic::QuicClientConfig config;
    config.max_idle_time_before_crypto_handshake_seconds = c.silence_seconds;
    config.max_time_before_crypto_handshake_seconds = c.handshake_seconds;
    delegate_ = std::make_shared<RecordingQuicDelegate>();
    TearDown();
    MakeClient(config);
    client_->Connect("127.0.0.1", silent.port());
    env_.RunUntilIdle();
    const uint32_t limit = std::min(c.silence_seconds, c.handshake_seconds);
    env_.FastForwardBy(base::Seconds(limit) - base::Milliseconds(10));
    EXPECT_TRUE(delegate_->connect_results().empty());
    env_.FastForwardBy(base::Milliseconds(20));
    EXPECT_EQ(delegate_->connect_results(), std::vector<int>{-2});
    EXPECT_EQ(ErrorCodeAfterClose(), std::to_string(c.expected_error));
  }
}

TEST_F(QuicClientTimingTest, AnIdleConnectionClosesAfterItsTimeOut) {
  quic::QuicClientConfig config;
  config.ping_timeout_ms = 0;  // no keep-alive
  config.idle_connection_timeout_seconds = 30;
  MakeClient(config);
  client_->Connect("127.0.0.1", service_.quic_port());
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_->connect_results().empty(); }));
  ASSERT_TRUE(Connected());
  // The server's last handshake packets and acknowledgements travel in real
  // time; one arriving after the clock moved would restart the idle timer.
  ASSERT_TRUE(env_.RunUntil([&] { return client_->IsSettledForTesting(); }));
  env_.FastForwardBy(base::Seconds(29));
  EXPECT_EQ(delegate_->close_reason(), RecordingQuicDelegate::kNone);
  env_.FastForwardBy(base::Seconds(2));
  EXPECT_EQ(delegate_->close_reason(), quic::QUIC_NETWORK_IDLE_TIMEOUT);
  EXPECT_EQ(delegate_->close_source(), 1);
}

}  // namespace
