/*
 * Forwards each call to the LinuxNetworkMonitor it holds and translates its answers: single values
 * become plain integers, and whole states become im::NetworkInfo through ToNetworkInfo, which
 * serves both the getter and the observer callback.
 */
#include "api/cpp/platform/platform_network_monitor.h"

#include <utility>

namespace platform {

PlatformNetworkMonitor::PlatformNetworkMonitor() = default;

PlatformNetworkMonitor::PlatformNetworkMonitor(NetworkSnapshotSource source, std::function<int64_t()> steady_ms)
    : monitor_(std::move(source), std::move(steady_ms)) {}

PlatformNetworkMonitor::~PlatformNetworkMonitor() = default;

void PlatformNetworkMonitor::SetNetworkObserver(IKEVNetworkCenterObserver* observer) {
  // The closure keeps the bare observer pointer, so the observer must stay alive until
  // RemoveNetworkObserver returns or another observer has taken its place.
  monitor_.SetObserver([observer](const NetworkState& state) {
    if (observer != nullptr) observer->OnNetworkChanged(ToNetworkInfo(state));
  });
}

void PlatformNetworkMonitor::RemoveNetworkObserver() { monitor_.RemoveObserver(); }

uint32_t PlatformNetworkMonitor::GetIPType() const { return static_cast<uint32_t>(monitor_.GetIPType()); }

uint32_t PlatformNetworkMonitor::GetNetworkType() const { return static_cast<uint32_t>(monitor_.GetNetworkType()); }

uint32_t PlatformNetworkMonitor::GetNetworkStatus() const {
  return static_cast<uint32_t>(monitor_.GetNetworkStatus());
}

std::string PlatformNetworkMonitor::GetNetworkID() const { return monitor_.GetNetworkID(); }

int64_t PlatformNetworkMonitor::GetInitializeCostTime() const { return monitor_.GetInitializeCostTime(); }

// The fields all come from one GetState call, whereas a change may fall between separate calls of
// the single getters.
im::NetworkInfo PlatformNetworkMonitor::GetNetworkInfo() const { return ToNetworkInfo(monitor_.GetState()); }

void PlatformNetworkMonitor::TriggerNetworkChange() { monitor_.TriggerNetworkChange(); }

im::NetworkInfo PlatformNetworkMonitor::ToNetworkInfo(const NetworkState& state) {
  im::NetworkInfo info;
  info.ip_type = state.ip_type;
  info.network_type = state.network_type;
  info.network_id = state.network_id;
  info.network_status = state.network_status;
  info.initialize_cost_time = state.initialize_cost_time;
  return info;
}

}  // namespace platform
