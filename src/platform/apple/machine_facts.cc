/*
 * Answers the phone's hardware and load queries by forwarding to the platform readers, adjusting
 * units and fallbacks where the phone's form differs.
 */
#include "platform/apple/machine_facts.h"

#include "platform/system/device_info.h"

namespace platform::apple {

std::string SysctlHardwareMachine() { return platform::GetMachineIdentifier(); }

int SysctlHardwareCpuCount() {
  int count = platform::ReadCpuCount();
  return count > 0 ? count : 1;
}

std::optional<uint64_t> TaskPhysicalFootprint() {
  std::optional<double> mb = platform::ReadProcessMemoryMB();
  if (!mb) return std::nullopt;
  // Megabytes here are 1024 * 1024 bytes: 1.5 becomes 1572864.
  return static_cast<uint64_t>(*mb * 1024.0 * 1024.0);
}

std::optional<CpuTicks> HostCpuLoadTicks() { return platform::ReadSystemCpuTicks(); }

}  // namespace platform::apple
