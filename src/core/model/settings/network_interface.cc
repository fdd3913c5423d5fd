/*
 * Defines the special members out of line, plus two queries over public fields in which a non-zero
 * handle counts first and the name is the fallback.
 */
#include "core/model/settings/network_interface.h"

namespace im {

NetworkInterface::NetworkInterface() = default;
NetworkInterface::NetworkInterface(const NetworkInterface&) = default;
NetworkInterface::NetworkInterface(NetworkInterface&&) noexcept = default;
NetworkInterface& NetworkInterface::operator=(const NetworkInterface&) = default;
NetworkInterface& NetworkInterface::operator=(NetworkInterface&&) noexcept = default;
NetworkInterface::~NetworkInterface() = default;

bool NetworkInterface::IsValid() const {
  return network_handle != 0 || !network_interface_name.empty();
}

std::string NetworkInterface::ToString() const {
  // The handle wins when both are set: handle 12 with name "wlan0" gives "12".
  if (network_handle != 0) return std::to_string(network_handle);
  return network_interface_name;
}

}  // namespace im
