// The per-network socket pair against a real UDP peer on 127.0.0.1: both
// sockets send every datagram, datagrams from either are delivered in
// arrival order, binding is attempted only with both names, and a missing
// interface fails its bind without failing the connect.
#include "core/quic/socket/dual_network_udp_socket.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <string>

#include "platform/base/bind.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"
#include "testing/support/task_environment.h"

namespace {

class DualNetworkUdpSocketTest : public ::testing::Test {
 protected:
  DualNetworkUdpSocketTest() : peer_(io_, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {}

  net::IPEndPoint PeerAddress() {
    return net::IPEndPoint(net::IPAddress::IPv4Localhost(), peer_.local_endpoint().port());
  }
  // The peer's next datagram and who sent it (blocking, loopback).
  std::string PeerReceive(asio::ip::udp::endpoint* from) {
    char buffer[2048];
    const size_t n = peer_.receive_from(asio::buffer(buffer), *from);
    return std::string(buffer, n);
  }

  base::test::TaskEnvironment env_;
  asio::io_context io_;
  asio::ip::udp::socket peer_;
};

TEST_F(DualNetworkUdpSocketTest, EveryDatagramGoesOutOnBothSocketsAndRepliesComeInArrivalOrder) {
  // One name only: nothing is bound, and both sockets still carry traffic.
  quic::DualNetworkUdpSocket socket("wlan0", "");
  ASSERT_EQ(socket.Connect(PeerAddress()), net::OK);
  EXPECT_FALSE(socket.IsBoundToNetworks());

  auto out = base::MakeRefCounted<net::IOBuffer>(5);
  std::memcpy(out->data(), "hello", 5);
  EXPECT_EQ(socket.Write(out.get(), 5, base::BindOnce([](int) {})), 5);
  asio::ip::udp::endpoint first;
  asio::ip::udp::endpoint second;
  EXPECT_EQ(PeerReceive(&first), "hello");
  EXPECT_EQ(PeerReceive(&second), "hello");
  EXPECT_NE(first, second);  // two sockets, two source ports

  // A reply from either socket satisfies the waiting read.
  auto in = base::MakeRefCounted<net::IOBuffer>(2048);
  int waiting = 0;
  EXPECT_EQ(socket.Read(in.get(), 2048, base::BindOnce([](int* w, int) { ++*w; }, &waiting)), net::ERR_IO_PENDING);
  peer_.send_to(asio::buffer(std::string("one")), second);
  ASSERT_TRUE(env_.RunUntil([&] { return waiting == 1; }));
  EXPECT_EQ(std::string(in->data(), 3), "one");
  // The other socket's read is still out: what it gets while no read waits
  // is queued, and the next Read hands it over at once.
  peer_.send_to(asio::buffer(std::string("two")), first);
  ASSERT_TRUE(env_.RunUntil([&] { return socket.queued_datagrams() == 1; }));
  EXPECT_EQ(socket.Read(in.get(), 2048, base::BindOnce([](int) {})), 3);
  EXPECT_EQ(std::string(in->data(), 3), "two");
}

TEST_F(DualNetworkUdpSocketTest, AMissingInterfaceFailsItsBindButNotTheConnect) {
  quic::DualNetworkUdpSocket socket("lo", "nosuchif0");
  ASSERT_EQ(socket.Connect(PeerAddress()), net::OK);
  EXPECT_TRUE(socket.IsBoundToNetworks());
  // "lo" binds where the process may bind to a device; refused otherwise.
  EXPECT_TRUE(socket.GetWifiBindResult() == net::OK || socket.GetWifiBindResult() == net::ERR_ACCESS_DENIED);
  EXPECT_EQ(socket.GetCellularBindResult(), net::ERR_ADDRESS_INVALID);
  auto out = base::MakeRefCounted<net::IOBuffer>(2);
  std::memcpy(out->data(), "hi", 2);
  EXPECT_EQ(socket.Write(out.get(), 2, base::BindOnce([](int) {})), 2);
  asio::ip::udp::endpoint from;
  EXPECT_EQ(PeerReceive(&from), "hi");
}

}  // namespace
