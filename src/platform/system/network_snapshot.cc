/*
 * Builds a snapshot from getifaddrs, for the addresses, and from the kernel's two route tables,
 * read as text, for the default routes. The parsers cut the text into lines and fields as views
 * and copy only the interface names they keep, so their results outlive the text. A route line
 * that does not parse is skipped, and a failing source leaves its part empty without telling the
 * caller.
 */
#include "platform/system/network_snapshot.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>

#include "platform/base/file_util.h"

namespace platform {
namespace {

constexpr std::size_t kMaxRouteFileSize = 4 * 1024 * 1024;

// A run of blanks counts as one separator, so column padding gives no empty fields. The views
// point into the text behind |line| and are good only as long as it lives.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t start = line.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    pos = end;
  }
  return fields;
}

// Takes the whole field or fails: the header word "Destination" starts with the hex digits D and
// e, and only the check of |end| turns it down. On false, |*value| may hold such a partial number.
bool ParseHex(std::string_view text, unsigned long* value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

template <typename LineFn>
void ForEachLine(std::string_view text, LineFn fn) {
  // A last line without a newline is still handed on, and a final newline adds no empty line after
  // it.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

void AddUnique(std::vector<std::string>* names, std::string_view name) {
  if (name.empty() || name == "lo") return;
  if (std::find(names->begin(), names->end(), name) == names->end()) names->emplace_back(name);
}

// A reject route can be up and still carries no traffic, so RTF_UP alone is not enough.
bool IsUsableDefaultRoute(unsigned long flags) { return (flags & RTF_UP) != 0 && (flags & RTF_REJECT) == 0; }

}  // namespace

std::vector<std::string> ParseIPv4DefaultRoutes(std::string_view proc_net_route) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  std::vector<std::string> names;
  ForEachLine(proc_net_route, [&](std::string_view line) {
    std::vector<std::string_view> f = SplitFields(line);
    unsigned long destination = 0, flags = 0, mask = 0;
    if (f.size() < 8 || !ParseHex(f[1], &destination) || !ParseHex(f[3], &flags) || !ParseHex(f[7], &mask)) {
      return;  // the header line, or a line cut short
    }
    if (destination == 0 && mask == 0 && IsUsableDefaultRoute(flags)) AddUnique(&names, f[0]);
  });
  return names;
}

std::vector<std::string> ParseIPv6DefaultRoutes(std::string_view proc_net_ipv6_route) {
  // dest dest_len src src_len next_hop metric refcnt use flags iface
  std::vector<std::string> names;
  ForEachLine(proc_net_ipv6_route, [&](std::string_view line) {
    std::vector<std::string_view> f = SplitFields(line);
    unsigned long prefix = 0, flags = 0;
    if (f.size() < 10 || f[0].size() != 32 || !ParseHex(f[1], &prefix) || !ParseHex(f[8], &flags)) return;
    // Thirty-two hex digits do not fit an unsigned long, so the destination is compared as text. A
    // route to ::/1 passes that test and fails on its prefix length of 1.
    if (f[0].find_first_not_of('0') == std::string_view::npos && prefix == 0 && IsUsableDefaultRoute(flags)) {
      AddUnique(&names, f[9]);
    }
  });
  return names;
}

NetworkSnapshot ReadSystemNetworkSnapshot() {
  NetworkSnapshot snapshot;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      // getifaddrs can list an interface that has no address, with a null ifa_addr.
      if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
      InterfaceAddress address;
      address.name = entry->ifa_name;
      address.up = (entry->ifa_flags & IFF_UP) != 0;
      address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
      char text[INET6_ADDRSTRLEN] = {};
      if (entry->ifa_addr->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) == nullptr) continue;
        address.family = AddressFamily::kIPv4;
      } else if (entry->ifa_addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
        if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text)) == nullptr) continue;
        address.family = AddressFamily::kIPv6;
      } else {
        continue;  // link-layer (AF_PACKET) entries carry no IP address
      }
      address.address = text;
      snapshot.addresses.push_back(std::move(address));
    }
    // The names and addresses were copied into strings, so the list can go. The loop above skips
    // entries with continue, since a return there would leak the list.
    freeifaddrs(list);
  }
  std::string routes;
  if (base::ReadFileToString("/proc/net/route", &routes, kMaxRouteFileSize)) {
    snapshot.default_route_interfaces = ParseIPv4DefaultRoutes(routes);
  }
  if (base::ReadFileToString("/proc/net/ipv6_route", &routes, kMaxRouteFileSize)) {
    // Merged through AddUnique, so an interface with default routes in both families appears once.
    for (const std::string& name : ParseIPv6DefaultRoutes(routes)) {
      AddUnique(&snapshot.default_route_interfaces, name);
    }
  }
  return snapshot;
}

}  // namespace platform
