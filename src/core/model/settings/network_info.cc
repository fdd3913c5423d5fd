/*
 * Supplies the network state's value operations and its text form, which first collects the valid
 * interfaces and then places them between the status and the cost time.
 */
#include "core/model/settings/network_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

NetworkInfo::NetworkInfo() = default;
NetworkInfo::NetworkInfo(const NetworkInfo&) = default;
NetworkInfo::NetworkInfo(NetworkInfo&&) noexcept = default;
NetworkInfo& NetworkInfo::operator=(const NetworkInfo&) = default;
NetworkInfo& NetworkInfo::operator=(NetworkInfo&&) noexcept = default;
NetworkInfo::~NetworkInfo() = default;

std::string NetworkInfo::ToString() const {
  std::string interfaces;
  if (wifi_network_interface.IsValid()) {
    interfaces = "wifi_network_interface:" + wifi_network_interface.ToString();
  }
  if (xg_network_interface.IsValid()) {
    // The bar is needed only after a Wi-Fi part; a lone xg part starts without one.
    if (!interfaces.empty()) interfaces += "|";
    interfaces += "xg_network_interface:" + xg_network_interface.ToString();
  }
  // With neither interface valid, interfaces is empty and two bars stand side by side before
  // initialize_cost_time.
  return internal::Format(
      "ip_type:%s|network_type:%s|network_id:%s|network_status:%s|%s|initialize_cost_time:%lldms",
      IPTypeToString(ip_type).c_str(), NetworkTypeToString(network_type).c_str(),
      network_id.c_str(), NetworkStatusToString(network_status).c_str(), interfaces.c_str(),
      internal::Ll(initialize_cost_time));
}

}  // namespace im
