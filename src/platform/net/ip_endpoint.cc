/*
 * Translates an address and port to and from system socket addresses, Asio end points and text.
 * The family, which follows from the byte length of the address, picks the branch in each
 * direction. Address bytes are copied unchanged because both sides keep them in network order. The
 * port is held in host order, so the sockaddr paths swap it with htons and ntohs, while Asio works
 * in host order.
 */
#include "platform/net/ip_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace net {

int IPEndPoint::GetSockAddrFamily() const {
  switch (address_.GetFamily()) {
    case ADDRESS_FAMILY_IPV4:
      return AF_INET;
    case ADDRESS_FAMILY_IPV6:
      return AF_INET6;
    default:
      return AF_UNSPEC;
  }
}

// Each structure is built in a zeroed local and copied out whole, so fields not set here, such as
// the IPv6 scope id, are zero and |address| needs no particular alignment. On false, neither
// output is touched.
bool IPEndPoint::ToSockAddr(sockaddr* address, socklen_t* address_length) const {
  if (address == nullptr || address_length == nullptr) return false;
  if (address_.IsIPv4()) {
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port_);
    std::memcpy(&in.sin_addr, address_.bytes().data(), IPAddress::kIPv4AddressSize);
    std::memcpy(address, &in, sizeof(in));
    *address_length = sizeof(in);
    return true;
  }
  if (address_.IsIPv6()) {
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in6))) return false;
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port_);
    std::memcpy(&in6.sin6_addr, address_.bytes().data(), IPAddress::kIPv6AddressSize);
    std::memcpy(address, &in6, sizeof(in6));
    *address_length = sizeof(in6);
    return true;
  }
  return false;
}

bool IPEndPoint::FromSockAddr(const sockaddr* address, socklen_t address_length) {
  // The family field must be present before it can be read; the full length is checked once the
  // family is known.
  if (address == nullptr || address_length < static_cast<socklen_t>(sizeof(sa_family_t))) return false;
  // Copy out before reading: |address| may be a plain byte buffer without the
  // alignment of the structure.
  if (address->sa_family == AF_INET) {
    if (address_length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
    sockaddr_in in;
    std::memcpy(&in, address, sizeof(in));
    address_ = IPAddress(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&in.sin_addr),
                                                  IPAddress::kIPv4AddressSize));
    port_ = ntohs(in.sin_port);
    return true;
  }
  if (address->sa_family == AF_INET6) {
    if (address_length < static_cast<socklen_t>(sizeof(sockaddr_in6))) return false;
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof(in6));
    // Only the 16 address bytes are kept: scope id and flow information are dropped, so fe80::1 on
    // two interfaces gives equal addresses.
    address_ = IPAddress(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&in6.sin6_addr),
                                                  IPAddress::kIPv6AddressSize));
    port_ = ntohs(in6.sin6_port);
    return true;
  }
  return false;
}

namespace {

asio::ip::address ToAsioAddress(const IPAddress& address) {
  if (address.IsIPv6()) {
    asio::ip::address_v6::bytes_type b;
    std::memcpy(b.data(), address.bytes().data(), b.size());
    return asio::ip::address_v6(b);
  }
  asio::ip::address_v4::bytes_type b{};
  if (address.IsIPv4()) std::memcpy(b.data(), address.bytes().data(), b.size());
  return asio::ip::address_v4(b);
}

}  // namespace

asio::ip::tcp::endpoint IPEndPoint::ToTcpEndpoint() const { return {ToAsioAddress(address_), port_}; }

asio::ip::udp::endpoint IPEndPoint::ToUdpEndpoint() const { return {ToAsioAddress(address_), port_}; }

IPEndPoint IPEndPoint::FromAsioAddress(const asio::ip::address& address, uint16_t port) {
  if (address.is_v4()) {
    auto b = address.to_v4().to_bytes();
    return IPEndPoint(IPAddress(b), port);
  }
  auto b = address.to_v6().to_bytes();
  return IPEndPoint(IPAddress(b), port);
}

std::string IPEndPoint::ToString() const {
  if (!address_.IsValid()) return std::string();
  std::string host = address_.ToString();
  // Brackets keep the port apart from the colons of the address: ::1 with port 80 gives [::1]:80,
  // whereas ::1:80 would itself read as an IPv6 literal.
  if (address_.IsIPv6()) host = "[" + host + "]";
  return host + ":" + std::to_string(port_);
}

}  // namespace net
