// What the QUIC channel makes of the receive reports of its client: a
// receive of zero bytes (the peer closed the stream) is reported as over
// TCP, error -120 with its text, not as a closed connection (-100).
#include "core/quic/channel/quic_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/network/channel/channel_delegate.h"
#include "core/quic/client/quic_client_config.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/task_environment.h"

class QuicChannelTestPeer {
 public:
  static void Receive(QuicChannel* channel, int length, std::string bytes) {
    channel->OnDataAvailableTask(length, std::move(bytes));
  }
};

namespace {

class ErrorRecorder : public ChannelDelegate {
 public:
  scoped_refptr<net::IOBuffer> OnCanWrite(int*) override { return nullptr; }
  void OnWriteComplete(int) override {}
  void OnRead(const char* bytes, size_t length) override { read.append(bytes, length); }
  void OnChannelError(int32_t code, const std::string& message) override { errors.emplace_back(code, message); }

  std::string read;
  std::vector<std::pair<int32_t, std::string>> errors;
};

TEST(QuicChannelReceiveTest, AZeroLengthReceiveIsThePeersCloseAsOverTcp) {
  base::test::TaskEnvironment env;
  // The channel makes the process-wide client context, which keeps the
  // first configuration: the one the other QUIC tests of this binary give.
  quic::QuicClientConfig base;
  base.trusted_ca_pem = nerova::testing::TestQuicCertificates::Default().ca_pem;
  QuicChannel::SetClientConfigBase(base);
  nerova::testing::DataReportRecorder reports;
  std::shared_ptr<QuicChannel> channel = QuicChannel::Create(21);
  ErrorRecorder delegate;
  channel->SetDelegate(&delegate);
  QuicChannelTestPeer::Receive(channel.get(), 4, "data");
  QuicChannelTestPeer::Receive(channel.get(), 0, "");
  EXPECT_EQ(delegate.read, "data");
  ASSERT_EQ(delegate.errors.size(), 1u);
  // The code and text a TCP channel reports for its peer's close.
  EXPECT_EQ(delegate.errors[0], std::make_pair(int32_t{9508}, std::string("ERR_SOCKS_CONNECTION_FAILED")));
  const std::string line =
      "Error occurred when reading or writing network data|channel id:21|error code:9508|error "
      "msg:ERR_SOCKS_CONNECTION_FAILED";
  bool reported = false;
  for (const auto& event : reports.log_events()) reported |= event.text == line;
  EXPECT_TRUE(reported);
}

}  // namespace
