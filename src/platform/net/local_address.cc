/*
 * Unwraps IPv4-mapped IPv6 first, then judges the address by its leading bytes.
 */
#include "platform/net/local_address.h"

namespace net {

bool IsLocalHostOrLinkLocal(const IPAddress& address) {
  if (!address.IsValid()) return false;
  const IPAddress plain = ConvertIPv4MappedIPv6ToIPv4(address);
  const auto bytes = plain.bytes();
  if (plain.IsIPv4()) return bytes[0] == 0 || bytes[0] == 127 || (bytes[0] == 169 && bytes[1] == 254);
  // The mask 0xc0 keeps the top two bits, so fe80 through febf match.
  return plain.IsZero() || plain.IsLoopback() || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80);
}

}  // namespace net
