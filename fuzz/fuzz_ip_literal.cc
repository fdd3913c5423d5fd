// Feeds arbitrary text to the IP literal parser: it must never crash, and
// whatever it accepts must print to a text that parses back to the same
// address and agrees with the system's own parser.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/net/ip_address.h"
#include "platform/net/ip_endpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  net::IPAddress address;
  if (!address.AssignFromIPLiteral(text)) return 0;
  std::string printed = address.ToString();
  auto back = net::IPAddress::FromIPLiteral(printed);
  if (!back || *back != address) std::abort();
  unsigned char raw[16];
  std::string copy(text);
  int family = address.IsIPv6() ? AF_INET6 : AF_INET;
  if (inet_pton(family, copy.c_str(), raw) != 1 || std::memcmp(raw, address.bytes().data(), address.size()) != 0) {
    std::abort();
  }
  net::IPEndPoint endpoint(address, 443);
  std::string with_port = endpoint.ToString();
  if (with_port.size() != printed.size() + 4 + (address.IsIPv6() ? 2 : 0)) std::abort();
  return 0;
}
