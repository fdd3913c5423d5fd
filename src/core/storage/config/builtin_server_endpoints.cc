/*
 * Maps an application ID to one of six service regions and builds the address lists that go with
 * it. One constant table holds the ID ranges, port, host tag and texts of each region, and the
 * public methods look a region up there by its server type. A type that is not in the table, such
 * as 0, is the default region, with tag "main", port 0 and its own literals. FillAddressLists puts
 * host names together from prefix, number, tag and suffix, and HttpDnsDomain uses the same
 * builder, so both give the same names. Nothing here changes after start-up.
 */
#include "core/storage/config/builtin_server_endpoints.h"

namespace {

struct Region {
  int32_t server_type;
  // Two inclusive ranges of application IDs.
  uint32_t first_low, first_high, second_low, second_high;
  uint16_t port;
  const char* tag;  // the region's label in the built-in host names
  const char* log_text;
  const char* cluster;
};

// The second range of each row is the first one shifted up by 1700000000: 20000000 becomes
// 1720000000. No two ranges overlap, so the order of the rows does not affect a lookup; a new row
// must keep it that way.
constexpr Region kRegions[] = {
    {1, 20000000u, 29999999u, 1720000000u, 1729999999u, 9950, "sgp",
     "set custom server info for Singapore", "&cluster=sgp"},
    {2, 30000000u, 39999999u, 1730000000u, 1739999999u, 9951, "kr",
     "set custom server info for South Korea", "&cluster=kr"},
    {3, 40000000u, 49999999u, 1740000000u, 1749999999u, 9952, "ger",
     "set custom server info for Germany", "&cluster=ger"},
    {4, 50000000u, 59999999u, 1750000000u, 1759999999u, 9960, "ind",
     "set custom server info for India", "&cluster=ind"},
    {5, 60000000u, 69999999u, 1760000000u, 1769999999u, 9970, "jpn",
     "set custom server info for Japan", "&cluster=jpn"},
    {6, 70000000u, 79999999u, 1770000000u, 1779999999u, 9971, "usa",
     "set custom server info for America", "&cluster=usa"},
};

// Host names under the reserved ".example" name; IP literals from the
// documentation ranges (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24,
// 2001:db8::/32).
constexpr char kDomainSuffix[] = ".im.nerova.example";
constexpr char kAnycastRequestUrl[] = "http://203.0.113.80/v4/ConfigGetSvc/GetOpenSSOIPList";
constexpr char kHttpDnsRequestUrl[] = "http://203.0.113.81/d?id=10000";
constexpr uint16_t kExtraPorts[] = {80, 8080, 443, 14000};

// The result points into the constant table, so it stays valid for the whole run. Null stands for
// the default region, and callers must test for it before reading a field.
const Region* FindRegion(int32_t server_type) {
  for (const Region& region : kRegions) {
    if (region.server_type == server_type) return &region;
  }
  return nullptr;
}

// Host("conn-v4-1", "sgp") gives "conn-v4-1.sgp.im.nerova.example".
std::string Host(const char* name, const char* tag) {
  return std::string(name) + "." + tag + kDomainSuffix;
}

im::ServerAddress Tcp(std::string host, uint16_t port, bool is_ipv6) {
  return im::ServerAddress(std::move(host), port, /*channel_type=*/false, is_ipv6);
}

// |count| domains named |prefix|1.. at |port|: the first half IPv4, the
// second half IPv6.
std::vector<im::ServerAddress> DomainList(const char* prefix, const char* tag, int count,
                                          uint16_t port) {
  std::vector<im::ServerAddress> list;
  for (int i = 0; i < count; ++i) {
    bool ipv6 = i >= count / 2;
    // The number restarts at 1 for the IPv6 half: a count of 4 gives v4-1, v4-2, v6-1, v6-2, and a
    // count of 2 gives v4-1, v6-1. The count must be at least 2, since count / 2 is the divisor.
    std::string name = std::string(prefix) + (ipv6 ? "v6-" : "v4-") + std::to_string(i % (count / 2) + 1);
    list.push_back(Tcp(Host(name.c_str(), tag), port, ipv6));
  }
  return list;
}

std::vector<im::ServerAddress> DefaultRegionHardcodeList() {
  const char* kIpv6[] = {"2001:db8:100::1", "2001:db8:100::2", "2001:db8:200::1", "2001:db8:200::2"};
  const char* kIpv4[] = {"198.51.100.10", "198.51.100.20"};
  std::vector<im::ServerAddress> list;
  // The IPv6 literals at 8080, 80, 443 and 14000 in turn, then the IPv4 pair
  // at the same ports.
  const uint16_t kPorts[] = {8080, 80, 443, 14000};
  // Four ports with four IPv6 literals make 16 entries, and the IPv4 loop below adds 8, so the
  // list has 24.
  for (uint16_t port : kPorts) {
    for (const char* ip : kIpv6) list.push_back(Tcp(ip, port, true));
  }
  for (uint16_t port : kPorts) {
    for (const char* ip : kIpv4) list.push_back(Tcp(ip, port, false));
  }
  return list;
}

}  // namespace

int32_t BuiltinServerEndpoints::ServerTypeForAppId(uint32_t sdk_app_id) {
  for (const Region& region : kRegions) {
    // Both ends belong to the range: 29999999 and 1720000000 give type 1, while 80000000 matches
    // no row and gives 0.
    if ((sdk_app_id >= region.first_low && sdk_app_id <= region.first_high) ||
        (sdk_app_id >= region.second_low && sdk_app_id <= region.second_high)) {
      return region.server_type;
    }
  }
  return 0;
}

uint16_t BuiltinServerEndpoints::RegionPort(int32_t server_type) {
  const Region* region = FindRegion(server_type);
  return region != nullptr ? region->port : 0;
}

std::string BuiltinServerEndpoints::ClusterParameter(int32_t server_type) {
  const Region* region = FindRegion(server_type);
  return region != nullptr ? region->cluster : "";
}

std::string BuiltinServerEndpoints::RegionLogText(int32_t server_type) {
  const Region* region = FindRegion(server_type);
  return region != nullptr ? region->log_text : "";
}

void BuiltinServerEndpoints::FillAddressLists(int32_t server_type, bool test_environment,
                                              im::ServerInfoSetting* setting) {
  const Region* region = FindRegion(server_type);
  const char* tag = region != nullptr ? region->tag : "main";
  uint16_t port = region != nullptr ? region->port : 0;
  // Regions 5 and 6 have two domains per list, the others four.
  int count = (server_type == 5 || server_type == 6) ? 2 : 4;

  if (test_environment) {
    // The test domain is entered with port 0 even where the region has a port of its own.
    std::vector<im::ServerAddress> test{Tcp(Host("test", tag), 0, false)};
    // The default region gets the same host a second time, as IPv6 at port 14000; the numbered
    // regions have the one entry.
    if (region == nullptr) test.push_back(Tcp(Host("test", tag), 14000, true));
    setting->localdns_longconnection_address_list = test;
    setting->localdns_shortconnection_address_list = test;
  } else {
    setting->localdns_longconnection_address_list = DomainList("conn-", tag, count, port);
    setting->localdns_shortconnection_address_list = DomainList("short-", tag, count, port);
  }

  // The literals depend on the region alone, so a test environment gets the same ones as a normal
  // one.
  std::vector<im::ServerAddress> hardcode;
  if (region == nullptr) {
    hardcode = DefaultRegionHardcodeList();
  } else if (server_type == 4) {
    // One literal at the region port and the four extra ports, then two more
    // literals at the region port.
    hardcode.push_back(Tcp("203.0.113.14", port, false));
    for (uint16_t extra : kExtraPorts) hardcode.push_back(Tcp("203.0.113.14", extra, false));
    hardcode.push_back(Tcp("203.0.113.24", port, false));
    hardcode.push_back(Tcp("203.0.113.34", port, false));
  } else {
    hardcode.push_back(Tcp("203.0.113.1" + std::to_string(server_type), port, false));
  }
  setting->hardcode_iplist = std::move(hardcode);
}

std::string BuiltinServerEndpoints::HttpDnsDomain(int32_t server_type) {
  const Region* region = FindRegion(server_type);
  int count = (server_type == 5 || server_type == 6) ? 2 : 4;
  // The count is never below 2, so front() has an element. The port is 0 because just the name is
  // read: type 5 gives "conn-v4-1.jpn.im.nerova.example".
  return DomainList("conn-", region != nullptr ? region->tag : "main", count, 0).front().ip;
}

std::string BuiltinServerEndpoints::AnycastRequestUrl() { return kAnycastRequestUrl; }

std::string BuiltinServerEndpoints::HttpDnsRequestUrl() { return kHttpDnsRequestUrl; }
