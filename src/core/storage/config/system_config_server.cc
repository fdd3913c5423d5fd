// The server-environment half of SystemConfig: regions and built-in
// endpoints, the app's custom setting, the configured connection domains and
// hard-coded lists, and the pushed and anycast address lists with their
// expiry.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/builtin_server_endpoints.h"
#include "core/storage/config/system_config.h"

namespace {

// Wi-Fi networks whose name the platform could not read.
constexpr char kUnknownSsid[] = "<unknown ssid>";

// The pushed and anycast lists are cached per network identifier, and a
// device meets ever new networks (one per access point): only so many are
// kept, so that the configuration file stays within what Load reads back.
constexpr size_t kMaxNetworkLists = 32;

using AddressLists = std::map<std::string, std::vector<im::ServerAddress>>;

// Drops lists other than |keep| (in key order) down to the bound.
void BoundNetworkLists(AddressLists* lists, const std::string& keep) {
  // Stops as soon as the size is within the bound. With 33 lists and |keep| first in key order,
  // the first step passes over it, the second erases the next list, and 32 remain. erase returns
  // the following iterator, since the erased one can no longer be advanced.
  for (auto it = lists->begin(); lists->size() > kMaxNetworkLists && it != lists->end();) {
    if (it->first == keep) {
      ++it;
    } else {
      it = lists->erase(it);
    }
  }
}

}  // namespace

// Fills default_server_ from the built-in values. The region follows from sdk_app_id_ and the
// addresses also from test_environment_, so both must be set beforehand; ResetFileFields in turn
// relies on the server_type stored here.
void SystemConfig::AdjustDefaultServerInfo() {
  default_server_.server_public_key = KeySettings::GetInstance().Get(KeyId::kServerPublicKey);
  default_server_.anycast_request_url = BuiltinServerEndpoints::AnycastRequestUrl();
  default_server_.httpdns_request_url = BuiltinServerEndpoints::HttpDnsRequestUrl();
  int32_t server_type = BuiltinServerEndpoints::ServerTypeForAppId(sdk_app_id_);
  default_server_.server_type = server_type;
  BuiltinServerEndpoints::FillAddressLists(server_type, test_environment_, &default_server_);
  // Type 0 leaves the anycast flag as it was. For other types this is a default that
  // bool_is_anycast_enabled from the file can still override.
  if (server_type != 0) {
    default_server_.is_anycast_enabled = true;
    NEROVA_LOG(kLogInfo, "%s", BuiltinServerEndpoints::RegionLogText(server_type).c_str());
  }
}

// Kept apart from default_server_, which is the one BuildFileDictionary saves, so a custom setting
// does not reach the file. Passing a setting with no long-connection addresses switches back to
// the default servers.
void SystemConfig::SetCustomServerInfo(const im::ServerInfoSetting& setting) {
  custom_server_ = setting;
}

// The long-connection list alone decides: a setting that has just short-connection addresses
// counts as no custom server.
bool SystemConfig::HasCustomServerInfo() const {
  return !custom_server_.localdns_longconnection_address_list.empty();
}

int32_t SystemConfig::GetServerType() const {
  return HasCustomServerInfo() ? BuiltinServerEndpoints::kCustomServerType
                               : default_server_.server_type;
}

// A custom server without a key of its own falls back to the default key.
std::string SystemConfig::GetServerPublicKey() const {
  if (HasCustomServerInfo() && !custom_server_.server_public_key.empty()) {
    return custom_server_.server_public_key;
  }
  return default_server_.server_public_key;
}

std::string SystemConfig::GetHttpDNSKey() const {
  return KeySettings::GetInstance().Get(KeyId::kHttpDnsKey);
}

// An address from the server configuration wins over the built-in one. "&dn=" is appended
// directly, so either address must already contain a query. The domain travels enciphered and in
// hex, two characters per byte: 16 bytes become 32 characters.
std::string SystemConfig::GetURLForHttpDNS() const {
  std::string domain = BuiltinServerEndpoints::HttpDnsDomain(default_server_.server_type);
  std::string url = server_config_.GetString("network_http_dns_address");
  if (url.empty()) url = default_server_.httpdns_request_url;
  std::string enciphered;
  if (!DesEcbEncrypt(domain, &enciphered, GetHttpDNSKey())) {
    NEROVA_LOG(kLogError, "http dns key invalid|key_size:%zu", GetHttpDNSKey().size());
  }
  return url + "&dn=" + CommonUtil::HexEncode(enciphered.data(), enciphered.size());
}

// With a custom server the call is logged as unexpected but still answered with the region's port.
uint16_t SystemConfig::GetPortForHttpDNS() const {
  if (HasCustomServerInfo()) {
    NEROVA_LOG(kLogError, "Unexpect here, custom server has not supported httpdns.");
  }
  return BuiltinServerEndpoints::RegionPort(default_server_.server_type);
}

// Here the parameters start with "?", so unlike the HTTP DNS address the base must not have a
// query yet. App id 7 and tiny id 9 give "?sdkappid=7&tinyid=9" followed by the cluster parameter.
// A tiny id of 0 counts as unknown and is left out.
std::string SystemConfig::GetURLForAnycast() {
  std::string parameters = "?sdkappid=" + std::to_string(sdk_app_id_);
  TicketPtr ticket = GetLoginUserTicket();
  if (ticket != nullptr && ticket->tiny_id != 0) {
    parameters += "&tinyid=" + std::to_string(ticket->tiny_id);
  }
  parameters += BuiltinServerEndpoints::ClusterParameter(default_server_.server_type);
  std::string configured = server_config_.GetString("network_anycast_address");
  if (!configured.empty()) return configured + parameters;
  if (HasCustomServerInfo()) {
    NEROVA_LOG(kLogError, "Unexpect here, custom server has not supported anycast iplist.");
  }
  return default_server_.anycast_request_url + parameters;
}

// ip_type 2 settles it, 3 leaves the choice to ipv6_prior_, and other values mean IPv4.
bool SystemConfig::IsIPv6Preferred() const {
  if (network_info_.ip_type == 2) return true;
  if (network_info_.ip_type == 3) return ipv6_prior_;
  return false;
}

// A preference, not a strict filter: when no address has the preferred family the whole list is
// returned. Three IPv4 addresses with IPv6 preferred give back all three, so the result is empty
// just when the input is.
std::vector<im::ServerAddress> SystemConfig::FilterByFamily(
    const std::vector<im::ServerAddress>& list) const {
  bool ipv6 = IsIPv6Preferred();
  std::vector<im::ServerAddress> kept;
  for (const im::ServerAddress& address : list) {
    if (address.is_ipv6 == ipv6) kept.push_back(address);
  }
  return kept.empty() ? list : kept;
}

// Returns a reference to a member, so it must not outlive this object, and a later
// SetCustomServerInfo can change what it shows.
const im::ServerInfoSetting& SystemConfig::ActiveServerInfo() const {
  return HasCustomServerInfo() ? custom_server_ : default_server_;
}

// A domain from the server configuration for the preferred family comes first and is returned
// alone. If the object or that family's string is missing, the active setting's list is used,
// filtered by family.
std::vector<im::ServerAddress> SystemConfig::GetConnectionDomainAddressList(
    bool long_connection) const {
  imjson::Value domain = server_config_.GetValue(
      long_connection ? "network_long_connection_domain" : "network_short_connection_domain");
  if (domain.GetType() == imjson::ObjectValue) {
    const imjson::Object& object = domain.object_ref();
    // Stays 0 when the port is missing or not an integer; the configured domain is returned all
    // the same.
    uint64_t port = 0;
    if (object.HasKey("port") && ServerConfigValues::IsInteger(object["port"])) {
      port = object["port"].ToUInt64();
    }
    bool ipv6 = IsIPv6Preferred();
    const char* family = ipv6 ? "ipv6" : "ipv4";
    if (object.HasKey(family) && object[family].GetType() == imjson::StringValue) {
      return {im::ServerAddress(object[family].string_ref(), static_cast<uint16_t>(port),
                                /*channel_type=*/false, ipv6)};
    }
  }
  const im::ServerInfoSetting& setting = ActiveServerInfo();
  return FilterByFamily(long_connection ? setting.localdns_longconnection_address_list
                                        : setting.localdns_shortconnection_address_list);
}

bool SystemConfig::HasShortConnectionDomain() const {
  return !GetConnectionDomainAddressList(false).empty();
}

// The configured list for the preferred family replaces the built-in one when at least one item is
// usable. Items without a string ip or an integer port are skipped one by one and do not spoil the
// rest.
std::vector<im::ServerAddress> SystemConfig::GetHardcodeIPList() const {
  imjson::Value configured = server_config_.GetValue("network_hardcode_ip_list");
  if (configured.GetType() == imjson::ObjectValue) {
    bool ipv6 = IsIPv6Preferred();
    const char* family = ipv6 ? "ipv6" : "ipv4";
    const imjson::Object& object = configured.object_ref();
    if (object.HasKey(family) && object[family].GetType() == imjson::ArrayValue) {
      std::vector<im::ServerAddress> list;
      for (const imjson::Value& item : object[family].array_ref()) {
        if (item.GetType() != imjson::ObjectValue || !item.HasKey("ip") || !item.HasKey("port")) {
          continue;
        }
        const imjson::Value& ip = item.object_ref()["ip"];
        const imjson::Value& port = item.object_ref()["port"];
        if (ip.GetType() != imjson::StringValue || !ServerConfigValues::IsInteger(port)) continue;
        auto port16 = static_cast<uint16_t>(port.ToUInt64());
        if (port16 == 0 || ip.string_ref().empty()) continue;
        list.emplace_back(ip.string_ref(), port16, /*channel_type=*/false, ipv6);
      }
      // An array with no usable item falls through to the built-in list, so this method does not
      // return an empty configured list.
      if (!list.empty()) return list;
    }
  }
  if (HasCustomServerInfo()) {
    NEROVA_LOG(kLogError, "Unexpect here, custom server has not supported hardcode iplist.");
  }
  return FilterByFamily(default_server_.hardcode_iplist);
}

// Replaces the list of one network, while the force flag and the expiry instant are single values
// shared by all networks. With server time 1000 and a timeout of 600, the instant stored is 1600.
void SystemConfig::SetPushIPList(const std::string& network_identifier,
                                 std::vector<im::ServerAddress> list, bool force,
                                 uint32_t timeout_seconds) {
  push_list_valid_ = true;
  default_server_.push_iplist_map[network_identifier] = std::move(list);
  // The key just stored is passed as the one to keep, so trimming cannot remove the new list.
  BoundNetworkLists(&default_server_.push_iplist_map, network_identifier);
  default_server_.is_force_use_push_iplist = force;
  // Expiry instants are kept as 32-bit server-time seconds (the file's form).
  default_server_.push_iplist_timeout = static_cast<uint32_t>(NowServerSeconds() + timeout_seconds);
  Save();
}

// Does not look at the expiry; HasValidPushIPList is where that is judged. An unknown network
// gives an empty list.
std::vector<im::ServerAddress> SystemConfig::GetPushIPList(
    const std::string& network_identifier) const {
  auto it = default_server_.push_iplist_map.find(network_identifier);
  return it != default_server_.push_iplist_map.end() ? it->second
                                                     : std::vector<im::ServerAddress>();
}

// Says whether the pushed list of the current network may be used. There must be a non-empty list
// in each case; the conditions below decide whether it still counts.
bool SystemConfig::HasValidPushIPList() const {
  std::string key = GetNetworkIdentifier();
  auto it = default_server_.push_iplist_map.find(key);
  bool has_list = it != default_server_.push_iplist_map.end() && !it->second.empty();
  // SetPushIPList sets the flag, and with it the expiry is not consulted. While it is unset, a
  // list from the file has to pass the conditions that follow.
  if (push_list_valid_ && has_list) return true;
  bool identifiable = IsNetworkIdentifiable();
  // On an identifiable network the server's switch is enough and the expiry plays no part.
  // Otherwise the list must be forced and not expired: with an instant of 1600 it counts at 1599
  // and no longer at 1600.
  if ((identifiable && IsLocalIPListPrior()) ||
      (!identifiable && default_server_.is_force_use_push_iplist &&
       NowServerSeconds() < default_server_.push_iplist_timeout)) {
    return has_list;
  }
  return false;
}

void SystemConfig::SetForceUsePushIPList(bool force) {
  default_server_.is_force_use_push_iplist = force;
  Save();
}

// As with the pushed lists, the expiry instant is shared, so storing one network's list also moves
// the expiry of the others.
void SystemConfig::SetAnycastIPList(const std::string& network_identifier,
                                    std::vector<im::ServerAddress> list,
                                    uint32_t timeout_seconds) {
  default_server_.anycast_iplist_map[network_identifier] = std::move(list);
  BoundNetworkLists(&default_server_.anycast_iplist_map, network_identifier);
  default_server_.anycast_cache_timeout =
      static_cast<uint32_t>(NowServerSeconds() + timeout_seconds);
  Save();
}

// Not const because an expired list is emptied in place. The network's key stays in the map, but
// AppendAddresses writes nothing for an empty list, so the next save leaves it out. The list
// counts as expired from the exact instant on.
std::vector<im::ServerAddress> SystemConfig::GetAnycastIPList(
    const std::string& network_identifier) {
  auto it = default_server_.anycast_iplist_map.find(network_identifier);
  if (it == default_server_.anycast_iplist_map.end()) return {};
  if (NowServerSeconds() >= default_server_.anycast_cache_timeout) it->second.clear();
  return it->second;
}

void SystemConfig::SetAnycastEnabled(bool enabled) {
  default_server_.is_anycast_enabled = enabled;
  Save();
}

void SystemConfig::SetFirstIPPrior(bool prior) {
  default_server_.is_first_ip_prior = prior;
  Save();
}

bool SystemConfig::IsLocalIPListPrior() const {
  return server_config_.GetSwitch("network_enable_local_iplist_prior");
}

bool SystemConfig::IsConcurrentRequestIPListEnabled() const {
  return server_config_.GetSwitch("network_enable_concurrent_request_iplist");
}

// Tells whether the network identifier can be relied on to name one particular network. The listed
// types qualify by number alone, with both ends of the ranges included, so 105 and 116 to 119 do
// not. Type 1 also needs a readable name in network_id.
bool SystemConfig::IsNetworkIdentifiable() const {
  int32_t type = network_info_.network_type;
  if (type == 2 || type == 98 || type == 99 || (type >= 101 && type <= 104) ||
      (type >= 106 && type <= 115) || type == 120 || type == 121) {
    return true;
  }
  if (type != 1) return false;
  const std::string& id = network_info_.network_id;
  // Cuts at the last dash because a name can contain dashes itself: "lab-2-x" gives "lab-2". An id
  // without a dash, or with nothing before it, has no name and fails.
  size_t dash = id.rfind('-');
  if (dash == std::string::npos) return false;
  std::string name = id.substr(0, dash);
  return !name.empty() && name != kUnknownSsid;
}

// The key under which the pushed lists are looked up, for example "1_lab-2-x_3". The ip type is
// part of it, so the same network has separate lists per ip type. These keys are saved in the file
// as they are, so lists stored under an older format would no longer be found after a change here.
std::string SystemConfig::GetNetworkIdentifier() const {
  return std::to_string(network_info_.network_type) + "_" + network_info_.network_id + "_" +
         std::to_string(network_info_.ip_type);
}
