// LinuxNetworkMonitor: watches the machine's network and describes it as a
// NetworkState (IP type, network type, status, ID, cost of the measurement).
// It measures once when an observer is set, then after every change of the
// way out (NetworkChangeWatcher) measures again and hands the fresh state to
// the one observer. Every such change is delivered, also one that leaves
// every value the same.
//
// What counts as a change: a change made by hand (TriggerNetworkChange)
// always; a system change only when it alters what the measurement looks at
// (ReachabilityKeys: the counted addresses and the default routes). The
// kernel reports many changes that leave the way out as it was (a loopback
// or container address, a route of a bridge or a VPN's split routes); passed
// on, each would have the library drop its connection and make it again,
// with everything that follows a reconnection.
//
// Threads: SetObserver, RemoveObserver and destruction on the owner's thread
// (the C++ manager's). The observer is always called on the watcher's thread
// "network_watch", one call at a time, never after RemoveObserver returns.
// The getters may be called from any thread (a mutex guards the state).
//
// The snapshot source and the monotonic clock are injectable so tests can
// feed interface lists; TriggerNetworkChange stands for a system change.
#ifndef NEROVA_PLATFORM_SYSTEM_LINUX_NETWORK_MONITOR_H_
#define NEROVA_PLATFORM_SYSTEM_LINUX_NETWORK_MONITOR_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/network_change_watcher.h"
#include "platform/system/network_measurement.h"
#include "platform/system/network_snapshot.h"

namespace platform {

class LinuxNetworkMonitor {
 public:
  using Observer = std::function<void(const NetworkState&)>;

  // Reads the running machine.
  LinuxNetworkMonitor();
  // Reads |source| and times the measurement with |steady_ms| (monotonic
  // milliseconds); a null clock means the system's.
  LinuxNetworkMonitor(NetworkSnapshotSource source, std::function<int64_t()> steady_ms);
  ~LinuxNetworkMonitor();
  LinuxNetworkMonitor(const LinuxNetworkMonitor&) = delete;
  LinuxNetworkMonitor& operator=(const LinuxNetworkMonitor&) = delete;

  // Replaces the observer (stopping the previous watch), measures once and
  // starts watching. The observer is not called for this first measurement;
  // the caller reads the getters instead.
  void SetObserver(Observer observer);

  // Stops the watch; no change reaches the observer afterwards and the
  // getters answer 0 and empty text.
  void RemoveObserver();

  bool HasObserver() const;

  // The last measurement; all 0 / empty without an observer.
  NetworkState GetState() const;
  int32_t GetIPType() const { return GetState().ip_type; }
  int32_t GetNetworkType() const { return GetState().network_type; }
  int32_t GetNetworkStatus() const { return GetState().network_status; }
  std::string GetNetworkID() const { return GetState().network_id; }
  int64_t GetInitializeCostTime() const { return GetState().initialize_cost_time; }

  // A change made by hand: the watcher thread measures and calls the
  // observer. Nothing without an observer.
  void TriggerNetworkChange();
  // Acts as a change reported by the system, delivered as the system's are.
  void TriggerSystemChangeForTesting();

  // True while netlink changes are being received.
  bool IsWatchingSystem() const;

 private:
  // Measures the network; with |unchanged_from| set, returns nothing when
  // the snapshot's reachability keys are those. |*keys| gets the keys.
  std::optional<NetworkState> Measure(const std::vector<std::string>* unchanged_from,
                                      std::vector<std::string>* keys) const;
  void OnChange(NetworkChangeWatcher::Origin origin);  // on the watcher thread

  const NetworkSnapshotSource source_;
  const std::function<int64_t()> steady_ms_;

  mutable std::mutex mutex_;
  NetworkState state_;    // guarded by mutex_
  bool watching_ = false;  // guarded by mutex_
  // Set and cleared only while the watcher is stopped, so the watcher thread
  // reads it without the lock.
  Observer observer_;
  // The reachability keys of the last measurement. Written by SetObserver
  // while the watcher is stopped, then by the watcher thread alone.
  std::vector<std::string> keys_;
  NetworkChangeWatcher watcher_;
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_LINUX_NETWORK_MONITOR_H_
