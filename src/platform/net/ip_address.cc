/*
 * Parses, classifies, compares and prints addresses held as up to 16 bytes plus a length, where
 * length 0 means empty. The text forms go through inet_pton and inet_ntop, and parsing and the
 * factories end in the constructors, which set bytes and length together. Comparisons look only at
 * the bytes within the length.
 */
#include "platform/net/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace net {
namespace {

constexpr uint8_t kIPv4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Longer than any IPv6 literal, even with an embedded dotted quad.
constexpr std::size_t kMaxLiteralLength = 64;

}  // namespace

IPAddress::IPAddress(std::span<const uint8_t> bytes) {
  if (bytes.size() != kIPv4AddressSize && bytes.size() != kIPv6AddressSize) return;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  size_ = static_cast<uint8_t>(bytes.size());
}

IPAddress::IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) : bytes_{b0, b1, b2, b3}, size_(4) {}

IPAddress IPAddress::IPv4Localhost() { return IPAddress(127, 0, 0, 1); }

IPAddress IPAddress::IPv6Localhost() {
  std::array<uint8_t, kIPv6AddressSize> b{};
  b[15] = 1;
  return IPAddress(b);
}

IPAddress IPAddress::IPv4AllZeros() { return IPAddress(0, 0, 0, 0); }

IPAddress IPAddress::IPv6AllZeros() { return IPAddress(std::array<uint8_t, kIPv6AddressSize>{}); }

// Clearing comes first, so each early return below leaves the empty address rather than the
// previous one.
bool IPAddress::AssignFromIPLiteral(std::string_view literal) {
  *this = IPAddress();
  // inet_pton reads a C string, so an embedded NUL would cut the text short
  // and let trailing garbage pass.
  if (literal.empty() || literal.size() > kMaxLiteralLength ||
      literal.find('\0') != std::string_view::npos) {
    return false;
  }
  std::string text(literal);
  std::array<uint8_t, kIPv6AddressSize> b{};
  if (text.find(':') != std::string::npos) {
    if (inet_pton(AF_INET6, text.c_str(), b.data()) != 1) return false;
    *this = IPAddress(std::span<const uint8_t>(b.data(), kIPv6AddressSize));
    return true;
  }
  if (inet_pton(AF_INET, text.c_str(), b.data()) != 1) return false;
  *this = IPAddress(std::span<const uint8_t>(b.data(), kIPv4AddressSize));
  return true;
}

std::optional<IPAddress> IPAddress::FromIPLiteral(std::string_view literal) {
  IPAddress address;
  if (!address.AssignFromIPLiteral(literal)) return std::nullopt;
  return address;
}

bool IPAddress::IsZero() const {
  // The validity check matters because all_of over no bytes is true, which would make an empty
  // address count as zero.
  return IsValid() && std::all_of(bytes_.begin(), bytes_.begin() + size_, [](uint8_t b) { return b == 0; });
}

bool IPAddress::IsLoopback() const {
  if (IsIPv4()) return bytes_[0] == 127;
  if (IsIPv6()) return *this == IPv6Localhost();
  return false;
}

bool IPAddress::IsIPv4MappedIPv6() const {
  return IsIPv6() && std::equal(std::begin(kIPv4MappedPrefix), std::end(kIPv4MappedPrefix), bytes_.begin());
}

AddressFamily IPAddress::GetFamily() const {
  if (IsIPv4()) return ADDRESS_FAMILY_IPV4;
  if (IsIPv6()) return ADDRESS_FAMILY_IPV6;
  return ADDRESS_FAMILY_UNSPECIFIED;
}

std::string IPAddress::ToString() const {
  if (!IsValid()) return std::string();
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(IsIPv4() ? AF_INET : AF_INET6, bytes_.data(), text, sizeof(text)) == nullptr) {
    return std::string();
  }
  return text;
}

bool operator==(const IPAddress& a, const IPAddress& b) {
  return a.size_ == b.size_ && std::equal(a.bytes_.begin(), a.bytes_.begin() + a.size_, b.bytes_.begin());
}

std::strong_ordering operator<=>(const IPAddress& a, const IPAddress& b) {
  if (a.size_ != b.size_) return a.size_ <=> b.size_;
  return std::lexicographical_compare_three_way(a.bytes_.begin(), a.bytes_.begin() + a.size_,
                                                b.bytes_.begin(), b.bytes_.begin() + b.size_);
}

IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address) {
  if (!address.IsIPv4()) return address;
  std::array<uint8_t, IPAddress::kIPv6AddressSize> b{};
  std::copy(std::begin(kIPv4MappedPrefix), std::end(kIPv4MappedPrefix), b.begin());
  // The prefix fills bytes 0 to 11 and the IPv4 address bytes 12 to 15.
  std::copy(address.bytes().begin(), address.bytes().end(), b.begin() + 12);
  return IPAddress(b);
}

IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address) {
  if (!address.IsIPv4MappedIPv6()) return address;
  // The 4 bytes left after the prefix make the constructor choose IPv4.
  return IPAddress(address.bytes().subspan(12));
}

}  // namespace net
