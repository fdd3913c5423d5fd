// How the network monitor reads a NetworkSnapshot: which interfaces count as
// Wi-Fi, cellular or tunnel, the IP families in use and whether the machine
// is connected. Pure functions; any thread.
//
// Interface kinds by name:
//  - Wi-Fi: "wl*", and "en0" (the phone's Wi-Fi name, kept so the same lists
//    mean the same on every platform);
//  - wired: "eth*" and "en*" other than "en0", and any other interface that
//    carries a default route. A Linux machine on Ethernet is connected like one
//    on Wi-Fi, so wired interfaces join the Wi-Fi set and give network type 1;
//  - cellular: "wwan*", "rmnet*", "pdp_ip*";
//  - tunnel: "tun*", "utun*", "wg*", "ppp*".
// Addresses are used only on interfaces that are up and not loopback; IPv6
// texts beginning "fe80" and IPv4 texts beginning "169.254" (link-local) are
// skipped.
//
// Result: IP type bits (IPv4 1, IPv6 2) of the Wi-Fi set, else the cellular
// set, else the tunnel set. Connected (status 2) when any of the sets is not
// empty, else disconnected (0). Network type 1 for Wi-Fi/wired (and for a
// tunnel alone, which is not a radio path either), 0 for cellular: the radio
// technology is not known on Linux. The network ID stays empty.
#ifndef NEROVA_PLATFORM_SYSTEM_NETWORK_MEASUREMENT_H_
#define NEROVA_PLATFORM_SYSTEM_NETWORK_MEASUREMENT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/network_snapshot.h"

namespace platform {

enum class InterfaceKind { kOther, kWifi, kWired, kCellular, kTunnel };

inline constexpr int32_t kIPTypeNone = 0;
inline constexpr int32_t kIPTypeV4 = 1;
inline constexpr int32_t kIPTypeV6 = 2;
inline constexpr int32_t kNetworkStatusDisconnected = 0;
inline constexpr int32_t kNetworkStatusConnected = 2;
inline constexpr int32_t kNetworkTypeUnknown = 0;
inline constexpr int32_t kNetworkTypeWifi = 1;

// The monitor's view of the network; every number 0 and the ID empty when
// nothing is known.
struct NetworkState {
  int32_t ip_type = kIPTypeNone;
  int32_t network_type = kNetworkTypeUnknown;
  int32_t network_status = kNetworkStatusDisconnected;
  std::string network_id;
  int64_t initialize_cost_time = 0;  // ms taken by the last measurement
};

InterfaceKind ClassifyInterface(std::string_view name);

// The state described by |snapshot|; initialize_cost_time is left 0 for the
// caller, who times the whole measurement.
NetworkState MeasureNetwork(const NetworkSnapshot& snapshot);

// What of |snapshot| the measurement looks at: each address it counts, with
// its interface, and each interface with a default route, sorted. Two
// snapshots with the same keys are the same network for reachability (a
// loopback, link-local or container address coming and going is not a
// change of the way out).
std::vector<std::string> ReachabilityKeys(const NetworkSnapshot& snapshot);

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_NETWORK_MEASUREMENT_H_
