/*
 * Checks IP addresses from text to socket structures: literals are parsed and printed, addresses
 * are combined with ports into end points, and end points are collected into lists. Most checks
 * are round trips, where a value is converted to another form and back and must compare equal.
 * Refused input matters as much, since a failed parse has to leave an address empty while a failed
 * sockaddr conversion has to leave the end point as it was.
 */
#include "platform/net/ip_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "platform/net/address_list.h"
#include "platform/net/ip_endpoint.h"

namespace net {
namespace {

// One row of the parsing table. For refused text |v6| has no effect and |canonical| is empty,
// because a failed parse leaves an address that prints as "".
struct LiteralCase {
  const char* text;
  bool valid;
  bool v6;
  const char* canonical;  // ToString() of the parsed address
};

TEST(IPAddressTest, ParsesAndPrintsLiterals) {
  const LiteralCase kCases[] = {
      {"127.0.0.1", true, false, "127.0.0.1"},
      {"0.0.0.0", true, false, "0.0.0.0"},
      {"255.255.255.255", true, false, "255.255.255.255"},
      {"192.0.2.10", true, false, "192.0.2.10"},
      {"::1", true, true, "::1"},
      {"::", true, true, "::"},
      {"2001:DB8:0:0:0:0:0:1", true, true, "2001:db8::1"},
      {"2001:db8:0:1:0:0:0:1", true, true, "2001:db8:0:1::1"},
      {"fe80::1:2:3:4", true, true, "fe80::1:2:3:4"},
      {"::ffff:192.0.2.1", true, true, "::ffff:192.0.2.1"},
      {"::FFFF:c000:0201", true, true, "::ffff:192.0.2.1"},
      {"1:2:3:4:5:6:7:8", true, true, "1:2:3:4:5:6:7:8"},
      // Refused forms.
      {"", false, false, ""},
      {" 127.0.0.1", false, false, ""},
      {"127.0.0.1 ", false, false, ""},
      {"127.0.0", false, false, ""},
      {"127.1", false, false, ""},
      {"256.0.0.1", false, false, ""},
      {"1.2.3.4.5", false, false, ""},
      {"01.2.3.4", false, false, ""},
      {"0x7f.0.0.1", false, false, ""},
      {"localhost", false, false, ""},
      {"[::1]", false, false, ""},
      {"fe80::1%eth0", false, false, ""},
      {"fe80::1%1", false, false, ""},
      {"1:2:3:4:5:6:7:8:9", false, false, ""},
      {"1::2::3", false, false, ""},
      {"::ffff:1.2.3", false, false, ""},
      {"12345::1", false, false, ""},
      {"127.0.0.1:80", false, false, ""},
  };
  for (const LiteralCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starts from a valid address, so a refused literal passes only if the parse clears the old
    // value.
    IPAddress address(1, 2, 3, 4);
    EXPECT_EQ(address.AssignFromIPLiteral(c.text), c.valid);
    EXPECT_EQ(address.IsValid(), c.valid);
    // Both family checks are tied to |valid|: after a refused literal the address must be neither
    // IPv4 nor IPv6.
    EXPECT_EQ(address.IsIPv6(), c.valid && c.v6);
    EXPECT_EQ(address.IsIPv4(), c.valid && !c.v6);
    EXPECT_EQ(address.ToString(), c.canonical);
    EXPECT_EQ(IPAddress::FromIPLiteral(c.text).has_value(), c.valid);
    if (c.valid) {
      // The printed form parses back to the same address.
      EXPECT_EQ(IPAddress::FromIPLiteral(address.ToString()), address);
    } else {
      EXPECT_TRUE(address.empty());
    }
  }
}

TEST(IPAddressTest, EmbeddedNulIsRefused) {
  IPAddress address;
  // The length 11 covers seven characters, the NUL and "xyz". Code that treated the view as a C
  // string would stop at the NUL and accept 1.2.3.4.
  EXPECT_FALSE(address.AssignFromIPLiteral(std::string_view("1.2.3.4\0xyz", 11)));
  EXPECT_FALSE(address.IsValid());
}

TEST(IPAddressTest, PropertiesAndBytes) {
  EXPECT_FALSE(IPAddress().IsValid());
  EXPECT_EQ(IPAddress().ToString(), "");
  EXPECT_EQ(IPAddress().GetFamily(), ADDRESS_FAMILY_UNSPECIFIED);
  const uint8_t three[3] = {1, 2, 3};
  // Three bytes fit neither an IPv4 address (4) nor an IPv6 address (16), so the result is empty.
  EXPECT_TRUE(IPAddress(three).empty());

  IPAddress v4(192, 0, 2, 1);
  ASSERT_EQ(v4.bytes().size(), 4u);
  EXPECT_EQ(v4.bytes()[0], 192);
  EXPECT_EQ(v4.bytes()[3], 1);
  EXPECT_EQ(v4.GetFamily(), ADDRESS_FAMILY_IPV4);
  EXPECT_EQ(v4.CopyBytesToVector(), (std::vector<uint8_t>{192, 0, 2, 1}));

  EXPECT_TRUE(IPAddress::IPv4Localhost().IsLoopback());
  EXPECT_TRUE(IPAddress(127, 9, 9, 9).IsLoopback());
  EXPECT_TRUE(IPAddress::IPv6Localhost().IsLoopback());
  EXPECT_EQ(IPAddress::IPv6Localhost().ToString(), "::1");
  EXPECT_FALSE(v4.IsLoopback());
  EXPECT_TRUE(IPAddress::IPv4AllZeros().IsZero());
  EXPECT_TRUE(IPAddress::IPv6AllZeros().IsZero());
  EXPECT_FALSE(IPAddress().IsZero());
  EXPECT_FALSE(IPAddress::IPv6Localhost().IsZero());

  IPAddress mapped = ConvertIPv4ToIPv4MappedIPv6(v4);
  EXPECT_TRUE(mapped.IsIPv4MappedIPv6());
  EXPECT_EQ(mapped.ToString(), "::ffff:192.0.2.1");
  EXPECT_EQ(ConvertIPv4MappedIPv6ToIPv4(mapped), v4);
  // An address that is not IPv4-mapped comes back unchanged, so callers may convert without
  // testing first.
  EXPECT_EQ(ConvertIPv4MappedIPv6ToIPv4(IPAddress::IPv6Localhost()), IPAddress::IPv6Localhost());
  EXPECT_FALSE(v4.IsIPv4MappedIPv6());
}

TEST(IPAddressTest, OrdersByLengthThenBytes) {
  IPAddress a(10, 0, 0, 1), b(10, 0, 0, 2), v6 = IPAddress::IPv6AllZeros();
  EXPECT_LT(a, b);
  EXPECT_LT(b, v6);  // every IPv4 address sorts before every IPv6 address
  // The empty address has length 0 and so sorts before the 4-byte and 16-byte ones.
  EXPECT_LT(IPAddress(), a);
  EXPECT_EQ(a, IPAddress(10, 0, 0, 1));
  // A mapped address names the same host but has 16 bytes instead of 4, so the two are not equal.
  // Convert one side before comparing across families.
  EXPECT_NE(a, ConvertIPv4ToIPv4MappedIPv6(a));
}

TEST(IPEndPointTest, TextForms) {
  EXPECT_EQ(IPEndPoint(IPAddress(192, 0, 2, 1), 443).ToString(), "192.0.2.1:443");
  // The brackets keep the colon before the port apart from those inside the IPv6 address; without
  // a port they are left out.
  EXPECT_EQ(IPEndPoint(IPAddress::IPv6Localhost(), 443).ToString(), "[::1]:443");
  EXPECT_EQ(IPEndPoint(IPAddress::IPv6Localhost(), 443).ToStringWithoutPort(), "::1");
  EXPECT_EQ(IPEndPoint(IPAddress(1, 2, 3, 4), 0).ToString(), "1.2.3.4:0");
  EXPECT_EQ(IPEndPoint(IPAddress(1, 2, 3, 4), 65535).ToString(), "1.2.3.4:65535");
  EXPECT_EQ(IPEndPoint().ToString(), "");
  EXPECT_EQ(IPEndPoint().GetSockAddrFamily(), AF_UNSPEC);
}

TEST(IPEndPointTest, SockAddrRoundTrip) {
  const IPEndPoint kEndPoints[] = {
      IPEndPoint(IPAddress(192, 0, 2, 1), 8080),
      IPEndPoint(*IPAddress::FromIPLiteral("2001:db8::7"), 1),
  };
  for (const IPEndPoint& endpoint : kEndPoints) {
    SCOPED_TRACE(endpoint.ToString());
    sockaddr_storage storage;
    // In and out value: the room available before the call, the size of the written structure
    // after it.
    socklen_t length = sizeof(storage);
    ASSERT_TRUE(endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));
    EXPECT_EQ(storage.ss_family, endpoint.GetSockAddrFamily());
    EXPECT_EQ(length, endpoint.address().IsIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    IPEndPoint back;
    ASSERT_TRUE(back.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length));
    EXPECT_EQ(back, endpoint);
    // A short buffer or length is refused.
    socklen_t small = length - 1;
    EXPECT_FALSE(endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &small));
    EXPECT_FALSE(back.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length - 1));
    // Asio end points carry the same address and port.
    EXPECT_EQ(IPEndPoint::FromTcpEndpoint(endpoint.ToTcpEndpoint()), endpoint);
    EXPECT_EQ(IPEndPoint::FromUdpEndpoint(endpoint.ToUdpEndpoint()), endpoint);
  }
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  // Port and address are stored in network byte order in a sockaddr, hence htons() and htonl();
  // 0x7f000001 is 127.0.0.1.
  v4.sin_port = htons(80);
  v4.sin_addr.s_addr = htonl(0x7f000001);
  IPEndPoint parsed;
  ASSERT_TRUE(parsed.FromSockAddr(reinterpret_cast<sockaddr*>(&v4), sizeof(v4)));
  EXPECT_EQ(parsed.ToString(), "127.0.0.1:80");
  sockaddr unix_family{};
  unix_family.sa_family = AF_UNIX;
  EXPECT_FALSE(parsed.FromSockAddr(&unix_family, sizeof(unix_family)));
  // The refused AF_UNIX address must not disturb the value parsed before it.
  EXPECT_EQ(parsed.ToString(), "127.0.0.1:80");
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  EXPECT_FALSE(IPEndPoint().ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));
}

TEST(IPEndPointTest, OrdersByAddressThenPort) {
  IPEndPoint a(IPAddress(10, 0, 0, 1), 90), b(IPAddress(10, 0, 0, 1), 100), c(IPAddress(10, 0, 0, 2), 1);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(a, IPEndPoint(IPAddress(10, 0, 0, 1), 90));
}

TEST(AddressListTest, BuildsInOrder) {
  AddressList list = AddressList::CreateFromIPAddressList(
      {IPAddress(10, 0, 0, 1), IPAddress::IPv6Localhost()}, 443);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front().ToString(), "10.0.0.1:443");
  EXPECT_EQ(list[1].ToString(), "[::1]:443");
  EXPECT_EQ(list.ToString(), "10.0.0.1:443,[::1]:443");
  // Replaces the port in place; the addresses and their order stay.
  list.SetPort(80);
  EXPECT_EQ(list.back().ToString(), "[::1]:80");
  EXPECT_TRUE(AddressList().empty());
  EXPECT_EQ(AddressList::CreateFromIPAddress(IPAddress(1, 2, 3, 4), 5).front().port(), 5);
}

TEST(AddressListTest, FromNumericAddrinfo) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo() may return the same address once for each type, and the
  // size check below would fail.
  hints.ai_socktype = SOCK_STREAM;
  // Numeric host and service keep getaddrinfo() from looking up names, so the test needs no
  // resolver.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* result = nullptr;
  ASSERT_EQ(getaddrinfo("::1", "8443", &hints, &result), 0);
  AddressList list = AddressList::CreateFromAddrinfo(result);
  // The result is freed before the list is read, so the list must hold its own copies of the
  // addresses.
  freeaddrinfo(result);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front().ToString(), "[::1]:8443");
  EXPECT_TRUE(AddressList::CreateFromAddrinfo(nullptr).empty());
}

}  // namespace
}  // namespace net
