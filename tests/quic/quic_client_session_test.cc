// A client session driven directly against the QUIC side of the local test
// service (a real socket on 127.0.0.1, the runner turned by hand), with a
// socket whose writes can be made to fail: what a stream's caller sees when
// the connection ends inside its own call.
#include "core/quic/session/quic_client_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/quic/client/quic_client_config.h"
#include "core/quic/quic_error_codes.h"
#include "core/quic/session/quic_crypto_client_config.h"
#include "core/quic/socket/quic_udp_socket.h"
#include "platform/base/bind.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"

namespace {

using nerova::testing::TestQuicCertificates;
using nerova::testing::TestService;

// A real UDP socket whose writes fail with ERR_CONNECTION_REFUSED once told.
class FailingWriteSocket : public quic::QuicUdpSocket {
 public:
  explicit FailingWriteSocket(bool* fail) : fail_(fail) {}
  int Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override {
    if (*fail_) return net::ERR_CONNECTION_REFUSED;
    return QuicUdpSocket::Write(buf, buf_len, std::move(callback));
  }

 private:
  bool* const fail_;
};

class Owner : public quic::QuicClientSession::Owner {
 public:
  void OnSessionClosed(quic::QuicClientSession* closed) override {
    if (session.get() == closed) session.reset();
  }
  std::unique_ptr<quic::QuicClientSession> session;
};

class RecordingStreamDelegate : public quic::QuicClientDataStream::Delegate {
 public:
  void OnDataAvailable() override {}
  void OnClosed(int error, int source) override {
    ++closes;
    close_error = error;
    close_source = source;
  }
  int closes = 0;
  int close_error = 0;
  int close_source = -1;
};

class QuicClientSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.Start()); }

  // A session with its handshake done, and one stream on it.
  void Connect() {
    auto socket = std::make_unique<FailingWriteSocket>(&fail_writes_);
    ASSERT_EQ(socket->Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), service_.quic_port())), net::OK);
    quic::QuicClientSession::Params params;
    params.host = quic::kDefaultQuicServerHostName;
    params.port = service_.quic_port();
    owner_.session = std::make_unique<quic::QuicClientSession>(env_.GetMainThreadTaskRunner(), std::move(socket),
                                                               &owner_, &crypto_, params, nullptr);
    ASSERT_EQ(owner_.session->Initialize(), net::OK);
    owner_.session->StartReading();
    int handshake = 1;
    ASSERT_EQ(owner_.session->CryptoConnect(true, base::BindOnce([](int* out, int rv) { *out = rv; }, &handshake)),
              net::ERR_IO_PENDING);
    ASSERT_TRUE(env_.RunUntil([&] { return handshake != 1; }));
    ASSERT_EQ(handshake, net::OK);
    stream_ = owner_.session->CreateOutgoingDataStream(quic::QuicClientSession::kDefaultPriority);
    ASSERT_NE(stream_, nullptr);
    stream_->SetDelegate(&delegate_);
  }

  base::test::TaskEnvironment env_;
  TestService service_;
  quic::QuicCryptoClientConfig crypto_{quic::kDefaultQuicServerHostName, TestQuicCertificates::Default().ca_pem};
  bool fail_writes_ = false;
  Owner owner_;
  quic::QuicClientDataStream* stream_ = nullptr;
  RecordingStreamDelegate delegate_;
};

// The write error closes the connection, and with it the stream, while the
// stream's own write call still runs: the stream's delegate hears the close
// once, and the write, as any write pending at a close, is dropped.
TEST_F(QuicClientSessionTest, AWriteThatFailsTheConnectionEndsTheStreamInsideTheCall) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  fail_writes_ = true;
  bool callback_ran = false;
  const std::string bytes(100, 'x');
  const int rv = stream_->WriteStreamData(bytes.data(), bytes.size(), false,
                                          base::BindOnce([](bool* ran, int) { *ran = true; }, &callback_ran));
  EXPECT_EQ(rv, net::ERR_IO_PENDING);
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_EQ(delegate_.close_error, quic::QUIC_PACKET_WRITE_ERROR);
  EXPECT_EQ(delegate_.close_source, 1);
  env_.RunUntilIdle();
  EXPECT_FALSE(callback_ran);
  EXPECT_EQ(owner_.session, nullptr);  // the owner heard of the close
}

}  // namespace
