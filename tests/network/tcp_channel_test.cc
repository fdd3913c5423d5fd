/*
 * Drives TcpChannel over real loopback sockets while a fake clock controls its time-outs, then
 * checks how ChannelFactory numbers channels. A fixture owns the task environment and a listener:
 * a test connects a channel to it, accepts the other end as a LoopbackPeer, and pumps tasks until
 * the connect callback stores its result. Long channels finish connecting after a ping and its
 * reply unless the ping is skipped, so those tests must answer the 26 ping bytes first. After the
 * connect, bytes, write counts and errors reach a recording delegate, which the tests compare with
 * what the peer sent or received.
 */
#include "core/network/channel/tcp_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/network/channel/channel_delegate.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/proxy/proxy_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_address.h"
#include "platform/net/string_io_buffer.h"
#include "testing/server/test_service.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/task_environment.h"
#include "tests/network/loopback_peer.h"

namespace {

using nerova::testing::BigEndian32;
using nerova::testing::LoopbackListener;
using nerova::testing::LoopbackPeer;

// A light packet as the server sends it: u32 total length, u32 version,
// u32 sequence, u8-length command and extra text (each length counting its
// own byte), u32 client IPv4 address.
std::string LightPacket(const std::string& command, uint32_t client_ip = 0x7F000001,
                        std::optional<uint32_t> length_field = std::nullopt) {
  // For "OS.Hello" the body is 4 + 4 + 9 + 1 + 4 = 22 bytes; with the length field the packet is
  // 26, the count the ping tests wait for.
  std::string body = BigEndian32(20210125) + BigEndian32(77);
  body += static_cast<char>(command.size() + 1) + command;
  // Empty extra text still takes one byte, because its length counts itself.
  body += static_cast<char>(1);
  body += BigEndian32(client_ip);
  // An override changes only the number in the header; the body stays whole. That lets a test
  // announce 20 bytes and still send 26.
  return BigEndian32(length_field.value_or(static_cast<uint32_t>(body.size() + 4))) + body;
}

// Records what a channel tells its owner and hands out queued bytes to write.
class RecordingChannelDelegate : public ChannelDelegate {
 public:
  // Null means there is nothing to send, and |size| is then left untouched. Otherwise one queued
  // string is handed over per call, so the channel has to ask again for the next.
  scoped_refptr<net::IOBuffer> OnCanWrite(int* size) override {
    if (to_write.empty()) return nullptr;
    // The string is moved into the buffer, which then owns the bytes; the emptied entry can be
    // popped while the write is still going on.
    auto buffer = base::MakeRefCounted<net::StringIOBuffer>(std::move(to_write.front()));
    to_write.pop_front();
    *size = buffer->size();
    return buffer;
  }
  // Sums the reported counts, so a chunk written in several parts still adds up to its full size.
  void OnWriteComplete(int bytes) override { written += bytes; }
  void OnRead(const char* bytes, size_t length) override {
    read.append(bytes, length);
    // Runs last, after the bytes are stored, because the hook may pause the channel or even
    // destroy it.
    if (on_read) on_read();
  }
  void OnChannelError(int32_t code, const std::string& message) override { errors.emplace_back(code, message); }

  std::deque<std::string> to_write;
  int64_t written = 0;
  std::string read;
  std::vector<std::pair<int32_t, std::string>> errors;
  // Optional hook run inside OnRead, for tests that act on the channel in the middle of its own
  // callback.
  std::function<void()> on_read;
};

// The arguments of one connect callback, kept so that a test can check them after the callback has
// returned.
struct ConnectResult {
  uint32_t channel_id;
  bool is_quic;
  int32_t code;
  std::string message;
};

// Shared setup for the channel tests. The steady clock is process-wide, so the constructor points
// it at the environment's mock clock and the destructor takes it back.
class TcpChannelTest : public testing::Test {
 protected:
  TcpChannelTest() {
    SetSteadyClockForTesting(env_.GetMockTickClock());
    // Error lines are rate-limited per site; these tests look for them.
    LogRateLimiter::ResetAllForTesting();
  }
  // This body runs before the members are destroyed, so the global clock pointer is cleared while
  // env_ still exists.
  ~TcpChannelTest() override { SetSteadyClockForTesting(nullptr); }

  // Starts a connect to the loopback address and stores the outcome in result_. A test that
  // connects a second time must reset result_ first, or the check at the end fails on the old
  // value.
  void Connect(Channel& channel, uint16_t port) {
    channel.Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), port),
                    base::BindOnce(
                        [](std::optional<ConnectResult>* out, int* runs, uint32_t id, bool quic, int32_t code,
                           const std::string& message) {
                          // Counted apart from the stored result, since a second callback would
                          // simply overwrite the first and go unnoticed.
                          ++*runs;
                          *out = ConnectResult{id, quic, code, message};
                        },
                        &result_, &result_runs_));
    // Never from within Connect, even when the socket connects at once.
    EXPECT_FALSE(result_.has_value());
  }

  std::unique_ptr<LoopbackPeer> Accept() {
    std::unique_ptr<LoopbackPeer> peer = nerova::testing::AcceptConnection(env_, listener_);
    // ASSERT macros need a void function, so this only records the failure and a null peer still
    // goes back to the caller.
    EXPECT_NE(peer, nullptr);
    return peer;
  }

  // Pumps tasks until the connect callback has run; false means it did not come.
  bool WaitForResult() {
    return env_.RunUntil([&] { return result_.has_value(); });
  }

  // The count is against the total the peer has received since it was accepted, not against new
  // bytes alone.
  bool ReceiveAtLeast(LoopbackPeer& peer, size_t count) {
    return nerova::testing::ReceiveAtLeast(env_, peer, count);
  }

  // Connects a long-connection channel and answers its ping.
  void ConnectWithPing(TcpChannel& channel, LoopbackPeer** peer_out) {
    // A failed ASSERT in here leaves only this helper, not the calling test, and |peer_out| then
    // keeps the null it was given.
    Connect(channel, listener_.port());
    // The fixture keeps ownership, so the raw pointer handed out stays valid through the test
    // body.
    peer_ = Accept();
    // The reply goes out only once the whole ping has come, as from a server that answers what it
    // read.
    ASSERT_TRUE(ReceiveAtLeast(*peer_, 26));
    ASSERT_TRUE(peer_->Send(LightPacket("OS.Hello")));
    ASSERT_TRUE(WaitForResult());
    *peer_out = peer_.get();
  }

  // Declared first, so it is built before the listener and the peer and destroyed after them.
  base::test::TaskEnvironment env_;
  LoopbackListener listener_;
  std::unique_ptr<LoopbackPeer> peer_;
  std::optional<ConnectResult> result_;
  int result_runs_ = 0;
};

TEST_F(TcpChannelTest, ShortChannelConnectsAtOnceWithoutPing) {
  TcpChannel channel(7, /*is_long_connection=*/false);
  Connect(channel, listener_.port());
  // No fake time passes: an immediate connect ends at once, not at the
  // connect time-out.
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(result_->channel_id, 7u);
  EXPECT_FALSE(result_->is_quic);
  EXPECT_EQ(result_->code, 0);
  EXPECT_EQ(result_->message, "");
  EXPECT_TRUE(channel.IsConnected());
  EXPECT_EQ(channel.GetPort(), listener_.port());
  EXPECT_EQ(channel.GetServerAddress(), net::IPAddress::IPv4Localhost());

  std::unique_ptr<LoopbackPeer> peer = Accept();
  // Eleven seconds is past the ten-second connect limit, so a timer left running would fire here
  // and raise result_runs_ to 2.
  env_.FastForwardBy(base::Seconds(11));
  peer->Pull();
  EXPECT_EQ(peer->received(), "");  // no ping
  EXPECT_EQ(result_runs_, 1);       // the connect timer was stopped
}

// A socket that reports its connect done at once, as some kits do for a
// local peer, and records the options it was given.
class ImmediateConnectSocket : public net::TCPClientSocket {
 public:
  // |sizes| belongs to the test; the socket only appends to it.
  ImmediateConnectSocket(const net::AddressList& addresses, std::vector<int32_t>* sizes)
      : net::TCPClientSocket(addresses), sizes_(sizes) {}
  // Returns OK without calling the base class, so no real connection is opened and the callback is
  // dropped unrun. The channel has to finish from the return value alone.
  int Connect(net::CompletionOnceCallback) override { return net::OK; }
  // The size is noted before the call is passed on, so it is recorded whatever the base class
  // returns.
  int SetSendBufferSize(int32_t size) override {
    sizes_->push_back(size);
    return net::TCPClientSocket::SetSendBufferSize(size);
  }
  int SetReceiveBufferSize(int32_t size) override {
    sizes_->push_back(size);
    return net::TCPClientSocket::SetReceiveBufferSize(size);
  }

 private:
  std::vector<int32_t>* sizes_;
};

TEST_F(TcpChannelTest, ImmediateConnectCompletesAtOnceWithOptionsSet) {
  TcpChannel channel(8, /*is_long_connection=*/false);
  std::vector<int32_t> sizes;
  channel.SetSocketFactoryForTesting(base::BindRepeating(
      [](std::vector<int32_t>* out, const net::AddressList& addresses) -> std::unique_ptr<net::TCPClientSocket> {
        return std::make_unique<ImmediateConnectSocket>(addresses, out);
      },
      &sizes));
  Connect(channel, listener_.port());
  // No real network event is awaited here, so running the tasks already posted is enough to
  // deliver the result.
  env_.RunUntilIdle();
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(result_->code, 0);
  EXPECT_EQ(result_->message, "");
  // Comparing the whole vector pins the values, the order (send buffer 48 KiB, then receive buffer
  // 64 KiB) and that each is set once.
  EXPECT_EQ(sizes, (std::vector<int32_t>{49152, 65536}));
  env_.FastForwardBy(base::Seconds(11));
  EXPECT_EQ(result_runs_, 1);  // no late 9510
}

TEST_F(TcpChannelTest, LongChannelWithSkipPingReportsOk) {
  TcpChannel channel(3, /*is_long_connection=*/true);
  channel.SetSkipPing(true);
  Connect(channel, listener_.port());
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(result_->code, 0);
  // Skipping the ping gives the message "OK", while a short channel or an answered ping gives an
  // empty one; the code is 0 in these cases.
  EXPECT_EQ(result_->message, "OK");
  std::unique_ptr<LoopbackPeer> peer = Accept();
  env_.RunUntilIdle();
  peer->Pull();
  EXPECT_EQ(peer->received(), "");
}

TEST_F(TcpChannelTest, PingReplySplitOverTwoReads) {
  TcpChannel channel(5, /*is_long_connection=*/true);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  Connect(channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(ReceiveAtLeast(*peer, 26));

  // The ping: a 26-byte light packet "OS.Hello" with empty extra text and a
  // zero client address.
  const std::string& ping = peer->received();
  ASSERT_EQ(ping.size(), 26u);
  // Bytes 0 to 7 are the length and the version. Bytes 8 to 11 hold the sequence, which the test
  // leaves open.
  EXPECT_EQ(ping.substr(0, 8), BigEndian32(26) + BigEndian32(20210125));
  // From byte 12: nine bytes of command, one of empty extra text and four of address, 14 in all,
  // ending at byte 26. The explicit size 10 covers the two length bytes and the eight letters.
  EXPECT_EQ(ping.substr(12), std::string("\x09OS.Hello\x01", 10) + std::string(4, '\0'));

  // The only fake time that passes before the reply, so number 1011 must read exactly 30 below.
  env_.AdvanceClock(base::Milliseconds(30));
  const std::string reply = LightPacket("OS.Hello", 0x0A000102);
  // The channel's own end of the connection; its unread count shows when the channel has taken
  // bytes out of the socket.
  const int client_fd = peer->FindClientDescriptor();
  ASSERT_GE(client_fd, 0);
  // Two bytes are only half of the length field, so the channel cannot yet know how long the reply
  // is.
  ASSERT_TRUE(peer->Send(reply.substr(0, 2)));
  // The bytes must be seen to arrive first. Without this, the wait for zero unread bytes could
  // succeed before they had come at all.
  ASSERT_TRUE(LoopbackPeer::WaitForUnread(client_fd, 2));
  // The client takes the two bytes in one read and waits for more.
  ASSERT_TRUE(env_.RunUntil([&] { return LoopbackPeer::UnreadBytes(client_fd) == 0; }));
  EXPECT_FALSE(result_.has_value());

  ASSERT_TRUE(peer->Send(reply.substr(2)));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(result_->channel_id, 5u);
  EXPECT_EQ(result_->code, 0);
  EXPECT_EQ(result_->message, "");
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(1011), 30u);

  // Reading goes on after the ping.
  ASSERT_TRUE(peer->Send("pushed bytes"));
  ASSERT_TRUE(env_.RunUntil([&] { return delegate.read == "pushed bytes"; }));
}

TEST_F(TcpChannelTest, BadPingRepliesFailWith9502) {
  struct Case {
    std::string reply;
    std::string message;
  };
  // "OS.Hellx" has the right length, so only the name can fail it, and "os.hello" shows that case
  // matters. In the last case 10 = 4 + 6 agrees with the bytes sent, but version and sequence
  // alone need 8 after the length field.
  const Case cases[] = {
      {LightPacket("OS.Hellx"), "decode ping response packet failed"},
      {LightPacket("os.hello"), "decode ping response packet failed"},
      // Length field smaller than the bytes that came.
      {LightPacket("OS.Hello", 0, 20), "invalid ping response packet size"},
      // A length no ping reply can have is refused without waiting for it.
      {LightPacket("OS.Hello", 0, 0x7FFFFFFF), "invalid ping response packet size"},
      // Consistent length, but the light head does not fit in it.
      {BigEndian32(10) + std::string(6, '\x01'), "decode ping response packet failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Connect expects no stored result, so the previous case's result has to go.
    result_.reset();
    TcpChannel channel(1, /*is_long_connection=*/true);
    Connect(channel, listener_.port());
    std::unique_ptr<LoopbackPeer> peer = Accept();
    ASSERT_TRUE(ReceiveAtLeast(*peer, 26));
    ASSERT_TRUE(peer->Send(c.reply));
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(result_->code, 9502);
    EXPECT_EQ(result_->message, c.message);
    channel.Close();
    // Checked after Close on purpose: the mark must outlive the connection, so an owner can still
    // ask for it.
    EXPECT_TRUE(channel.HandshakeBroken());
  }
}

TEST_F(TcpChannelTest, SilentServerTimesOutAfterTenSeconds) {
  TcpChannel channel(9, /*is_long_connection=*/true);
  Connect(channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  // With the ping already received, the time-out below hits a connected channel that is waiting
  // for its reply, not one still dialling.
  ASSERT_TRUE(ReceiveAtLeast(*peer, 26));
  // 9999 ms without a result and then one more with it pin the limit at exactly 10000 ms.
  env_.FastForwardBy(base::Milliseconds(9999));
  EXPECT_FALSE(result_.has_value());
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(result_->code, 9510);
  EXPECT_EQ(result_->message, "socket connect timeout");
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(1011), 10000u);
  // A server that only stalls broke no handshake.
  EXPECT_FALSE(channel.HandshakeBroken());
  // A reply after the time-out changes nothing.
  ASSERT_TRUE(peer->Send(LightPacket("OS.Hello")));
  // Gives the late reply a chance to be handled; the run count then shows that the callback was
  // not called again.
  env_.RunUntilIdle();
  EXPECT_EQ(result_runs_, 1);
  EXPECT_EQ(result_->code, 9510);
}

// The ping as the test service's own codec reads and answers it.
TEST_F(TcpChannelTest, PingAgainstTestService) {
  nerova::testing::TestService service;
  ASSERT_TRUE(service.Start());
  TcpChannel channel(21, /*is_long_connection=*/true);
  Connect(channel, service.sso_port());
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(result_->code, 0);
  EXPECT_EQ(result_->message, "");
  EXPECT_EQ(service.pings_seen(), 1u);

  service.SetDropPingReply(true);
  result_.reset();
  TcpChannel silent(22, /*is_long_connection=*/true);
  Connect(silent, service.sso_port());
  // The service's count runs on from the first channel, so 2 means the second ping has arrived.
  // Only then does the clock move, so the time-out is due to the missing reply.
  ASSERT_TRUE(env_.RunUntil([&] { return service.pings_seen() == 2; }));
  env_.FastForwardBy(base::Seconds(10));
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(result_->code, 9510);
}

TEST_F(TcpChannelTest, ConnectErrorIsMapped) {
  TcpChannel channel(2, /*is_long_connection=*/false);
  // Nothing listens on this port, so the system refuses the connection and no ping is sent. That
  // is why the handshake does not count as broken.
  Connect(channel, nerova::testing::UnusedLoopbackPort());
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(result_->code, 9511);
  EXPECT_EQ(result_->message, "ERR_CONNECTION_REFUSED");
  EXPECT_FALSE(channel.IsConnected());
  EXPECT_FALSE(channel.HandshakeBroken());
}

TEST_F(TcpChannelTest, PeerCloseReachesDelegateAsMappedError) {
  nerova::testing::DataReportRecorder reports;
  TcpChannel channel(11, /*is_long_connection=*/true);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  LoopbackPeer* peer = nullptr;
  ConnectWithPing(channel, &peer);
  ASSERT_EQ(result_->code, 0);

  // The last bytes and the close arrive together: both are seen.
  ASSERT_TRUE(peer->Send("last words"));
  // Ends only the peer's sending side: the channel first reads the remaining bytes and then the
  // end of the stream.
  peer->ShutdownWrite();
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate.errors.empty(); }));
  EXPECT_EQ(delegate.read, "last words");
  ASSERT_EQ(delegate.errors.size(), 1u);
  // A plain close gets the same code and text as a refusing proxy further down, so the two cannot
  // be told apart by the error alone.
  EXPECT_EQ(delegate.errors[0].first, 9508);
  EXPECT_EQ(delegate.errors[0].second, "ERR_SOCKS_CONNECTION_FAILED");
  const std::string line =
      "Error occurred when reading or writing network data|channel id:11|error code:9508|error "
      "msg:ERR_SOCKS_CONNECTION_FAILED";
  bool reported = false;
  // Other events may be recorded too, so the whole list is searched for one that matches in both
  // level and text.
  for (const auto& event : reports.log_events()) reported |= event.level == 6 && event.text == line;
  EXPECT_TRUE(reported);
}

TEST_F(TcpChannelTest, PausedChannelLeavesBytesInTheSocketUntilResumed) {
  TcpChannel channel(13, /*is_long_connection=*/false);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  Connect(channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(WaitForResult());
  const int client_fd = peer->FindClientDescriptor();
  ASSERT_GE(client_fd, 0);

  // Pauses from inside the read callback, so the channel must look at the pause before it starts
  // its next read.
  delegate.on_read = [&] { channel.PauseReading(); };
  ASSERT_TRUE(peer->Send("first"));
  ASSERT_TRUE(env_.RunUntil([&] { return delegate.read == "first"; }));
  ASSERT_TRUE(peer->Send("second"));
  // "second" is six bytes. Waiting until they are in the socket makes the next check mean that the
  // channel left them there, not that they were late.
  ASSERT_TRUE(LoopbackPeer::WaitForUnread(client_fd, 6));
  env_.RunUntilIdle();
  EXPECT_EQ(delegate.read, "first");
  // Six bytes still unread proves the channel did not take them into a buffer of its own, so a
  // paused channel holds the sender back through the socket.
  EXPECT_EQ(LoopbackPeer::UnreadBytes(client_fd), 6);

  // Without the hook, the read that follows the resume does not pause the channel again.
  delegate.on_read = nullptr;
  channel.ResumeReading();
  EXPECT_EQ(delegate.read, "first");  // never from within the call
  ASSERT_TRUE(env_.RunUntil([&] { return delegate.read == "firstsecond"; }));
}

TEST_F(TcpChannelTest, ResetReachesDelegate) {
  TcpChannel channel(12, /*is_long_connection=*/false);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  Connect(channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(WaitForResult());
  // An abort instead of an orderly close: the delegate gets 9517 here, where the end of the stream
  // gives 9508.
  peer->Reset();
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate.errors.empty(); }));
  EXPECT_EQ(delegate.errors[0], std::make_pair(9517, std::string("ERR_CONNECTION_RESET")));
}

TEST_F(TcpChannelTest, LargeWritesGoThroughWholeAndInOrder) {
  TcpChannel channel(13, /*is_long_connection=*/false);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  Connect(channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(WaitForResult());

  // Far more than the socket buffers hold: the writes stop part-way and go
  // on from where they stopped.
  std::string expected;
  // 4 MiB, one byte and 3 MiB make 7340033 bytes. The tiny chunk in the middle shows whether the
  // channel moves on correctly between buffers of very different size.
  for (size_t size : {size_t{4} << 20, size_t{1}, size_t{3} << 20}) {
    std::string chunk(size, '\0');
    // The pattern repeats every 251 bytes, which does not line up with power-of-two blocks, so a
    // lost or repeated block shows. Each chunk starts at an offset taken from the bytes before it:
    // the one-byte chunk is 4194304 % 251 = 94.
    for (size_t i = 0; i < size; ++i) chunk[i] = static_cast<char>((i * 131 + expected.size()) % 251);
    // Must come before the move below, which leaves |chunk| without its bytes.
    expected += chunk;
    delegate.to_write.push_back(std::move(chunk));
  }
  // One call is enough for the three chunks: the channel itself asks the delegate for more after
  // finishing one.
  channel.TryWrite();
  channel.TryWrite();  // a second call while a write is pending changes nothing
  ASSERT_TRUE(ReceiveAtLeast(*peer, expected.size()));
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
  EXPECT_TRUE(peer->received() == expected);
  EXPECT_EQ(delegate.written, static_cast<int64_t>(expected.size()));
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(TcpChannelTest, OwnerMayDestroyChannelFromOnRead) {
  auto channel = std::make_shared<TcpChannel>(14, /*is_long_connection=*/false);
  RecordingChannelDelegate delegate;
  channel->SetDelegate(&delegate);
  // This is the only owner, so the reset destroys the channel while its own OnRead call is still
  // on the stack. The channel must not touch its members after that call returns.
  delegate.on_read = [&] { channel.reset(); };
  Connect(*channel, listener_.port());
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_TRUE(WaitForResult());
  ASSERT_TRUE(peer->Send("x"));
  ASSERT_TRUE(env_.RunUntil([&] { return channel == nullptr; }));
  // Bytes for a channel that is gone: no read left over from it may run and reach the delegate.
  ASSERT_TRUE(peer->Send("more"));
  env_.RunUntilIdle();
  EXPECT_EQ(delegate.read, "x");
}

TEST_F(TcpChannelTest, CloseStopsEverything) {
  TcpChannel channel(15, /*is_long_connection=*/true);
  RecordingChannelDelegate delegate;
  channel.SetDelegate(&delegate);
  LoopbackPeer* peer = nullptr;
  ConnectWithPing(channel, &peer);
  channel.Close();
  EXPECT_FALSE(channel.IsConnected());
  // Queued after Close, so TryWrite would have something to send if the channel still asked for
  // it.
  delegate.to_write.push_back("never sent");
  channel.TryWrite();
  ASSERT_TRUE(env_.RunUntil([&] { return !peer->Pull(); }));  // the server sees the close
  EXPECT_EQ(peer->received().size(), 26u);                    // the ping alone
  // A close by the owner is not reported back as an error, unlike one made by the peer.
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(TcpChannelTest, ProxySettingConnectsThroughTheProxy) {
  // The listener plays an HTTP proxy; the server behind it is never dialled.
  im::ProxyInfo proxy;
  proxy.proxy_type = 1;
  proxy.proxy_host = "127.0.0.1";
  proxy.proxy_port = listener_.port();
  ProxyConfig::GetInstance()->SetProxyInfo(proxy);
  // If the channel dialled the server directly, it would be refused here and nothing would reach
  // the listener.
  const uint16_t server_port = nerova::testing::UnusedLoopbackPort();
  TcpChannel channel(16, /*is_long_connection=*/false);
  Connect(channel, server_port);
  std::unique_ptr<LoopbackPeer> peer = Accept();
  ASSERT_NE(peer, nullptr);
  const std::string request = "CONNECT 127.0.0.1:" + std::to_string(server_port) +
                              " HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(ReceiveAtLeast(*peer, request.size()));
  // An exact match also shows that nothing follows the request before the proxy has answered.
  EXPECT_EQ(peer->received(), request);
  ASSERT_TRUE(peer->Send("HTTP/1.1 200 Connection established\r\n\r\n"));
  ASSERT_TRUE(WaitForResult());
  // The proxy setting is process-wide, so it is put back to the default for the tests that come
  // later.
  ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
  EXPECT_EQ(result_->code, 0);
  EXPECT_TRUE(channel.IsConnected());

  // A proxy that refuses ends the connect with the proxy error's code.
  ProxyConfig::GetInstance()->SetProxyInfo(proxy);
  // Clears the successful result, which would otherwise fail the check in Connect and end the wait
  // below at once.
  result_.reset();
  TcpChannel refused(17, /*is_long_connection=*/false);
  Connect(refused, server_port);
  std::unique_ptr<LoopbackPeer> second = Accept();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(ReceiveAtLeast(*second, request.size()));
  ASSERT_TRUE(second->Send("HTTP/1.1 403 Forbidden\r\n\r\n"));
  ASSERT_TRUE(WaitForResult());
  ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
  EXPECT_EQ(result_->code, 9508);
  EXPECT_EQ(result_->message, "ERR_SOCKS_CONNECTION_FAILED");
}

// A stand-in for the QUIC channel, to see the factory's numbering.
class FakeQuicChannel : public Channel {
 public:
  // Only the id matters here; the other methods do nothing or return empty values, so this channel
  // cannot be used for traffic.
  explicit FakeQuicChannel(uint32_t id) : id_(id) {}
  void SetDelegate(ChannelDelegate*) override {}
  void Connect(const net::IPEndPoint&, ConnectCallback) override {}
  bool IsConnected() const override { return false; }
  void Close() override {}
  void TryWrite() override {}
  uint32_t GetChannelID() const override { return id_; }
  net::IPAddress GetServerAddress() const override { return {}; }
  uint16_t GetPort() const override { return 0; }
  void SetSkipPing(bool) override {}

 private:
  uint32_t id_;
};

TEST(ChannelFactoryTest, NumbersEveryKindFromOne) {
  ChannelFactory factory;
  // The first argument asks for QUIC and the second for a long connection, as the checks at the
  // end show.
  ChannelPtr first = factory.CreateChannel(false, true);
  // Without a QUIC creator a QUIC request gets a TCP channel.
  ChannelPtr second = factory.CreateChannel(true, true);
  Channel* made_quic = nullptr;
  // Installed only after the second channel is made, so the same QUIC request is seen both without
  // a creator and with one.
  factory.SetQuicChannelCreator(base::BindRepeating(
      [](Channel** made, uint32_t id) -> ChannelPtr {
        // The creator gets its number from the factory, so both kinds draw on one sequence. The
        // raw pointer is kept only to prove that the factory returned this very object.
        auto channel = std::make_shared<FakeQuicChannel>(id);
        *made = channel.get();
        return channel;
      },
      &made_quic));
  ChannelPtr third = factory.CreateChannel(true, true);
  ChannelPtr fourth = factory.CreateChannel(false, false);
  EXPECT_EQ(first->GetChannelID(), 1u);
  EXPECT_EQ(second->GetChannelID(), 2u);
  EXPECT_EQ(third->GetChannelID(), 3u);
  EXPECT_EQ(fourth->GetChannelID(), 4u);
  // These casts hold because the first, second and fourth are TCP channels; the third is the fake
  // and must not be cast this way.
  EXPECT_TRUE(static_cast<TcpChannel*>(first.get())->is_long_connection());
  EXPECT_TRUE(static_cast<TcpChannel*>(second.get())->is_long_connection());
  EXPECT_EQ(third.get(), made_quic);
  EXPECT_FALSE(static_cast<TcpChannel*>(fourth.get())->is_long_connection());

  // Other code in the process may already have used the shared factory, so only the step between
  // two numbers is checked. Both channels are temporaries, which shows that a number is not reused
  // once its channel is gone.
  uint32_t shared = ChannelFactory::GetInstance()->CreateChannel(false, false)->GetChannelID();
  EXPECT_EQ(ChannelFactory::GetInstance()->CreateChannel(false, true)->GetChannelID(), shared + 1);
}

}  // namespace
