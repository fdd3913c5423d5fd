// An IP address with a port: where a socket connects, binds or sends. A plain
// value type: copy it freely and use it on any thread. Converts to and from
// the socket-address structures of the system and the end points of Asio.
#ifndef NEROVA_PLATFORM_NET_IP_ENDPOINT_H_
#define NEROVA_PLATFORM_NET_IP_ENDPOINT_H_

#include <sys/socket.h>

#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <compare>
#include <cstdint>
#include <string>

#include "platform/net/ip_address.h"

namespace net {

class IPEndPoint {
 public:
  // An empty end point: empty address, port 0.
  IPEndPoint() = default;
  IPEndPoint(const IPAddress& address, uint16_t port) : address_(address), port_(port) {}

  const IPAddress& address() const { return address_; }
  uint16_t port() const { return port_; }
  AddressFamily GetFamily() const { return address_.GetFamily(); }
  // AF_INET or AF_INET6; AF_UNSPEC for an empty end point.
  int GetSockAddrFamily() const;

  // Fills |address| (of |*address_length| bytes on entry) and sets
  // |*address_length| to the bytes used. False for an empty end point or a
  // buffer that is too small.
  bool ToSockAddr(sockaddr* address, socklen_t* address_length) const;
  // Reads an AF_INET or AF_INET6 address of |address_length| bytes. False (and
  // the end point unchanged) for any other family or a short length.
  bool FromSockAddr(const sockaddr* address, socklen_t address_length);

  // Asio end points; an empty end point converts to the IPv4 any-address.
  asio::ip::tcp::endpoint ToTcpEndpoint() const;
  asio::ip::udp::endpoint ToUdpEndpoint() const;
  static IPEndPoint FromAsioAddress(const asio::ip::address& address, uint16_t port);
  static IPEndPoint FromTcpEndpoint(const asio::ip::tcp::endpoint& endpoint) {
    return FromAsioAddress(endpoint.address(), endpoint.port());
  }
  static IPEndPoint FromUdpEndpoint(const asio::ip::udp::endpoint& endpoint) {
    return FromAsioAddress(endpoint.address(), endpoint.port());
  }

  // "192.0.2.1:443", "[2001:db8::1]:443"; "" for an empty address.
  std::string ToString() const;
  // The address alone: "192.0.2.1", "2001:db8::1".
  std::string ToStringWithoutPort() const { return address_.ToString(); }

  // Ordered by address, then port.
  friend bool operator==(const IPEndPoint&, const IPEndPoint&) = default;
  friend std::strong_ordering operator<=>(const IPEndPoint&, const IPEndPoint&) = default;

 private:
  IPAddress address_;
  uint16_t port_ = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_IP_ENDPOINT_H_
