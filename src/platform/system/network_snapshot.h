// A snapshot of the machine's network set-up as the network monitor needs it:
// the interface addresses (from getifaddrs, written as text with inet_ntop)
// and the interfaces that carry a default route (from /proc/net/route and
// /proc/net/ipv6_route). The monitor takes the snapshot through a
// NetworkSnapshotSource, so tests can hand in any interface list.
// No state; any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_NETWORK_SNAPSHOT_H_
#define NEROVA_PLATFORM_SYSTEM_NETWORK_SNAPSHOT_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AddressFamily { kIPv4, kIPv6, kOther };

// One address of one interface.
struct InterfaceAddress {
  std::string name;     // "eth0", "wlan0", "en0", ...
  AddressFamily family = AddressFamily::kOther;
  std::string address;  // inet_ntop text, e.g. "192.0.2.2", "fe80::1"
  bool up = true;
  bool loopback = false;
};

struct NetworkSnapshot {
  std::vector<InterfaceAddress> addresses;
  // Names of the interfaces that carry an IPv4 or IPv6 default route.
  std::vector<std::string> default_route_interfaces;
};

using NetworkSnapshotSource = std::function<NetworkSnapshot()>;

// The running machine's snapshot. A failed getifaddrs gives no addresses; an
// unreadable route file gives no default routes.
NetworkSnapshot ReadSystemNetworkSnapshot();

// Interfaces with an up, non-rejecting default route in the texts of
// /proc/net/route and /proc/net/ipv6_route (loopback excluded).
std::vector<std::string> ParseIPv4DefaultRoutes(std::string_view proc_net_route);
std::vector<std::string> ParseIPv6DefaultRoutes(std::string_view proc_net_ipv6_route);

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_NETWORK_SNAPSHOT_H_
