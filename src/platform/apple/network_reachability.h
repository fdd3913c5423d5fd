// SCNetworkReachability stand-in: the reachability flags of the internet and
// a change callback, fed by the platform network monitor. The flags carry the
// phone's bit values so that code written against them reads the same:
// reachable when the monitor sees a connected network, plus is-WWAN when only
// a cellular interface carries it.
//
// Threads: create, Schedule, Unschedule and destroy on one thread (the
// Objective-C caller's). The phone calls the callback on the run loop that
// scheduled the object; here the run loop of the main thread is the main
// queue, so the callback is posted to platform::MainQueuePoster and runs
// there, never after Unschedule or destruction.
// Tests replace the flags and trigger changes by hand.
#ifndef NEROVA_PLATFORM_APPLE_NETWORK_REACHABILITY_H_
#define NEROVA_PLATFORM_APPLE_NETWORK_REACHABILITY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct sockaddr;

#include "platform/system/network_snapshot.h"

namespace platform {
class LinuxNetworkMonitor;
}

namespace platform::apple {

// Flag bits, as the phone defines them.
inline constexpr uint32_t kReachabilityFlagTransientConnection = 1u << 0;
inline constexpr uint32_t kReachabilityFlagReachable = 1u << 1;
inline constexpr uint32_t kReachabilityFlagConnectionRequired = 1u << 2;
inline constexpr uint32_t kReachabilityFlagConnectionOnTraffic = 1u << 3;
inline constexpr uint32_t kReachabilityFlagInterventionRequired = 1u << 4;
inline constexpr uint32_t kReachabilityFlagConnectionOnDemand = 1u << 5;
inline constexpr uint32_t kReachabilityFlagIsLocalAddress = 1u << 16;
inline constexpr uint32_t kReachabilityFlagIsDirect = 1u << 17;
inline constexpr uint32_t kReachabilityFlagIsWWAN = 1u << 18;

class NetworkReachability {
 public:
  using Callback = std::function<void(uint32_t flags)>;

  // Reachability of the internet (the zero address), reading the machine.
  static std::unique_ptr<NetworkReachability> CreateForInternet();
  // Reachability of |address| (an IPv4 or IPv6 socket address): a loopback
  // address is always reachable, directly and locally; any other address is
  // reached as the internet is. Null for a null address or another family.
  static std::unique_ptr<NetworkReachability> CreateWithAddress(const struct sockaddr* address);
  // Reading |source| instead (tests).
  explicit NetworkReachability(NetworkSnapshotSource source);
  ~NetworkReachability();
  NetworkReachability(const NetworkReachability&) = delete;
  NetworkReachability& operator=(const NetworkReachability&) = delete;

  // The current flags; false when they cannot be read (a test set that).
  bool GetFlags(uint32_t* flags) const;

  // SCNetworkReachabilitySetCallback: replaces the callback (null clears it).
  bool SetCallback(Callback callback);
  // Starts watching; each network change posts the callback to the main
  // queue. False without a callback. Scheduling twice does nothing more.
  bool Schedule();
  void Unschedule();
  bool IsScheduled() const { return scheduled_; }

  // Flags every instance answers from now on (nullopt: measure again); with
  // |fails| GetFlags answers false.
  static void SetFlagsForTesting(std::optional<uint32_t> flags, bool fails = false);
  // Acts as one system network change for every scheduled instance: each
  // posts its callback to the main queue.
  static void SimulateNetworkChangeForTesting();

 private:
  struct Shared;
  void PostCallback();

  // The flags of the machine's network now, or of the loopback address.
  uint32_t CurrentFlags() const;

  const NetworkSnapshotSource source_;
  // Set for a loopback address, whose flags never change.
  std::optional<uint32_t> local_flags_;
  // Shared with the posted tasks, which check |alive| before calling.
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<LinuxNetworkMonitor> monitor_;
  bool scheduled_ = false;
};

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_NETWORK_REACHABILITY_H_
