// LoadSampler: the memory and CPU load of the process and of the machine,
// with the caches that keep frequent callers (the data report, the database
// service's slow-statement check) from reading /proc on every call.
//
// Cache rules, per load:
//  - a value that is not negative is answered again for 15 wall-clock seconds
//    after the query that measured it;
//  - the CPU loads also keep their last successful sample and answer it again
//    when fewer than 2000 monotonic milliseconds have passed since it.
// The process-wide sampler reads /proc; tests build their own with injected
// readers and clocks, so the rules can be checked without waiting.
//
// Thread-safety: every method may be called from any thread. One mutex guards
// the caches (the loads are asked from several threads) and is held while a
// reader runs, so two callers never measure the same interval twice.
#ifndef NEROVA_PLATFORM_SYSTEM_LOAD_SAMPLER_H_
#define NEROVA_PLATFORM_SYSTEM_LOAD_SAMPLER_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/system/proc_readers.h"

namespace platform {

class LoadSampler {
 public:
  struct Sources {
    // Whole seconds since 1970.
    std::function<int64_t()> wall_seconds;
    // Monotonic milliseconds.
    std::function<int64_t()> steady_ms;
    std::function<std::optional<double>()> read_memory_mb;
    std::function<std::optional<ProcessCpuTimes>()> read_process_cpu;
    std::function<std::optional<CpuTicks>()> read_system_ticks;
    std::function<int()> cpu_count;
  };

  // The system clocks and the /proc readers.
  static Sources SystemSources();

  explicit LoadSampler(Sources sources);
  LoadSampler(const LoadSampler&) = delete;
  LoadSampler& operator=(const LoadSampler&) = delete;

  // The process-wide sampler over SystemSources (never destroyed).
  static LoadSampler* GetDefault();

  // Resident memory of the process in MB; 0 when it cannot be read (the
  // cache keeps its previous value then).
  float GetAppMemoryUsageMB();

  // CPU time of the process over the wall time since the previous sample (the
  // first sample: since the process started), divided by the CPU count: 0.25
  // means a quarter of the machine. 0 (cached) when it cannot be read.
  float GetAppCPUUsage();

  // Busy share of the machine's CPU ticks since the previous sample (the
  // first sample: since boot): busy = user + system + nice, total = busy +
  // idle. 0 when no tick passed or the ticks cannot be read (cached).
  float GetSystemCPUUsage();

 private:
  struct CpuCache {
    float value = -1.0f;
    int64_t last_query_second = 0;
    bool queried = false;
    std::optional<int64_t> sample_ms;  // time of the last successful sample
    float sample_value = 0.0f;
  };

  // Step 1 of every load: true (with |*result|) when the cached value stands.
  bool UseCachedValue(float value, int64_t* last_query_second, bool* queried, float* result);
  // Step 2 of the CPU loads: true (with |*result|) when the last sample is
  // younger than 2000 ms.
  bool UseRecentSample(CpuCache& cache, float* result);

  const Sources sources_;

  std::mutex mutex_;
  float memory_value_ = -1.0f;            // guarded by mutex_
  int64_t memory_last_query_second_ = 0;  // guarded by mutex_
  bool memory_queried_ = false;           // guarded by mutex_
  CpuCache app_cpu_;                      // guarded by mutex_
  std::optional<ProcessCpuTimes> previous_process_cpu_;  // guarded by mutex_
  CpuCache system_cpu_;                   // guarded by mutex_
  CpuTicks previous_ticks_;               // guarded by mutex_; all 0 at start
};

// The process-wide sampler's loads.
float GetAppMemoryUsageMB();
float GetAppCPUUsage();
float GetSystemCPUUsage();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_LOAD_SAMPLER_H_
