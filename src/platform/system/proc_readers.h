// Readers of the process and machine load from Linux's /proc files, and the
// pure parsers behind them (tests feed them texts). No state; any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_PROC_READERS_H_
#define NEROVA_PLATFORM_SYSTEM_PROC_READERS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The machine's CPU time counters in clock ticks (first "cpu" line of
// /proc/stat).
struct CpuTicks {
  uint64_t user = 0;
  uint64_t system = 0;
  uint64_t idle = 0;
  uint64_t nice = 0;
};

// CPU time the process has used (user + system) and the time since it
// started, both in milliseconds and both from the kernel's boot-time clock.
struct ProcessCpuTimes {
  uint64_t cpu_ms = 0;
  uint64_t elapsed_ms = 0;
};

// Resident memory of the process in MB (VmRSS of /proc/self/status).
std::optional<double> ReadProcessMemoryMB();
std::optional<double> ParseVmRssMB(std::string_view proc_status);

// From /proc/self/stat and /proc/uptime.
std::optional<ProcessCpuTimes> ReadProcessCpuTimes();
// |clock_ticks_per_second| is sysconf(_SC_CLK_TCK); |uptime_ms| the first
// field of /proc/uptime in milliseconds.
std::optional<ProcessCpuTimes> ParseProcessCpuTimes(std::string_view proc_self_stat,
                                                     uint64_t uptime_ms,
                                                     long clock_ticks_per_second);

std::optional<CpuTicks> ReadSystemCpuTicks();
std::optional<CpuTicks> ParseSystemCpuTicks(std::string_view proc_stat);

// Online CPUs; 1 when the count cannot be read.
int ReadCpuCount();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_PROC_READERS_H_
