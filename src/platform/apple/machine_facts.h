// Stand-ins for the kernel queries that the phone answers through sysctl and
// Mach: "hw.machine" (from uname's machine field), the CPU count, the task's
// physical footprint and the host's CPU load ticks (from the /proc readers).
// No state of their own; any thread.
#ifndef NEROVA_PLATFORM_APPLE_MACHINE_FACTS_H_
#define NEROVA_PLATFORM_APPLE_MACHINE_FACTS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/proc_readers.h"

namespace platform::apple {

// sysctlbyname("hw.machine"): the hardware identifier ("x86_64" on a PC).
std::string SysctlHardwareMachine();
// sysctl hw.ncpu; 1 when it cannot be read.
int SysctlHardwareCpuCount();
// task_info(TASK_VM_INFO).phys_footprint in bytes; nullopt on failure.
std::optional<uint64_t> TaskPhysicalFootprint();
// host_statistics(HOST_CPU_LOAD_INFO): user, system, idle, nice ticks.
std::optional<CpuTicks> HostCpuLoadTicks();

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_MACHINE_FACTS_H_
