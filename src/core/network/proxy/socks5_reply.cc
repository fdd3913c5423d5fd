/*
 * Turns the bytes received so far from a SOCKS5 proxy into an outcome, a detail byte and a total
 * length. The parsers work alike: too few bytes give kNeedMore with the length to wait for, a byte
 * that breaks the protocol or says no ends the exchange with that byte as the value, and kComplete
 * gives the answer's exact size. The caller passes the whole answer from its first byte on each
 * call, since nothing is remembered between calls.
 */
#include "core/network/proxy/socks5_reply.h"

namespace {

Socks5Reply::Result Make(Socks5Reply::Outcome outcome, uint8_t value, size_t length = 0) {
  return Socks5Reply::Result{outcome, value, length};
}

}  // namespace

Socks5Reply::Result Socks5Reply::ParseMethod(std::span<const uint8_t> received) {
  if (received.size() < kShortReplyLength) return Make(Outcome::kNeedMore, 0, kShortReplyLength);
  if (received[0] != kVersion) return Make(Outcome::kBadVersion, received[0]);
  const uint8_t method = received[1];
  if (method != kMethodNone && method != kMethodUserPassword) return Make(Outcome::kBadMethod, method);
  return Make(Outcome::kComplete, method, kShortReplyLength);
}

// Any non-zero status is a refusal, and its byte is returned as the value.
Socks5Reply::Result Socks5Reply::ParseAuth(std::span<const uint8_t> received) {
  if (received.size() < kShortReplyLength) return Make(Outcome::kNeedMore, 0, kShortReplyLength);
  if (received[0] != kAuthVersion) return Make(Outcome::kBadVersion, received[0]);
  if (received[1] != 0) return Make(Outcome::kAuthFailed, received[1]);
  return Make(Outcome::kComplete, 0, kShortReplyLength);
}

Socks5Reply::Result Socks5Reply::ParseConnect(std::span<const uint8_t> received) {
  // Five bytes reach the length byte of a domain reply. The shortest reply, one with an empty
  // name, takes seven, so waiting for five never asks for tunnel bytes.
  if (received.size() < kConnectReplyPrefixLength) return Make(Outcome::kNeedMore, 0, kConnectReplyPrefixLength);
  if (received[0] != kVersion) return Make(Outcome::kBadVersion, received[0]);
  // A refusal is reported before the reserved byte and address are looked at, so its code survives
  // even when the rest is malformed.
  if (received[1] != 0) return Make(Outcome::kRefused, received[1]);
  if (received[2] != 0) return Make(Outcome::kBadReserved, received[2]);
  size_t length = 0;
  switch (received[3]) {
    case kAddressIPv4:
      length = 4 + 4 + 2;
      break;
    case kAddressIPv6:
      length = 4 + 16 + 2;
      break;
    case kAddressDomain:
      // Version, code, reserved, type, the length byte, the name, the port.
      length = 4 + 1 + size_t{received[4]} + 2;
      break;
    default:
      return Make(Outcome::kBadAddressType, received[3]);
  }
  if (received.size() < length) return Make(Outcome::kNeedMore, 0, length);
  return Make(Outcome::kComplete, 0, length);
}

std::string Socks5Reply::ReplyCodeText(uint8_t code) {
  switch (code) {
    case 0x01:
      return "general SOCKS server failure";
    case 0x02:
      return "connection not allowed by ruleset";
    case 0x03:
      return "network unreachable";
    case 0x04:
      return "host unreachable";
    case 0x05:
      return "connection refused";
    case 0x06:
      return "TTL expired";
    case 0x07:
      return "command not supported";
    case 0x08:
      return "address type not supported";
    default:
      return "unknow error";
  }
}
