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

}  // namespace

InterfaceKind ClassifyInterface(std::string_view name) {
  if (name == "en0" || StartsWith(name, "wl")) return InterfaceKind::kWifi;
  if (StartsWithAny(name, {"wwan", "rmnet", "pdp_ip"})) return InterfaceKind::kCellular;
  if (StartsWithAny(name, {"tun", "utun", "wg", "ppp"})) return InterfaceKind::kTunnel;
  if (StartsWithAny(name, {"eth", "en"})) return InterfaceKind::kWired;
  return InterfaceKind::kOther;
}

NetworkState MeasureNetwork(const NetworkSnapshot& snapshot) {
  int32_t wifi = 0;
  int32_t cellular = 0;
  int32_t tunnel = 0;
  for (const InterfaceAddress& address : snapshot.addresses) {
    const int32_t bit = FamilyBit(address);
    if (bit == 0) continue;
    InterfaceKind kind = ClassifyInterface(address.name);
    if (kind == InterfaceKind::kOther) {
      const auto& routes = snapshot.default_route_interfaces;
      // An unnamed kind that carries the default route (a bridge, a bond) is
      // the machine's way out: treat it as wired.
      if (std::find(routes.begin(), routes.end(), address.name) != routes.end()) kind = InterfaceKind::kWired;
    }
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
  state.ip_type = wifi != 0 ? wifi : (cellular != 0 ? cellular : tunnel);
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
