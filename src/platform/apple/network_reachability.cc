/*
 * Turns network snapshots into the phone's flag bits and reports changes to a callback on the main
 * queue. Schedule, which needs a callback set first, starts a monitor whose observer calls
 * PostCallback; the posted task works out the flags when it runs. Tasks hold only a weak reference
 * to a Shared block, and Unschedule swaps that block to drop those still queued. Flags set by a
 * test take precedence over both measured and loopback ones.
 */
#include "platform/apple/network_reachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/system/linux_network_monitor.h"
#include "platform/system/main_queue_poster.h"
#include "platform/system/network_measurement.h"

namespace platform::apple {
namespace {

struct FlagOverride {
  std::mutex mutex;
  std::optional<uint32_t> flags;
  bool fails = false;
};

FlagOverride& Override() {
  static FlagOverride* value = new FlagOverride();
  return *value;
}

// Flags of a snapshot: reachable when connected; is-WWAN when no Wi-Fi,
// wired or tunnel interface has a usable address but a cellular one does.
uint32_t FlagsOf(const NetworkSnapshot& snapshot) {
  NetworkState state = MeasureNetwork(snapshot);
  if (state.network_status != kNetworkStatusConnected) return 0;
  bool other = false;
  bool cellular = false;
  for (const InterfaceAddress& a : snapshot.addresses) {
    if (!a.up || a.loopback) continue;
    InterfaceKind kind = ClassifyInterface(a.name);
    if (kind == InterfaceKind::kCellular) {
      cellular = true;
    } else if (kind != InterfaceKind::kOther) {
      other = true;
    }
  }
  uint32_t flags = kReachabilityFlagReachable;
  // Interfaces of kind kOther do not clear the bit. Cellular alone gives 2 + 262144 = 262146;
  // cellular beside Wi-Fi gives 2.
  if (cellular && !other) flags |= kReachabilityFlagIsWWAN;
  return flags;
}

// The scheduled instances, for SimulateNetworkChangeForTesting.
std::mutex& ScheduledMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::set<NetworkReachability*>& Scheduled() {
  static auto* set = new std::set<NetworkReachability*>();
  return *set;
}

}  // namespace

// One generation of posted callbacks. It lives apart from the instance so that a task can outlast
// the instance and still find out that it must not call.
struct NetworkReachability::Shared {
  std::mutex mutex;
  bool alive = true;  // guarded by mutex
  Callback callback;  // guarded by mutex
};

std::unique_ptr<NetworkReachability> NetworkReachability::CreateForInternet() {
  return std::make_unique<NetworkReachability>(&ReadSystemNetworkSnapshot);
}

std::unique_ptr<NetworkReachability> NetworkReachability::CreateWithAddress(const struct sockaddr* address) {
  if (address == nullptr) return nullptr;
  bool loopback = false;
  if (address->sa_family == AF_INET) {
    sockaddr_in v4;
    // Copied out rather than cast, which avoids alignment and aliasing trouble; the caller's
    // buffer must hold a full sockaddr_in.
    std::memcpy(&v4, address, sizeof(v4));
    loopback = (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  } else if (address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof(v6));
    loopback = IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  } else {
    return nullptr;
  }
  auto reachability = CreateForInternet();
  if (loopback) {
    reachability->local_flags_ =
        kReachabilityFlagReachable | kReachabilityFlagIsLocalAddress | kReachabilityFlagIsDirect;
  }
  return reachability;
}

NetworkReachability::NetworkReachability(NetworkSnapshotSource source)
    : source_(std::move(source)), shared_(std::make_shared<Shared>()) {}

NetworkReachability::~NetworkReachability() {
  // Must come before the lock: it stops the monitor and may replace |shared_|, so the block marked
  // dead below is the current one.
  Unschedule();
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->alive = false;
  shared_->callback = nullptr;
}

bool NetworkReachability::GetFlags(uint32_t* flags) const {
  {
    FlagOverride& o = Override();
    std::lock_guard<std::mutex> lock(o.mutex);
    // Failure is tested before the set flags, and |*flags| is left untouched.
    if (o.fails) return false;
    if (o.flags) {
      *flags = *o.flags;
      return true;
    }
  }
  *flags = CurrentFlags();
  return true;
}

uint32_t NetworkReachability::CurrentFlags() const {
  if (local_flags_) return *local_flags_;
  return FlagsOf(source_ ? source_() : NetworkSnapshot());
}

bool NetworkReachability::SetCallback(Callback callback) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->callback = std::move(callback);
  return true;
}

bool NetworkReachability::Schedule() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->callback) return false;
  }
  if (scheduled_) return true;
  monitor_ = std::make_unique<LinuxNetworkMonitor>(source_, nullptr);
  // The observer holds a bare |this|, so it has to be removed before the instance goes away;
  // Unschedule does that.
  monitor_->SetObserver([this](const NetworkState&) { PostCallback(); });
  scheduled_ = true;
  std::lock_guard<std::mutex> lock(ScheduledMutex());
  Scheduled().insert(this);
  return true;
}

void NetworkReachability::Unschedule() {
  if (!scheduled_) return;
  {
    std::lock_guard<std::mutex> lock(ScheduledMutex());
    Scheduled().erase(this);
  }
  // RemoveObserver returns only when no observer call is running, so the
  // monitor never reaches |this| afterwards.
  monitor_->RemoveObserver();
  monitor_.reset();
  scheduled_ = false;
  // The old generation is held here until its lock is released: replacing
  // |shared_| may drop its last reference.
  const std::shared_ptr<Shared> old = shared_;
  std::lock_guard<std::mutex> lock(old->mutex);
  // Callbacks already posted are dropped: a new generation of Shared.
  old->alive = false;
  auto next = std::make_shared<Shared>();
  // The callback moves along, so a later Schedule works without another SetCallback.
  next->callback = std::move(old->callback);
  shared_ = next;
}

void NetworkReachability::SimulateNetworkChangeForTesting() {
  // Held for the whole loop: an instance being unscheduled on another thread waits at its erase,
  // so the pointers here stay valid.
  std::lock_guard<std::mutex> lock(ScheduledMutex());
  for (NetworkReachability* r : Scheduled()) r->PostCallback();
}

void NetworkReachability::PostCallback() {
  std::weak_ptr<Shared> weak = shared_;
  NetworkSnapshotSource source = source_;
  const std::optional<uint32_t> local = local_flags_;
  // Captures copies and no |this|, since the instance may be gone when the task runs.
  MainQueuePoster::GetInstance()->PostTask([weak, source, local] {
    std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return;
    Callback callback;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (!shared->alive) return;
      // Copied so that it runs with the mutex released; a callback that calls SetCallback or
      // Unschedule would otherwise deadlock.
      callback = shared->callback;
    }
    if (!callback) return;
    std::optional<uint32_t> forced;
    {
      FlagOverride& o = Override();
      std::lock_guard<std::mutex> lock(o.mutex);
      forced = o.flags;
    }
    if (forced) return callback(*forced);
    // Measured now, not when posted, so several queued tasks report the state at the time each
    // runs.
    callback(local ? *local : FlagsOf(source ? source() : NetworkSnapshot()));
  });
}

void NetworkReachability::SetFlagsForTesting(std::optional<uint32_t> flags, bool fails) {
  FlagOverride& o = Override();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.flags = flags;
  o.fails = fails;
}

}  // namespace platform::apple
