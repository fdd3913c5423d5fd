// im::NetworkInterface: one network interface a socket can be bound to (the
// Wi-Fi or the cellular one). A plain value type.
#ifndef NEROVA_CORE_MODEL_SETTINGS_NETWORK_INTERFACE_H_
#define NEROVA_CORE_MODEL_SETTINGS_NETWORK_INTERFACE_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API NetworkInterface {
 public:
  NetworkInterface();
  NetworkInterface(const NetworkInterface&);
  NetworkInterface(NetworkInterface&&) noexcept;
  NetworkInterface& operator=(const NetworkInterface&);
  NetworkInterface& operator=(NetworkInterface&&) noexcept;
  virtual ~NetworkInterface();

  // The handle is not 0 or the name is not empty.
  bool IsValid() const;
  // The handle in decimal when it is not 0, else the name (maybe empty).
  std::string ToString() const;

  uint64_t network_handle = 0;
  std::string network_interface_name;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_NETWORK_INTERFACE_H_
