// IKEVNetworkCenterObserver: receives each network change from the platform
// network monitor. The C++ interface manager implements it and passes every
// record on to the engine. The monitor does not own it.
//
// Thread: OnNetworkChanged is called on the monitor's watcher thread
// ("network_watch"), one call at a time; the receiver moves the work to the
// thread it needs.
#ifndef NEROVA_API_CPP_PLATFORM_IKEV_NETWORK_CENTER_OBSERVER_H_
#define NEROVA_API_CPP_PLATFORM_IKEV_NETWORK_CENTER_OBSERVER_H_

#include "core/model/settings/network_info.h"

namespace platform {

class IKEVNetworkCenterObserver {
 public:
  virtual ~IKEVNetworkCenterObserver() = default;
  virtual void OnNetworkChanged(const im::NetworkInfo& network_info) = 0;
};

}  // namespace platform

#endif  // NEROVA_API_CPP_PLATFORM_IKEV_NETWORK_CENTER_OBSERVER_H_
