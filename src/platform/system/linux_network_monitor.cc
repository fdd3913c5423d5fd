/*
 * Turns network snapshots into NetworkState values. SetObserver measures on the caller's thread
 * before it starts the watcher; from then on OnChange measures on the watcher's thread, stores the
 * state for the getters and calls the observer. The getters read state_ and watching_ from other
 * threads, hence mutex_; keys_ and observer_ go without it because SetObserver writes them while
 * the watcher is stopped.
 */
#include "platform/system/linux_network_monitor.h"

#include <utility>

#include "platform/system/clocks.h"

namespace platform {

LinuxNetworkMonitor::LinuxNetworkMonitor() : LinuxNetworkMonitor(&ReadSystemNetworkSnapshot, nullptr) {}

LinuxNetworkMonitor::LinuxNetworkMonitor(NetworkSnapshotSource source, std::function<int64_t()> steady_ms)
    : source_(source ? std::move(source) : NetworkSnapshotSource(&ReadSystemNetworkSnapshot)),
      steady_ms_(steady_ms ? std::move(steady_ms) : std::function<int64_t()>(&SteadyClockMs)) {}

LinuxNetworkMonitor::~LinuxNetworkMonitor() { RemoveObserver(); }

void LinuxNetworkMonitor::SetObserver(Observer observer) {
  RemoveObserver();
  NetworkState first = Measure(nullptr, &keys_).value_or(NetworkState());
  observer_ = std::move(observer);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = std::move(first);
    watching_ = true;
  }
  // Started last, so that the first change already finds the keys to compare with and the observer
  // to call.
  watcher_.Start([this](NetworkChangeWatcher::Origin origin) { OnChange(origin); });
}

void LinuxNetworkMonitor::RemoveObserver() {
  watcher_.Stop();
  observer_ = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  watching_ = false;
  state_ = NetworkState();
}

bool LinuxNetworkMonitor::HasObserver() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return watching_;
}

NetworkState LinuxNetworkMonitor::GetState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void LinuxNetworkMonitor::TriggerNetworkChange() { watcher_.TriggerChange(NetworkChangeWatcher::Origin::kHand); }

void LinuxNetworkMonitor::TriggerSystemChangeForTesting() {
  watcher_.TriggerChange(NetworkChangeWatcher::Origin::kSystem);
}

bool LinuxNetworkMonitor::IsWatchingSystem() const { return watcher_.IsListeningToSystem(); }

std::optional<NetworkState> LinuxNetworkMonitor::Measure(const std::vector<std::string>* unchanged_from,
                                                         std::vector<std::string>* keys) const {
  const int64_t start = steady_ms_();
  const NetworkSnapshot snapshot = source_();
  std::vector<std::string> now = ReachabilityKeys(snapshot);
  // Must come before *keys is written: for a system change OnChange passes &keys_ as both
  // pointers, so the old keys would be gone after the assignment.
  if (unchanged_from != nullptr && now == *unchanged_from) return std::nullopt;
  *keys = std::move(now);
  NetworkState state = MeasureNetwork(snapshot);
  // Covers the snapshot as well as the derivation; a clock that steps back counts as 0.
  const int64_t cost = steady_ms_() - start;
  state.initialize_cost_time = cost > 0 ? cost : 0;
  return state;
}

void LinuxNetworkMonitor::OnChange(NetworkChangeWatcher::Origin origin) {
  // A system change that leaves the way out as it was is no change.
  std::optional<NetworkState> state =
      Measure(origin == NetworkChangeWatcher::Origin::kSystem ? &keys_ : nullptr, &keys_);
  if (!state) return;
  {
    // Stored before the observer runs, so the getters answer the new state inside that call, and
    // the reset done by an observer that removes itself is not overwritten.
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = *state;
  }
  // A copy, because the observer may remove itself (and so reset observer_)
  // while it runs.
  Observer observer = observer_;
  if (observer) observer(*state);
}

}  // namespace platform
