// The test service's SSO connection without a socket (how the QUIC side
// serves a stream in process): bytes fed in any pieces come out as the same
// frames a socket would deliver, answers go to the sink, and a close is
// reported to the sink once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio.hpp>

#include "testing/server/sso_connection.h"

namespace {

using nerova::testing::SsoConnection;

std::string FilledFrame(size_t length, char fill) {
  std::string frame(length, fill);
  frame[0] = static_cast<char>((length >> 24) & 0xff);
  frame[1] = static_cast<char>((length >> 16) & 0xff);
  frame[2] = static_cast<char>((length >> 8) & 0xff);
  frame[3] = static_cast<char>(length & 0xff);
  return frame;
}

// Records frames and echoes each one's length back as the answer; large
// frames have their body read apart after 16 bytes.
class EchoHost : public nerova::testing::SsoConnectionHost {
 public:
  void OnFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) override {
    frames.emplace_back(frame);
    connection->Write("answer " + std::to_string(frame.size()));
  }
  size_t BodyOffset(std::string_view, size_t) override { return 16; }
  void OnFrameWithBody(const std::shared_ptr<SsoConnection>& connection, std::string_view heads, size_t frame_length,
                       std::string body) override {
    frames.push_back(std::string(heads) + body);
    EXPECT_EQ(frames.back().size(), frame_length);
    connection->Write("answer " + std::to_string(frame_length));
  }
  void OnConnectionClosed(const std::shared_ptr<SsoConnection>&) override { ++closed; }

  std::vector<std::string> frames;
  int closed = 0;
};

struct SinkRecord {
  std::vector<std::string> written;
  int closed = 0;
};

std::shared_ptr<SsoConnection> MakeConnection(asio::io_context& io, EchoHost* host, SinkRecord* record) {
  SsoConnection::Sink sink;
  sink.write = [record](std::string bytes) { record->written.push_back(std::move(bytes)); };
  sink.closed = [record] { ++record->closed; };
  sink.peer_ipv4 = 0x7f000001;
  sink.peer_port = 4433;
  auto connection = std::make_shared<SsoConnection>(io.get_executor(), 7, host, std::move(sink));
  connection->Start();
  return connection;
}

TEST(SsoConnectionSinkTest, FramesFedInAnyPiecesArriveWholeAndAnswersGoToTheSink) {
  asio::io_context io;
  EchoHost host;
  SinkRecord record;
  auto connection = MakeConnection(io, &host, &record);
  EXPECT_EQ(connection->peer_ipv4(), 0x7f000001u);
  EXPECT_EQ(connection->peer_port(), 4433);

  const std::string small = FilledFrame(40, 'a');
  const std::string large = FilledFrame(200 * 1024, 'b');  // body read apart
  const std::string input = small + large + small;
  // Byte by byte through the first frames, then the rest in uneven pieces.
  size_t at = 0;
  for (; at < 100; ++at) connection->Feed(input.data() + at, 1);
  while (at < input.size()) {
    const size_t n = std::min<size_t>(7777, input.size() - at);
    connection->Feed(input.data() + at, n);
    at += n;
  }
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0], small);
  EXPECT_EQ(host.frames[1], large);
  EXPECT_EQ(host.frames[2], small);
  EXPECT_EQ(record.written,
            (std::vector<std::string>{"answer 40", "answer " + std::to_string(large.size()), "answer 40"}));

  // Two frames in one piece: both answered.
  record.written.clear();
  const std::string both = small + small;
  connection->Feed(both.data(), both.size());
  EXPECT_EQ(record.written.size(), 2u);
  EXPECT_EQ(record.closed, 0);
}

TEST(SsoConnectionSinkTest, ACloseIsReportedOnceAndLaterBytesAreIgnored) {
  asio::io_context io;
  EchoHost host;
  SinkRecord record;
  auto connection = MakeConnection(io, &host, &record);
  // A length beyond what the service reads: the stream is lost.
  const std::string bad = FilledFrame(8, 'x').replace(0, 4, std::string("\x7f\xff\xff\xff", 4));
  connection->Feed(bad.data(), bad.size());
  EXPECT_FALSE(connection->open());
  EXPECT_EQ(record.closed, 1);
  EXPECT_EQ(host.closed, 1);

  const std::string frame = FilledFrame(40, 'a');
  connection->Feed(frame.data(), frame.size());
  connection->Write("late");
  connection->Close(true);
  EXPECT_TRUE(host.frames.empty());
  EXPECT_TRUE(record.written.empty());
  EXPECT_EQ(record.closed, 1);
}

TEST(SsoConnectionSinkTest, CloseWhenWrittenHandsOverWhatWasQueuedFirst) {
  asio::io_context io;
  EchoHost host;
  SinkRecord record;
  auto connection = MakeConnection(io, &host, &record);
  connection->Write("last words");
  connection->CloseWhenWritten();
  EXPECT_EQ(record.written, std::vector<std::string>{"last words"});
  EXPECT_EQ(record.closed, 1);
  EXPECT_FALSE(connection->open());
}

}  // namespace
