/*
 * Runs UDPSocket against real loopback sockets and checks byte counts, sender addresses and error
 * codes. The tests that exchange datagrams bind one socket through the fixture's helper, connect
 * another to the address it hands back and send from there. Calls that may go pending hand their
 * return value to GetResult along with a completion callback and the fixture's task environment,
 * so one expression covers an immediate and a later result. Buffers, address slots and callbacks
 * are locals of the test and must live until the operation ends. Tests of offload and device
 * binding skip themselves where the system does not offer the feature.
 */
#include "platform/net/udp_socket.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/net/io_buffer_with_size.h"
#include "platform/net/net_errors.h"
#include "platform/net/string_io_buffer.h"
#include "testing/support/task_environment.h"
#include "testing/support/test_completion_callback.h"

namespace net {
namespace {

class UDPSocketTest : public ::testing::Test {
 protected:
  // A socket bound to 127.0.0.1 on a free port; its address in |*address|.
  void BindLoopback(UDPSocket& socket, IPEndPoint* address) {
    // Port 0 lets the system pick a free port, so the real one is known only after asking for the
    // local address. An ASSERT macro returns from the function it stands in, which must be void;
    // the address therefore comes back through the pointer.
    ASSERT_EQ(socket.Bind(IPEndPoint(IPAddress::IPv4Localhost(), 0)), OK);
    ASSERT_EQ(socket.GetLocalAddress(address), OK);
    ASSERT_NE(address->port(), 0);
  }

  // As a fixture member it is destroyed after the test body's locals, so sockets and callbacks
  // never outlive the environment that runs their tasks.
  base::test::TaskEnvironment env_;
};

TEST_F(UDPSocketTest, ExchangesDatagramsBothWays) {
  UDPSocket server;
  IPEndPoint server_address;
  BindLoopback(server, &server_address);
  UDPSocket client;
  ASSERT_EQ(client.Connect(server_address), OK);
  EXPECT_TRUE(client.is_connected());
  IPEndPoint client_address, peer;
  ASSERT_EQ(client.GetLocalAddress(&client_address), OK);
  ASSERT_EQ(client.GetPeerAddress(&peer), OK);
  EXPECT_EQ(peer, server_address);
  // The server is bound but has no fixed peer, so it has a local address and still nothing to
  // report here.
  EXPECT_EQ(server.GetPeerAddress(&peer), ERR_SOCKET_NOT_CONNECTED);

  // The server waits first, so its receive goes pending.
  auto in = base::MakeRefCounted<IOBufferWithSize>(64);
  IPEndPoint from;
  TestCompletionCallback received;
  // The result is kept because GetResult needs it below, after the ping is sent. Until then the
  // receive is outstanding, and both the buffer and the address slot are filled in later.
  int rv = server.RecvFrom(in.get(), 64, &from, received.callback());
  ASSERT_EQ(rv, ERR_IO_PENDING);
  EXPECT_FALSE(received.have_result());

  auto ping = base::MakeRefCounted<StringIOBuffer>("ping");
  TestCompletionCallback sent;
  EXPECT_EQ(sent.GetResult(env_, client.Write(ping.get(), 4, sent.callback())), 4);
  ASSERT_EQ(received.GetResult(env_, rv), 4);
  EXPECT_EQ(std::string(in->data(), 4), "ping");
  // The sender reported with the datagram is the client's own bound address, and the reply below
  // uses it as its destination.
  EXPECT_EQ(from, client_address);

  auto pong = base::MakeRefCounted<StringIOBuffer>("pong!");
  EXPECT_EQ(sent.GetResult(env_, server.SendTo(pong.get(), 5, from, sent.callback())), 5);
  TestCompletionCallback read;
  // The result is the length of the datagram, 5, and not the 64 bytes of room offered.
  ASSERT_EQ(read.GetResult(env_, client.Read(in.get(), 64, read.callback())), 5);
  EXPECT_EQ(std::string(in->data(), 5), "pong!");

  EXPECT_EQ(client.SetReceiveBufferSize(65536), OK);
  EXPECT_EQ(client.SetSendBufferSize(65536), OK);
}

TEST_F(UDPSocketTest, OversizeDatagramAndWrongCalls) {
  UDPSocket server;
  IPEndPoint server_address;
  BindLoopback(server, &server_address);
  UDPSocket client;
  ASSERT_EQ(client.Connect(server_address), OK);
  auto data = base::MakeRefCounted<StringIOBuffer>("0123456789");
  TestCompletionCallback done;
  // The server has no receive running yet, so these 10 bytes wait in its socket until the RecvFrom
  // below.
  ASSERT_EQ(done.GetResult(env_, client.Write(data.get(), 10, done.callback())), 10);

  // A receive buffer too small for the datagram: the datagram is reported,
  // not silently cut.
  auto small = base::MakeRefCounted<IOBufferWithSize>(4);
  IPEndPoint from;
  EXPECT_EQ(done.GetResult(env_, server.RecvFrom(small.get(), 4, &from, done.callback())), ERR_MSG_TOO_BIG);

  // These misuses are answered directly through the return value, so no GetResult is needed and
  // the callback can be reused. Being bound is not enough for Read or Write, which need a
  // connected peer; SendTo is refused on a connected socket even when the address named is its own
  // peer.
  EXPECT_EQ(server.Read(small.get(), 4, done.callback()), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(server.Write(small.get(), 4, done.callback()), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(client.SendTo(small.get(), 4, server_address, done.callback()), ERR_SOCKET_IS_CONNECTED);
  EXPECT_EQ(client.Connect(server_address), ERR_SOCKET_IS_CONNECTED);
  // The buffer holds 4 bytes and 5 are asked for, so the length is checked against the buffer.
  EXPECT_EQ(client.Read(small.get(), 5, done.callback()), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(server.SendTo(small.get(), 4, IPEndPoint(), done.callback()), ERR_ADDRESS_INVALID);
  EXPECT_EQ(client.Open(ADDRESS_FAMILY_IPV4), ERR_UNEXPECTED);

  UDPSocket unopened;
  // An unopened socket gives the same error as an open one without a peer, so
  // ERR_SOCKET_NOT_CONNECTED does not tell the two apart.
  EXPECT_EQ(unopened.RecvFrom(small.get(), 4, &from, done.callback()), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(unopened.SetReceiveBufferSize(1024), ERR_SOCKET_NOT_CONNECTED);
  EXPECT_EQ(unopened.Open(ADDRESS_FAMILY_UNSPECIFIED), ERR_ADDRESS_INVALID);
  EXPECT_EQ(unopened.Connect(IPEndPoint(IPAddress::IPv4AllZeros(), 9)), ERR_ADDRESS_INVALID);
}

TEST_F(UDPSocketTest, ClosedPeerPortIsRefused) {
  IPEndPoint gone;
  {
    UDPSocket temporary;
    // The socket closes at the end of this scope while its address stays in the outer variable,
    // which leaves a port that was just valid and has no listener.
    BindLoopback(temporary, &gone);
  }
  UDPSocket client;
  // Connecting a UDP socket only fixes the peer and sends nothing, so a closed port goes unnoticed
  // here.
  ASSERT_EQ(client.Connect(gone), OK);
  auto data = base::MakeRefCounted<StringIOBuffer>("x");
  auto in = base::MakeRefCounted<IOBufferWithSize>(8);
  TestCompletionCallback done;
  // The write reports its full length because the datagram did leave. The refusal is an answer to
  // that datagram and so can show up only in a later call.
  ASSERT_EQ(done.GetResult(env_, client.Write(data.get(), 1, done.callback())), 1);
  // The port-unreachable answer of the loopback reaches the connected socket.
  EXPECT_EQ(done.GetResult(env_, client.Read(in.get(), 8, done.callback())), ERR_CONNECTION_REFUSED);
}

TEST_F(UDPSocketTest, CloseDropsThePendingReceive) {
  UDPSocket server;
  IPEndPoint server_address;
  BindLoopback(server, &server_address);
  auto in = base::MakeRefCounted<IOBufferWithSize>(8);
  IPEndPoint from;
  TestCompletionCallback done;
  ASSERT_EQ(server.RecvFrom(in.get(), 8, &from, done.callback()), ERR_IO_PENDING);
  server.Close();
  EXPECT_FALSE(server.is_open());
  // Gives a completion that was wrongly left in the queue its chance to run; without this the zero
  // count below would prove little.
  env_.RunUntilIdle();
  EXPECT_EQ(done.runs(), 0);
  // The socket can be opened again.
  EXPECT_EQ(server.Open(ADDRESS_FAMILY_IPV4), OK);
}

// One write of three segments (the last shorter) leaves as three datagrams;
// a receiver that coalesces takes them from the system at once and still
// reads them one by one, and a plain receiver sees the same three. A write
// no longer than the segment size stays one datagram.
TEST_F(UDPSocketTest, SegmentedWritesArriveAsDatagrams) {
  for (bool coalesce : {false, true}) {
    SCOPED_TRACE(coalesce ? "coalescing receiver" : "plain receiver");
    UDPSocket server;
    IPEndPoint server_address;
    BindLoopback(server, &server_address);
    // Skipping returns from the whole test, and the plain round comes first, so a system without
    // receive offload has still checked that half. The short circuit keeps the plain receiver from
    // switching coalescing on.
    if (coalesce && server.EnableReceiveCoalescing() == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no receive offload";
    UDPSocket client;
    ASSERT_EQ(client.Connect(server_address), OK);
    if (client.SetSegmentSize(100) == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no segmentation offload";

    std::string bytes(100, 'a');
    bytes += std::string(100, 'b');
    bytes += std::string(40, 'c');
    auto out = base::MakeRefCounted<StringIOBuffer>(bytes);
    TestCompletionCallback sent;
    // The write counts as one operation and reports all 240 bytes, although at 100 bytes a segment
    // they leave as 100, 100 and 40.
    ASSERT_EQ(sent.GetResult(env_, client.Write(out.get(), static_cast<int>(bytes.size()), sent.callback())), 240);
    // Exactly one segment long, this is the boundary case: it must not be split or followed by an
    // empty datagram.
    auto single = base::MakeRefCounted<StringIOBuffer>(std::string(100, 'd'));
    ASSERT_EQ(sent.GetResult(env_, client.Write(single.get(), 100, sent.callback())), 100);

    IPEndPoint client_address;
    ASSERT_EQ(client.GetLocalAddress(&client_address), OK);
    const std::string expected[] = {std::string(100, 'a'), std::string(100, 'b'), std::string(40, 'c'),
                                    std::string(100, 'd')};
    // The buffer has room for all 340 bytes sent, so datagrams handed out glued together would
    // show up as a wrong length.
    auto in = base::MakeRefCounted<IOBufferWithSize>(1500);
    for (const std::string& datagram : expected) {
      IPEndPoint from;
      TestCompletionCallback received;
      const int n = received.GetResult(env_, server.RecvFrom(in.get(), 1500, &from, received.callback()));
      ASSERT_EQ(n, static_cast<int>(datagram.size()));
      EXPECT_EQ(std::string(in->data(), static_cast<size_t>(n)), datagram);
      EXPECT_EQ(from, client_address);
    }
  }
}

// A coalesced datagram longer than the caller's buffer is dropped and
// reported, and the next one is still read whole.
TEST_F(UDPSocketTest, CoalescedDatagramTooBigForTheBuffer) {
  UDPSocket server;
  IPEndPoint server_address;
  BindLoopback(server, &server_address);
  if (server.EnableReceiveCoalescing() == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no receive offload";
  UDPSocket client;
  ASSERT_EQ(client.Connect(server_address), OK);
  if (client.SetSegmentSize(64) == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no segmentation offload";
  // With 64-byte segments the 74 bytes become one datagram of 64 and one of 10. Against the
  // 32-byte buffer below, the first is too long and the second fits.
  auto out = base::MakeRefCounted<StringIOBuffer>(std::string(64, 'x') + std::string(10, 'y'));
  TestCompletionCallback sent;
  ASSERT_EQ(sent.GetResult(env_, client.Write(out.get(), 74, sent.callback())), 74);

  auto in = base::MakeRefCounted<IOBufferWithSize>(32);
  TestCompletionCallback first;
  // The sender's address is optional; null leaves it out.
  EXPECT_EQ(first.GetResult(env_, server.RecvFrom(in.get(), 32, nullptr, first.callback())), ERR_MSG_TOO_BIG);
  TestCompletionCallback second;
  ASSERT_EQ(second.GetResult(env_, server.RecvFrom(in.get(), 32, nullptr, second.callback())), 10);
  EXPECT_EQ(std::string(in->data(), 10), std::string(10, 'y'));
}

// The rest of a coalesced burst is handed out without waiting, copied or in
// place; once it is gone (or before anything was taken from the kernel) the
// answer is ERR_IO_PENDING, and Read asks the kernel again.
TEST_F(UDPSocketTest, ReadIfReadyHandsOutTheRestOfACoalescedBurst) {
  UDPSocket server;
  IPEndPoint server_address;
  BindLoopback(server, &server_address);
  if (server.EnableReceiveCoalescing() == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no receive offload";
  UDPSocket client;
  ASSERT_EQ(client.Connect(server_address), OK);
  if (client.SetSegmentSize(8) == ERR_NOT_IMPLEMENTED) GTEST_SKIP() << "no segmentation offload";
  IPEndPoint client_address;
  ASSERT_EQ(client.GetLocalAddress(&client_address), OK);
  // Read works only on a connected socket, so the server is tied back to the client's address.
  ASSERT_EQ(server.Connect(client_address), OK);
  auto in = base::MakeRefCounted<IOBufferWithSize>(32);
  EXPECT_EQ(server.ReadIfReady(in.get(), 32), ERR_IO_PENDING);
  const char* data = nullptr;
  EXPECT_EQ(server.ReadIfReadyInPlace(&data), ERR_IO_PENDING);

  auto out = base::MakeRefCounted<StringIOBuffer>(std::string("aaaaaaaabbbbbbbbcc"));
  TestCompletionCallback sent;
  ASSERT_EQ(sent.GetResult(env_, client.Write(out.get(), 18, sent.callback())), 18);
  TestCompletionCallback first;
  // The 18 bytes were sent as 8, 8 and 2. This read takes the burst from the kernel and returns
  // its first datagram; the other two stay with the socket for the calls below.
  ASSERT_EQ(first.GetResult(env_, server.Read(in.get(), 32, first.callback())), 8);
  EXPECT_EQ(std::string(in->data(), 8), "aaaaaaaa");
  ASSERT_EQ(server.ReadIfReadyInPlace(&data), 8);
  EXPECT_EQ(std::string(data, 8), "bbbbbbbb");
  ASSERT_EQ(server.ReadIfReady(in.get(), 32), 2);
  EXPECT_EQ(std::string(in->data(), 2), "cc");
  EXPECT_EQ(server.ReadIfReady(in.get(), 32), ERR_IO_PENDING);
  EXPECT_EQ(server.ReadIfReadyInPlace(&data), ERR_IO_PENDING);

  // Sends the first 8 bytes of the same buffer, a single segment. The empty answers just before
  // must not keep a normal Read from waiting for new data.
  ASSERT_EQ(sent.GetResult(env_, client.Write(out.get(), 8, sent.callback())), 8);
  TestCompletionCallback next;
  EXPECT_EQ(next.GetResult(env_, server.Read(in.get(), 32, next.callback())), 8);
}

TEST_F(UDPSocketTest, BindsToDevice) {
  UDPSocket socket;
  EXPECT_EQ(socket.BindToDevice("lo"), ERR_SOCKET_NOT_CONNECTED);
  ASSERT_EQ(socket.Open(ADDRESS_FAMILY_IPV4), OK);
  // Malformed names are turned down as arguments before permission matters, so these checks stand
  // ahead of the skip below.
  EXPECT_EQ(socket.BindToDevice(""), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(socket.BindToDevice("a/b"), ERR_INVALID_ARGUMENT);
  int rv = socket.BindToDevice("lo");
  if (rv == ERR_ACCESS_DENIED) GTEST_SKIP() << "binding to a device is not permitted here";
  EXPECT_EQ(rv, OK);
  EXPECT_EQ(socket.AllowAddressReuse(), OK);
  UDPSocket other;
  ASSERT_EQ(other.Open(ADDRESS_FAMILY_IPV4), OK);
  // At 12 characters the name is within the 15 that Linux allows, so it fails because no such
  // interface exists, which is a different error from that of a malformed name.
  EXPECT_EQ(other.BindToDevice("nerova-none0"), ERR_ADDRESS_INVALID);
}

}  // namespace
}  // namespace net
