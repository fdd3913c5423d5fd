// im::ServerInfoSetting: the addresses and switches of one server
// environment (region, public key, anycast, HTTP DNS, local-DNS, pushed and
// built-in address lists). Kept by the system configuration. A plain value
// type; the public key appears in the text form only as its length.
#ifndef NEROVA_CORE_MODEL_SERVER_SERVER_INFO_SETTING_H_
#define NEROVA_CORE_MODEL_SERVER_SERVER_INFO_SETTING_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/server/server_address.h"

namespace im {

class NEROVA_CORE_API ServerInfoSetting {
 public:
  ServerInfoSetting();
  ServerInfoSetting(const ServerInfoSetting&);
  ServerInfoSetting(ServerInfoSetting&&) noexcept;
  ServerInfoSetting& operator=(const ServerInfoSetting&);
  ServerInfoSetting& operator=(ServerInfoSetting&&) noexcept;
  virtual ~ServerInfoSetting();

  // Every field back to its default.
  void Reset();
  std::string ToString() const;

  // Region: 1 Singapore .. 6 America, 255 custom, other the default region.
  int32_t server_type = 0;
  // Server public key text for the login key exchange.
  std::string server_public_key;
  bool is_first_ip_prior = false;
  bool is_anycast_enabled = false;
  // Expiry of the anycast lists (server-time seconds).
  uint32_t anycast_cache_timeout = 0;
  std::string anycast_request_url;
  // Anycast lists by network identifier.
  std::map<std::string, std::vector<ServerAddress>> anycast_iplist_map;
  std::string httpdns_request_url;
  std::vector<ServerAddress> localdns_longconnection_address_list;
  std::vector<ServerAddress> localdns_shortconnection_address_list;
  bool is_force_use_push_iplist = false;
  // Expiry of the pushed lists (server-time seconds).
  uint32_t push_iplist_timeout = 0;
  std::map<std::string, std::vector<ServerAddress>> push_iplist_map;
  std::vector<ServerAddress> hardcode_iplist;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SERVER_SERVER_INFO_SETTING_H_
