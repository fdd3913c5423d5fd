// An IPv4 or IPv6 address as a small value: the 4 or 16 address bytes in
// network order, or nothing (an empty, invalid address). Parsed from and
// printed as the usual text forms. A plain value type: copy it freely and use
// it on any thread.
#ifndef NEROVA_PLATFORM_NET_IP_ADDRESS_H_
#define NEROVA_PLATFORM_NET_IP_ADDRESS_H_

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

enum AddressFamily {
  ADDRESS_FAMILY_UNSPECIFIED = 0,
  ADDRESS_FAMILY_IPV4 = 1,
  ADDRESS_FAMILY_IPV6 = 2,
};

class IPAddress {
 public:
  static constexpr std::size_t kIPv4AddressSize = 4;
  static constexpr std::size_t kIPv6AddressSize = 16;

  // An empty address: not valid, ToString() gives "".
  IPAddress() = default;
  // Takes 4 or 16 bytes; any other length gives an empty address.
  explicit IPAddress(std::span<const uint8_t> bytes);
  IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

  static IPAddress IPv4Localhost();
  static IPAddress IPv6Localhost();
  static IPAddress IPv4AllZeros();
  static IPAddress IPv6AllZeros();

  // Parses a dotted-quad IPv4 literal ("192.0.2.1") or an IPv6 literal
  // ("2001:db8::1", "::ffff:192.0.2.1"). Brackets, zone suffixes ("%eth0"),
  // surrounding blanks, shortened IPv4 forms ("1.2.3") and leading zeros in an
  // IPv4 part are refused. On failure the address becomes empty and false is
  // returned.
  bool AssignFromIPLiteral(std::string_view literal);
  // The same as a factory: nothing when |literal| is not an address.
  static std::optional<IPAddress> FromIPLiteral(std::string_view literal);

  bool IsIPv4() const { return size_ == kIPv4AddressSize; }
  bool IsIPv6() const { return size_ == kIPv6AddressSize; }
  // True for a 4- or 16-byte address.
  bool IsValid() const { return IsIPv4() || IsIPv6(); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // True for 0.0.0.0 and ::.
  bool IsZero() const;
  // 127.0.0.0/8 and ::1.
  bool IsLoopback() const;
  // ::ffff:a.b.c.d
  bool IsIPv4MappedIPv6() const;
  AddressFamily GetFamily() const;

  // The address bytes in network order (empty for an empty address).
  std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }
  std::vector<uint8_t> CopyBytesToVector() const { return {bytes_.begin(), bytes_.begin() + size_}; }

  // "192.0.2.1", "2001:db8::1" (the shortest form, lower case; a v4-mapped
  // address prints as "::ffff:192.0.2.1"); "" for an empty address.
  std::string ToString() const;

  // Addresses order by length first (IPv4 before IPv6), then by bytes.
  friend bool operator==(const IPAddress& a, const IPAddress& b);
  friend std::strong_ordering operator<=>(const IPAddress& a, const IPAddress& b);

 private:
  std::array<uint8_t, kIPv6AddressSize> bytes_{};
  uint8_t size_ = 0;
};

// ::ffff:a.b.c.d for an IPv4 address; other addresses are returned unchanged.
IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address);
// a.b.c.d for ::ffff:a.b.c.d; other addresses are returned unchanged.
IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address);

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_IP_ADDRESS_H_
