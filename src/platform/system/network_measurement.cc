/*
 * Turns a network snapshot into the monitor's state in two steps: an address is first dropped or
 * given a family bit, then its interface name decides the kind it counts for. MeasureNetwork ORs
 * the bits per kind and picks one set by priority, while ReachabilityKeys lists what was counted
 * as text. Both go through CountedKind, so a change to its rules moves the state and the keys
 * together.
 */
#include "platform/system/network_measurement.h"

#include <algorithm>

namespace platform {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view prefix) { return StartsWith(text, prefix); });
}

// The family bit of a usable address, 0 for one that is skipped.
int32_t FamilyBit(const InterfaceAddress& address) {
  if (!address.up || address.loopback || address.address.empty()) return 0;
  switch (address.family) {
    case AddressFamily::kIPv6:
      return StartsWith(address.address, "fe80") ? 0 : kIPTypeV6;
    case AddressFamily::kIPv4:
      return StartsWith(address.address, "169.254") ? 0 : kIPTypeV4;
    case AddressFamily::kOther:
      return 0;
  }
  return 0;
}

// The kind an address counts for, with its family bit in |*bit|; kOther (bit
// 0) for an address the measurement skips.
InterfaceKind CountedKind(const InterfaceAddress& address, const std::vector<std::string>& default_routes,
                          int32_t* bit) {
  *bit = FamilyBit(address);
  // Decided before the name is looked at, so a wlan0 that is down yields kOther and not kWifi.
  if (*bit == 0) return InterfaceKind::kOther;
  InterfaceKind kind = ClassifyInterface(address.name);
  // An unnamed kind that carries the default route (a bridge, a bond) is the
  // machine's way out: treat it as wired.
  if (kind == InterfaceKind::kOther &&
      std::find(default_routes.begin(), default_routes.end(), address.name) != default_routes.end()) {
    kind = InterfaceKind::kWired;
  }
  if (kind == InterfaceKind::kOther) *bit = 0;
  return kind;
}

}  // namespace

InterfaceKind ClassifyInterface(std::string_view name) {
  // The order of the tests matters: "en0" must be caught here, before the wider "en" prefix below
  // makes it wired.
  if (name == "en0" || StartsWith(name, "wl")) return InterfaceKind::kWifi;
  if (StartsWithAny(name, {"wwan", "rmnet", "pdp_ip"})) return InterfaceKind::kCellular;
  if (StartsWithAny(name, {"tun", "utun", "wg", "ppp"})) return InterfaceKind::kTunnel;
  if (StartsWithAny(name, {"eth", "en"})) return InterfaceKind::kWired;
  return InterfaceKind::kOther;
}

std::vector<std::string> ReachabilityKeys(const NetworkSnapshot& snapshot) {
  std::vector<std::string> keys;
  for (const InterfaceAddress& address : snapshot.addresses) {
    int32_t bit = 0;
    if (CountedKind(address, snapshot.default_route_interfaces, &bit) == InterfaceKind::kOther) continue;
    keys.push_back("address " + address.name + " " + address.address);
  }
  // Routes are keyed even when their interface has no counted address, so a default route coming
  // or going changes the list.
  for (const std::string& name : snapshot.default_route_interfaces) keys.push_back("route " + name);
  // std::unique drops only neighbouring duplicates, so the sort must come first; it also makes the
  // keys independent of the snapshot's order.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

NetworkState MeasureNetwork(const NetworkSnapshot& snapshot) {
  int32_t wifi = 0;
  int32_t cellular = 0;
  int32_t tunnel = 0;
  for (const InterfaceAddress& address : snapshot.addresses) {
    int32_t bit = 0;
    const InterfaceKind kind = CountedKind(address, snapshot.default_route_interfaces, &bit);
    switch (kind) {
      case InterfaceKind::kWifi:
      case InterfaceKind::kWired:
        wifi |= bit;
        break;
      case InterfaceKind::kCellular:
        cellular |= bit;
        break;
      case InterfaceKind::kTunnel:
        tunnel |= bit;
        break;
      case InterfaceKind::kOther:
        break;
    }
  }

  NetworkState state;
  // The sets are not merged: wlan0 with both families (1 | 2 = 3) beside a cellular IPv6 address
  // gives 3, and that cellular address alone gives 2.
  state.ip_type = wifi != 0 ? wifi : (cellular != 0 ? cellular : tunnel);
  // A tunnel beside cellular goes to the second branch, so a VPN over a cellular link keeps type
  // 0. With all three sets empty neither branch runs and the defaults stand, which mean
  // disconnected.
  if (wifi != 0 || (cellular == 0 && tunnel != 0)) {
    state.network_type = kNetworkTypeWifi;
    state.network_status = kNetworkStatusConnected;
  } else if (cellular != 0) {
    state.network_type = kNetworkTypeUnknown;
    state.network_status = kNetworkStatusConnected;
  }
  return state;
}

}  // namespace platform
