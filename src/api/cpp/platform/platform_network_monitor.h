// PlatformNetworkMonitor: the platform network monitor as the C++ interface
// manager uses it. A thin layer over platform::LinuxNetworkMonitor (which
// measures the network and watches netlink) that speaks im::NetworkInfo.
// It lives here, above the data model, because the platform library sits
// below the model library.
//
// The manager creates one monitor with itself and keeps it for its life.
// SetNetworkObserver, RemoveNetworkObserver and destruction happen on the
// manager's thread (the one running InitSDK/UnInitSDK); the getters may be
// called from any thread. Changes reach the observer on the watcher thread
// "network_watch", one at a time, every change of the way out (also one that
// leaves every value the same; see LinuxNetworkMonitor for what counts),
// never after RemoveNetworkObserver returns.
#ifndef NEROVA_API_CPP_PLATFORM_PLATFORM_NETWORK_MONITOR_H_
#define NEROVA_API_CPP_PLATFORM_PLATFORM_NETWORK_MONITOR_H_

#include <cstdint>
#include <functional>
#include <string>

#include "api/cpp/platform/ikev_network_center_observer.h"
#include "core/model/settings/network_info.h"
#include "platform/system/linux_network_monitor.h"

namespace platform {

class PlatformNetworkMonitor {
 public:
  // Watches the running machine.
  PlatformNetworkMonitor();
  // Reads the network from |source| and times measurements with |steady_ms|
  // (null: the system clock); for tests.
  PlatformNetworkMonitor(NetworkSnapshotSource source, std::function<int64_t()> steady_ms);
  virtual ~PlatformNetworkMonitor();
  PlatformNetworkMonitor(const PlatformNetworkMonitor&) = delete;
  PlatformNetworkMonitor& operator=(const PlatformNetworkMonitor&) = delete;

  // Measures once and starts watching, in place of any earlier observer. The
  // observer is not called for this first measurement; read the getters. A
  // null observer measures and watches but hears nothing.
  void SetNetworkObserver(IKEVNetworkCenterObserver* observer);

  // Stops watching: no further change reaches the observer, and the getters
  // answer 0 and empty text.
  void RemoveNetworkObserver();

  // The last measurement; 0 / empty while no observer is set.
  uint32_t GetIPType() const;
  uint32_t GetNetworkType() const;
  uint32_t GetNetworkStatus() const;
  std::string GetNetworkID() const;
  int64_t GetInitializeCostTime() const;

  // The last measurement as a record (interfaces left empty).
  im::NetworkInfo GetNetworkInfo() const;

  // Acts as one system network change (tests).
  void TriggerNetworkChange();

  // The record handed to the observer for |state|: IP type, network type,
  // network ID, status and cost; the Wi-Fi and cellular interfaces empty.
  static im::NetworkInfo ToNetworkInfo(const NetworkState& state);

 private:
  LinuxNetworkMonitor monitor_;
};

}  // namespace platform

#endif  // NEROVA_API_CPP_PLATFORM_PLATFORM_NETWORK_MONITOR_H_
