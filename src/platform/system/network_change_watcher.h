// NetworkChangeWatcher: learns of system network changes from a netlink route
// socket (links, IPv4 and IPv6 addresses, IPv4 and IPv6 routes) and calls one
// callback per change on a thread of its own, "network_watch", telling where
// the change came from. Every change is passed on: nothing is filtered or
// merged, except that the messages of one netlink datagram count as one
// change. TriggerChange adds a change by hand (tests, or an app that knows
// better), or stands for one of the system's; it is delivered on the same
// thread.
//
// When the netlink socket cannot be opened (a sandbox without netlink) the
// watcher still runs and delivers the hand-made changes.
//
// Owned by the network monitor; Start/Stop/destruction on the owner's thread
// or Stop from the callback, TriggerChange and the getters from any thread.
// The callback never runs after Stop returns (when Stop is called from the
// callback itself, no further call follows the one running).
#ifndef NEROVA_PLATFORM_SYSTEM_NETWORK_CHANGE_WATCHER_H_
#define NEROVA_PLATFORM_SYSTEM_NETWORK_CHANGE_WATCHER_H_

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class NetworkChangeWatcher {
 public:
  enum class Origin { kSystem, kHand };
  using ChangeCallback = std::function<void(Origin origin)>;

  NetworkChangeWatcher();
  ~NetworkChangeWatcher();
  NetworkChangeWatcher(const NetworkChangeWatcher&) = delete;
  NetworkChangeWatcher& operator=(const NetworkChangeWatcher&) = delete;

  // Starts watching; a running watcher is stopped first. False (and nothing
  // runs) when the thread's wake-up descriptor cannot be created.
  bool Start(ChangeCallback on_change);

  // Stops the thread; changes still pending are dropped.
  void Stop();

  // Queues one change of |origin| for the watcher thread (kSystem: as if the
  // netlink socket had reported one); nothing when not running.
  void TriggerChange(Origin origin = Origin::kHand);

  bool IsRunning() const;
  // True when the netlink socket is open, i.e. system changes are seen.
  bool IsListeningToSystem() const;

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);

  // Guards shared_ and thread_: a stop from the callback runs on the watcher
  // thread while other threads trigger changes or ask whether it runs.
  mutable std::mutex mutex_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_NETWORK_CHANGE_WATCHER_H_
