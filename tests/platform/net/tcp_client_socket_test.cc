/*
 * Runs the TCP client socket against real loopback connections, with both ends served by one event
 * loop on the test's thread. A call either returns its result at once, in which case its callback
 * must not run, or returns ERR_IO_PENDING and delivers the result through the callback while the
 * loop runs. GetResult() hides that difference where a test does not care which happened. Because
 * nothing moves unless the loop runs, tests can hold a call pending, disconnect or destroy the
 * socket, and then run the loop to see that no callback arrives.
 */
#include "platform/net/tcp_client_socket.h"

#include <memory>
#include <string>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/net/drainable_io_buffer.h"
#include "platform/net/io_buffer_with_size.h"
#include "platform/net/net_errors.h"
#include "platform/net/string_io_buffer.h"
#include "testing/support/task_environment.h"
#include "testing/support/test_completion_callback.h"

namespace net {
namespace {

// The far end of the connection: an Asio acceptor and socket on the test's
// own loop, so both ends make progress inside TaskEnvironment::RunUntil. The
// handlers share |state_|, so they stay harmless when they run (aborted)
// after the peer is gone.
class LoopbackPeer {
 public:
  // Binds to port 0, so the kernel picks a free port that endpoint() reads back. Each step runs
  // only if the one before it succeeded, and a failure, such as a host without ::1, shows up in
  // ok(). A single accept is started, so a peer serves one connection.
  explicit LoopbackPeer(const IPAddress& address = IPAddress::IPv4Localhost())
      : acceptor_(base::ThreadTaskRunnerHandle::Get()->io_context()),
        socket_(base::ThreadTaskRunnerHandle::Get()->io_context()) {
    std::error_code ec;
    asio::ip::tcp::endpoint endpoint = IPEndPoint(address, 0).ToTcpEndpoint();
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    ok_ = !ec;
    if (ok_) {
      acceptor_.async_accept(socket_, [state = state_](const std::error_code& error) { state->accepted = !error; });
    }
  }

  bool ok() const { return ok_; }
  // Asks the acceptor for its address, so it has to be called before StopListening(); ClosedPort()
  // keeps to that order.
  IPEndPoint endpoint() const { return IPEndPoint::FromTcpEndpoint(acceptor_.local_endpoint()); }
  bool accepted() const { return state_->accepted; }
  asio::ip::tcp::socket& socket() { return socket_; }

  void Send(std::string data) {
    // async_write() does not copy the bytes. The handler holds the string so that it lives until
    // the write has ended, whether or not it succeeded.
    auto owned = std::make_shared<std::string>(std::move(data));
    asio::async_write(socket_, asio::buffer(*owned), [owned](const std::error_code&, std::size_t) {});
  }
  // Collects |count| bytes into received().
  void Receive(std::size_t count) {
    // The string gets its full size first because async_read() fills existing bytes and does not
    // grow the buffer. Calling this again before the read has ended would pull the memory from
    // under it.
    state_->received.assign(count, '\0');
    state_->receive_done = false;
    asio::async_read(socket_, asio::buffer(state_->received),
                     [state = state_](const std::error_code& error, std::size_t) { state->receive_done = !error; });
  }
  // Becomes true only after all the bytes asked for have arrived; a connection that ends early
  // leaves it false.
  bool receive_done() const { return state_->receive_done; }
  const std::string& received() const { return state_->received; }
  // Closes the connection; with |reset| the peer sends RST instead of FIN.
  void Close(bool reset = false) {
    std::error_code ec;
    // A linger time of zero makes close() drop the connection with a reset, so the option has to
    // be set before closing.
    if (reset) socket_.set_option(asio::socket_base::linger(true, 0), ec);
    socket_.close(ec);
  }
  // Closes the listener only; a connection already accepted stays open.
  void StopListening() {
    std::error_code ec;
    acceptor_.close(ec);
  }

 private:
  struct State {
    bool accepted = false;
    std::string received;
    bool receive_done = false;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket socket_;
  bool ok_ = false;
};

// A port on 127.0.0.1 with nothing listening: bound once, then released.
uint16_t ClosedPort() {
  LoopbackPeer peer;
  uint16_t port = peer.endpoint().port();
  peer.StopListening();
  return port;
}

class TCPClientSocketTest : public ::testing::Test {
 protected:
  // Connects |socket| and waits for the peer to accept.
  void ConnectTo(TCPClientSocket& socket, LoopbackPeer& peer) {
    TestCompletionCallback done;
    int rv = socket.Connect(done.callback());
    // When the connect is pending, the result has to come later from the loop, not from inside
    // Connect().
    if (rv == ERR_IO_PENDING) { EXPECT_FALSE(done.have_result()); }
    ASSERT_EQ(done.GetResult(env_, rv), OK);
    // The kernel finishes the handshake before the accept handler has run, so the client can be
    // connected first. Without this wait, peer.socket() might not be open yet.
    ASSERT_TRUE(env_.RunUntil([&] { return peer.accepted(); }));
  }

  // Gathers at least |count| bytes in reads of up to |chunk|. A read may return fewer bytes than
  // asked for, hence the loop. A result of 0 or an error fails the test and ends the loop, which
  // would otherwise not finish.
  std::string ReadExactly(TCPClientSocket& socket, std::size_t count, int chunk) {
    std::string out;
    auto buf = base::MakeRefCounted<IOBufferWithSize>(chunk);
    while (out.size() < count) {
      TestCompletionCallback done;
      int rv = done.GetResult(env_, socket.Read(buf.get(), chunk, done.callback()));
      if (rv <= 0) {
        ADD_FAILURE() << "read ended with " << ErrorToString(rv);
        break;
      }
      out.append(buf->data(), static_cast<std::size_t>(rv));
    }
    return out;
  }

  // LoopbackPeer looks up this thread's task runner when it is built, so the environment must
  // exist first. As a fixture member it also outlives the peers and sockets local to a test.
  base::test::TaskEnvironment env_;
};

TEST_F(TCPClientSocketTest, ConnectsAndReportsAddresses) {
  LoopbackPeer peer;
  ASSERT_TRUE(peer.ok());
  TCPClientSocket socket(AddressList(peer.endpoint()));
  EXPECT_FALSE(socket.IsConnected());
  IPEndPoint address;
  EXPECT_EQ(socket.GetPeerAddress(&address), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(socket.GetLocalAddress(&address), ERR_SOCKET_NOT_CONNECTED);
  ConnectTo(socket, peer);

  EXPECT_TRUE(socket.IsConnected());
  EXPECT_TRUE(socket.IsConnectedAndIdle());
  ASSERT_EQ(socket.GetPeerAddress(&address), OK);
  EXPECT_EQ(address, peer.endpoint());
  ASSERT_EQ(socket.GetLocalAddress(&address), OK);
  // The client's own address must be what the peer sees as the remote end.
  EXPECT_EQ(address, IPEndPoint::FromTcpEndpoint(peer.socket().remote_endpoint()));
  // A connected socket answers a second Connect at once.
  TestCompletionCallback again;
  EXPECT_EQ(socket.Connect(again.callback()), OK);

  EXPECT_TRUE(socket.SetNoDelay(true));
  EXPECT_TRUE(socket.SetKeepAlive(true, 30));
  EXPECT_EQ(socket.SetSendBufferSize(49152), OK);
  EXPECT_EQ(socket.SetReceiveBufferSize(65536), OK);
  EXPECT_EQ(socket.SetReceiveBufferSize(-1), ERR_INVALID_ARGUMENT);
  // Lets a callback queued by mistake run before the count is checked.
  env_.RunUntilIdle();
  EXPECT_EQ(again.runs(), 0);
}

TEST_F(TCPClientSocketTest, ConnectsOverIPv6Loopback) {
  LoopbackPeer peer(IPAddress::IPv6Localhost());
  if (!peer.ok()) GTEST_SKIP() << "no ::1 here";
  TCPClientSocket socket(AddressList(peer.endpoint()));
  ConnectTo(socket, peer);
  IPEndPoint address;
  ASSERT_EQ(socket.GetPeerAddress(&address), OK);
  EXPECT_EQ(address.ToStringWithoutPort(), "::1");
}

TEST_F(TCPClientSocketTest, ReadsWhatIsThereAtOnceAndWaitsOtherwise) {
  LoopbackPeer peer;
  TCPClientSocket socket(AddressList(peer.endpoint()));
  ConnectTo(socket, peer);

  auto buf = base::MakeRefCounted<IOBufferWithSize>(100);
  TestCompletionCallback first;
  // Asks for 2 bytes although the buffer holds 100, so that part of "hello" is left over for the
  // checks below.
  int rv = socket.Read(buf.get(), 2, first.callback());
  ASSERT_EQ(rv, ERR_IO_PENDING);  // nothing sent yet
  EXPECT_FALSE(first.have_result());
  // A second read while one is pending is refused.
  TestCompletionCallback second;
  EXPECT_EQ(socket.Read(buf.get(), 2, second.callback()), ERR_UNEXPECTED);

  peer.Send("hello");
  EXPECT_EQ(first.GetResult(env_, rv), 2);
  EXPECT_EQ(std::string(buf->data(), 2), "he");
  // Unread data makes the connection not idle, although it is still connected; a caller looking
  // for a connection to reuse needs that difference.
  EXPECT_FALSE(socket.IsConnectedAndIdle());  // "llo" is waiting
  EXPECT_TRUE(socket.IsConnected());
  // The rest is already here: the read completes inside the call.
  EXPECT_EQ(socket.Read(buf.get(), 100, second.callback()), 3);
  EXPECT_EQ(std::string(buf->data(), 3), "llo");
  env_.RunUntilIdle();
  // Neither the refused read nor the one that finished at once may run |second|.
  EXPECT_EQ(second.runs(), 0);
  EXPECT_EQ(first.runs(), 1);
}

TEST_F(TCPClientSocketTest, SmallReadsOfALargeMessage) {
  LoopbackPeer peer;
  TCPClientSocket socket(AddressList(peer.endpoint()));
  ConnectTo(socket, peer);
  std::string message;
  // The letters repeat every 26 bytes while reads take at most 7, so a lost or repeated chunk
  // would shift the pattern and show. Reading 100000 bytes this way takes at least 14286 reads.
  for (int i = 0; i < 100000; ++i) message.push_back(static_cast<char>('a' + i % 26));
  peer.Send(message);
  EXPECT_EQ(ReadExactly(socket, message.size(), 7), message);
}

TEST_F(TCPClientSocketTest, LargeWriteCompletesThroughPartialAndPendingWrites) {
  LoopbackPeer peer;
  TCPClientSocket socket(AddressList(peer.endpoint()));
  ASSERT_EQ(socket.SetSendBufferSize(64 * 1024), OK);  // applied when the socket opens
  ConnectTo(socket, peer);

  const int kSize = 4 * 1024 * 1024;
  auto data = base::MakeRefCounted<IOBufferWithSize>(kSize);
  // 7 * i alone repeats every 256 bytes, so whole blocks could change places unseen. Adding i /
  // 4096 shifts the pattern by one in each 4 KiB block: byte 0 is 0, while byte 4096 is 1.
  for (int i = 0; i < kSize; ++i) data->data()[i] = static_cast<char>(i * 7 + i / 4096);
  auto drain = base::MakeRefCounted<DrainableIOBuffer>(data, kSize);

  // With the peer not reading, the kernel buffers fill and a write must wait.
  TestCompletionCallback done;
  int rv = OK;
  while (drain->BytesRemaining() > 0) {
    rv = socket.Write(drain.get(), drain->BytesRemaining(), done.callback());
    if (rv == ERR_IO_PENDING) break;
    ASSERT_GT(rv, 0);
    // A write may take only part of the data. Consuming what was taken moves the front of |drain|,
    // so the next write goes on from there.
    drain->DidConsume(rv);
  }
  ASSERT_EQ(rv, ERR_IO_PENDING);
  EXPECT_FALSE(done.have_result());

  peer.Receive(kSize);
  while (drain->BytesRemaining() > 0) {
    // |rv| is either ERR_IO_PENDING, which waits for the callback, or a count from a write that
    // finished at once.
    rv = done.GetResult(env_, rv);
    ASSERT_GT(rv, 0) << ErrorToString(rv);
    drain->DidConsume(rv);
    if (drain->BytesRemaining() > 0) rv = socket.Write(drain.get(), drain->BytesRemaining(), done.callback());
  }
  // A finished write means the kernel has taken the bytes, not that the peer has read them, so the
  // loop runs on until they have all arrived.
  ASSERT_TRUE(env_.RunUntil([&] { return peer.receive_done(); }));
  // A plain comparison keeps 4 MiB of data out of the message if this fails.
  EXPECT_TRUE(peer.received() == std::string(data->data(), kSize));
}

TEST_F(TCPClientSocketTest, PeerCloseReadsAsZeroAndResetAsError) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    LoopbackPeer peer;
    TCPClientSocket socket(AddressList(peer.endpoint()));
    ConnectTo(socket, peer);
    auto buf = base::MakeRefCounted<IOBufferWithSize>(16);
    TestCompletionCallback done;
    int rv = socket.Read(buf.get(), 16, done.callback());
    peer.Close(reset);
    // An orderly close ends the stream and reads as 0; a reset is an error.
    EXPECT_EQ(done.GetResult(env_, rv), reset ? ERR_CONNECTION_RESET : 0);
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_FALSE(socket.IsConnectedAndIdle());
    if (!reset) {
      // Writing to a closed peer fails once the peer's RST comes back.
      auto out = base::MakeRefCounted<StringIOBuffer>(std::string(1000, 'x'));
      int result = OK;
      // The first write can succeed, since the kernel accepts the bytes before the peer answers
      // with a reset. Writing is therefore repeated until an error appears, with 100 tries as the
      // limit.
      for (int i = 0; i < 100 && result >= 0; ++i) {
        TestCompletionCallback write_done;
        result = write_done.GetResult(env_, socket.Write(out.get(), out->size(), write_done.callback()));
      }
      EXPECT_EQ(result, ERR_CONNECTION_RESET);
    }
  }
}

TEST_F(TCPClientSocketTest, RefusedAndFallsBackToTheNextAddress) {
  IPEndPoint closed(IPAddress::IPv4Localhost(), ClosedPort());
  {
    TCPClientSocket socket{AddressList(closed)};
    TestCompletionCallback done;
    EXPECT_EQ(done.GetResult(env_, socket.Connect(done.callback())), ERR_CONNECTION_REFUSED);
    EXPECT_FALSE(socket.IsConnected());
  }
  LoopbackPeer peer;
  AddressList list;
  // The working address comes last, behind a port that refuses and an address that is not usable,
  // so the connect has to move on from a failure to reach it.
  list.push_back(closed);
  list.push_back(IPEndPoint(IPAddress::IPv4AllZeros(), peer.endpoint().port()));
  list.push_back(peer.endpoint());
  TCPClientSocket socket(list);
  ConnectTo(socket, peer);
  IPEndPoint address;
  ASSERT_EQ(socket.GetPeerAddress(&address), OK);
  EXPECT_EQ(address, peer.endpoint());
}

TEST_F(TCPClientSocketTest, UnusableAddressesAndCallsOutOfState) {
  TestCompletionCallback done;
  // The socket is a temporary that is gone after the statement, so the error has to come back from
  // Connect() itself. |done| is shared by all the calls here and must not have run by the end.
  EXPECT_EQ(TCPClientSocket(AddressList()).Connect(done.callback()), ERR_ADDRESS_INVALID);
  // 0.0.0.0 would reach this host; it is refused as an address.
  EXPECT_EQ(TCPClientSocket(AddressList(IPEndPoint(IPAddress::IPv4AllZeros(), 80))).Connect(done.callback()),
            ERR_ADDRESS_INVALID);
  EXPECT_EQ(TCPClientSocket(AddressList(IPEndPoint(IPAddress::IPv6AllZeros(), 80))).Connect(done.callback()),
            ERR_ADDRESS_INVALID);

  TCPClientSocket idle(AddressList(IPEndPoint(IPAddress::IPv4Localhost(), 1)));
  auto buf = base::MakeRefCounted<IOBufferWithSize>(4);
  EXPECT_EQ(idle.Read(buf.get(), 4, done.callback()), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(idle.Write(buf.get(), 4, done.callback()), ERR_SOCKET_NOT_CONNECTED);
  // This socket is not connected either, yet the answer is ERR_INVALID_ARGUMENT: the arguments are
  // checked before the state. A length of 0, a length beyond the 4-byte buffer and a null buffer
  // are refused alike.
  EXPECT_EQ(idle.Read(buf.get(), 0, done.callback()), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(idle.Read(buf.get(), 5, done.callback()), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(idle.Write(nullptr, 4, done.callback()), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(idle.BindToDevice(""), ERR_INVALID_ARGUMENT);
  // Linux interface names have at most 15 characters, so 40 cannot fit.
  EXPECT_EQ(idle.BindToDevice(std::string(40, 'x')), ERR_INVALID_ARGUMENT);
  env_.RunUntilIdle();
  EXPECT_EQ(done.runs(), 0);
}

TEST_F(TCPClientSocketTest, DisconnectDropsPendingCallbacks) {
  // A listener that never accepts, with the smallest backlog: once one
  // connection fills its queue, the kernel drops further SYNs, so a connect
  // stays pending for as long as the test needs.
  asio::ip::tcp::acceptor stalled(env_.runner()->io_context());
  asio::ip::tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  stalled.open(loopback.protocol());
  stalled.bind(loopback);
  stalled.listen(0);
  AddressList stalled_list(IPEndPoint::FromTcpEndpoint(stalled.local_endpoint()));
  TCPClientSocket filler(stalled_list);
  TestCompletionCallback filler_done;
  // The handshake is completed by the kernel, so this connect succeeds though no one accepts it.
  // It now takes up the listener's queue.
  ASSERT_EQ(filler_done.GetResult(env_, filler.Connect(filler_done.callback())), OK);

  TestCompletionCallback connect_done;
  TCPClientSocket connecting(stalled_list);
  ASSERT_EQ(connecting.Connect(connect_done.callback()), ERR_IO_PENDING);
  EXPECT_EQ(connecting.Connect(connect_done.callback()), ERR_UNEXPECTED);
  IPEndPoint address;
  // The local address is known as soon as the socket is open, but there is no peer address until
  // the connect succeeds.
  EXPECT_EQ(connecting.GetLocalAddress(&address), OK);  // open while connecting
  EXPECT_EQ(connecting.GetPeerAddress(&address), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_FALSE(connecting.IsConnected());
  connecting.Disconnect();
  // Repeats the pending connect, this time ended by destroying the socket instead of by
  // Disconnect().
  auto pending_destroyed = std::make_unique<TCPClientSocket>(stalled_list);
  TestCompletionCallback destroyed_connect_done;
  ASSERT_EQ(pending_destroyed->Connect(destroyed_connect_done.callback()), ERR_IO_PENDING);
  pending_destroyed.reset();
  // Freeing the queue lets the kernel finish a retried handshake; nothing
  // may reach the dropped callbacks.
  stalled.close();
  env_.RunUntilIdle();
  EXPECT_EQ(connect_done.runs(), 0);
  EXPECT_EQ(destroyed_connect_done.runs(), 0);

  // A pending read, then data arriving after the disconnect; the socket can
  // connect again afterwards.
  LoopbackPeer second;
  TCPClientSocket socket(AddressList(second.endpoint()));
  ConnectTo(socket, second);
  auto buf = base::MakeRefCounted<IOBufferWithSize>(8);
  TestCompletionCallback read_done;
  ASSERT_EQ(socket.Read(buf.get(), 8, read_done.callback()), ERR_IO_PENDING);
  socket.Disconnect();
  // Data arriving now would have completed the read, so a callback still attached to it would run
  // in the loop below.
  second.Send("late");
  env_.RunUntilIdle();
  EXPECT_EQ(read_done.runs(), 0);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.Read(buf.get(), 8, read_done.callback()), ERR_SOCKET_NOT_CONNECTED);

  // Destroying the socket with a read pending drops it too.
  LoopbackPeer third;
  auto owned = std::make_unique<TCPClientSocket>(AddressList(third.endpoint()));
  ConnectTo(*owned, third);
  TestCompletionCallback destroyed_done;
  ASSERT_EQ(owned->Read(buf.get(), 8, destroyed_done.callback()), ERR_IO_PENDING);
  // |buf| is still held by the test; only the socket and its pending read go away.
  owned.reset();
  third.Send("late");
  env_.RunUntilIdle();
  EXPECT_EQ(destroyed_done.runs(), 0);
}

TEST_F(TCPClientSocketTest, CallbackMayDestroyTheSocket) {
  LoopbackPeer peer;
  auto socket = std::make_unique<TCPClientSocket>(AddressList(peer.endpoint()));
  ConnectTo(*socket, peer);
  auto buf = base::MakeRefCounted<IOBufferWithSize>(8);
  // Starts at 1, which is neither end of stream nor an error, so the final check for 0 proves that
  // the callback stored a result.
  int result = 1;
  ASSERT_EQ(socket->Read(buf.get(), 8,
                         base::BindOnce(
                             [](std::unique_ptr<TCPClientSocket>* owner, int* out, int rv) {
                               *out = rv;
                               // Destroys the socket while it is delivering this result, so the
                               // socket must not use its own members once it has run the callback.
                               owner->reset();
                             },
                             &socket, &result)),
            ERR_IO_PENDING);
  peer.Close();
  // The callback works through pointers to |socket| and |result|, so both must stay in scope until
  // it has run.
  ASSERT_TRUE(env_.RunUntil([&] { return socket == nullptr; }));
  EXPECT_EQ(result, 0);
}

TEST_F(TCPClientSocketTest, BindsLocalAddressAndDevice) {
  LoopbackPeer peer;
  TCPClientSocket socket(AddressList(peer.endpoint()));
  // Port 0 fixes the local address but leaves the choice of port to the kernel.
  ASSERT_EQ(socket.Bind(IPEndPoint(IPAddress::IPv4Localhost(), 0)), OK);
  ASSERT_EQ(socket.BindToDevice("lo"), OK);
  TestCompletionCallback done;
  int rv = done.GetResult(env_, socket.Connect(done.callback()));
  // The right to bind to a device is tested only when the socket connects, so a refusal appears
  // here and not in BindToDevice().
  if (rv == ERR_ACCESS_DENIED) GTEST_SKIP() << "binding to a device is not permitted here";
  ASSERT_EQ(rv, OK);
  IPEndPoint local;
  ASSERT_EQ(socket.GetLocalAddress(&local), OK);
  EXPECT_EQ(local.address(), IPAddress::IPv4Localhost());
  // The local address cannot be changed once the socket is connected.
  EXPECT_EQ(socket.Bind(IPEndPoint(IPAddress::IPv4Localhost(), 0)), ERR_SOCKET_IS_CONNECTED);

  TCPClientSocket missing(AddressList(peer.endpoint()));
  // The name is accepted without checking that the interface exists; the connect is what fails.
  ASSERT_EQ(missing.BindToDevice("nerova-none0"), OK);
  int missing_rv = missing.Connect(done.callback());
  // Which error comes back depends on whether the host lets this process bind to a device at all.
  // In both cases it is returned at once, without the callback.
  EXPECT_TRUE(missing_rv == ERR_ADDRESS_INVALID || missing_rv == ERR_ACCESS_DENIED) << ErrorToString(missing_rv);
  // A local address of the other family cannot reach an IPv4 peer.
  TCPClientSocket wrong_family(AddressList(peer.endpoint()));
  // Bind() accepts the IPv6 address because it is not compared with the peer's family until
  // Connect().
  ASSERT_EQ(wrong_family.Bind(IPEndPoint(IPAddress::IPv6Localhost(), 0)), OK);
  EXPECT_EQ(wrong_family.Connect(done.callback()), ERR_ADDRESS_INVALID);
}

}  // namespace
}  // namespace net
