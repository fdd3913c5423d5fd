// im::NetworkInfo: the current network as the platform network monitor
// reports it; handed to the engine at start (im::SDKConfig) and on every
// change, and kept by the system configuration. A plain value type.
#ifndef NEROVA_CORE_MODEL_SETTINGS_NETWORK_INFO_H_
#define NEROVA_CORE_MODEL_SETTINGS_NETWORK_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/settings/network_interface.h"

namespace im {

class NEROVA_CORE_API NetworkInfo {
 public:
  NetworkInfo();
  NetworkInfo(const NetworkInfo&);
  NetworkInfo(NetworkInfo&&) noexcept;
  NetworkInfo& operator=(const NetworkInfo&);
  NetworkInfo& operator=(NetworkInfo&&) noexcept;
  virtual ~NetworkInfo();

  // "ip_type:%s|network_type:%s|network_id:%s|network_status:%s|%s|
  // initialize_cost_time:%lldms"; the unnamed part names the valid
  // interfaces ("wifi_network_interface:..." and "xg_network_interface:...",
  // joined by "|" when both are valid).
  std::string ToString() const;

  // 1 IPv4, 2 IPv6, 3 both.
  int32_t ip_type = 0;
  // 1 Wi-Fi, 2 2G, 200 wired, 98..121 radio technology codes.
  int32_t network_type = 0;
  // Identity of the network (for Wi-Fi its name, "-" and a suffix).
  std::string network_id;
  NetworkInterface wifi_network_interface;
  NetworkInterface xg_network_interface;
  // 0 disconnected, 1 connecting, 2 connected.
  int32_t network_status = 0;
  // Milliseconds the platform took to learn the network state.
  int64_t initialize_cost_time = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_NETWORK_INFO_H_
