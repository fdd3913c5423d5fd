/*
 * Answers the memory and CPU loads in steps: the cached value while its wall-clock period lasts,
 * then, for the CPU loads, a recent sample by the monotonic clock, and only then a reader. The CPU
 * loads are ratios of counter differences, so each successful reading becomes the baseline of the
 * next. The cache helpers change the fields they check and take no lock themselves; the getters
 * hold mutex_ around them.
 */
#include "platform/system/load_sampler.h"

#include <algorithm>
#include <utility>

#include "platform/system/clocks.h"

namespace platform {
namespace {

constexpr int64_t kCacheSeconds = 15;
constexpr int64_t kSampleIntervalMs = 2000;

}  // namespace

LoadSampler::Sources LoadSampler::SystemSources() {
  Sources sources;
  sources.wall_seconds = &WallClockSeconds;
  sources.steady_ms = &SteadyClockMs;
  sources.read_memory_mb = &ReadProcessMemoryMB;
  sources.read_process_cpu = &ReadProcessCpuTimes;
  sources.read_system_ticks = &ReadSystemCpuTicks;
  sources.cpu_count = &ReadCpuCount;
  return sources;
}

LoadSampler::LoadSampler(Sources sources) : sources_(std::move(sources)) {}

LoadSampler* LoadSampler::GetDefault() {
  static LoadSampler* const sampler = new LoadSampler(SystemSources());
  return sampler;
}

bool LoadSampler::UseCachedValue(float value, int64_t* last_query_second, bool* queried, float* result) {
  const int64_t now = sources_.wall_seconds();
  if (!*queried) {
    *last_query_second = now;
    *queried = true;
  }
  // A wall clock set backwards ends the cache period rather than stretching it.
  const int64_t passed = now - *last_query_second;
  // The initial -1 is a miss, so the first query measures. After a measurement at second 100,
  // second 114 still gets the cached value and second 115 measures again.
  if (value >= 0.0f && passed >= 0 && passed < kCacheSeconds) {
    *result = value;
    return true;
  }
  *last_query_second = now;
  return false;
}

bool LoadSampler::UseRecentSample(CpuCache& cache, float* result) {
  const int64_t now = sources_.steady_ms();
  if (!cache.sample_ms.has_value()) {
    cache.sample_ms = now;
    return false;
  }
  // Matters when the wall clock jumps: set 60 s ahead 500 ms after a sample, it ends the cache
  // period, but 500 < 2000 and the sample is answered again instead of measuring a very short
  // interval.
  if (now - *cache.sample_ms < kSampleIntervalMs) {
    // A failed reading may have left 0 here; this puts the last good sample back for the cache
    // period that UseCachedValue has just begun.
    cache.value = cache.sample_value;
    *result = cache.sample_value;
    return true;
  }
  return false;
}

float LoadSampler::GetAppMemoryUsageMB() {
  std::lock_guard<std::mutex> lock(mutex_);
  float result = 0.0f;
  if (UseCachedValue(memory_value_, &memory_last_query_second_, &memory_queried_, &result)) return result;
  std::optional<double> megabytes = sources_.read_memory_mb();
  // The query second has already moved, so an earlier good value is answered again for the next 15
  // seconds; without one, the value stays negative and the next call reads again.
  if (!megabytes.has_value()) return 0.0f;
  memory_value_ = static_cast<float>(*megabytes);
  return memory_value_;
}

float LoadSampler::GetAppCPUUsage() {
  std::lock_guard<std::mutex> lock(mutex_);
  float result = 0.0f;
  if (UseCachedValue(app_cpu_.value, &app_cpu_.last_query_second, &app_cpu_.queried, &result)) return result;
  if (UseRecentSample(app_cpu_, &result)) return result;
  std::optional<ProcessCpuTimes> times = sources_.read_process_cpu();
  // The baseline stays, so the next successful reading covers the whole gap. The 0 is not negative
  // and therefore stands for a full cache period.
  if (!times.has_value()) {
    app_cpu_.value = 0.0f;
    return 0.0f;
  }
  const ProcessCpuTimes since = previous_process_cpu_.value_or(ProcessCpuTimes{});
  previous_process_cpu_ = times;
  const int cpus = std::max(1, sources_.cpu_count());
  float usage = 0.0f;
  // Keeps the divisor above zero and the CPU difference from going negative; otherwise usage stays
  // 0. With 1500 ms of CPU time over 3000 ms on 2 CPUs the result is 0.25.
  if (times->elapsed_ms > since.elapsed_ms && times->cpu_ms >= since.cpu_ms) {
    const double cpu = static_cast<double>(times->cpu_ms - since.cpu_ms);
    const double wall = static_cast<double>(times->elapsed_ms - since.elapsed_ms);
    // Tick rounding can put a busy process a little over its share.
    usage = static_cast<float>(std::clamp(cpu / wall / cpus, 0.0, 1.0));
  }
  app_cpu_.value = usage;
  app_cpu_.sample_value = usage;
  app_cpu_.sample_ms = sources_.steady_ms();
  return usage;
}

float LoadSampler::GetSystemCPUUsage() {
  std::lock_guard<std::mutex> lock(mutex_);
  float result = 0.0f;
  if (UseCachedValue(system_cpu_.value, &system_cpu_.last_query_second, &system_cpu_.queried, &result)) {
    return result;
  }
  if (UseRecentSample(system_cpu_, &result)) return result;
  std::optional<CpuTicks> ticks = sources_.read_system_ticks();
  if (!ticks.has_value()) {
    system_cpu_.value = 0.0f;
    return 0.0f;
  }
  // The counters only grow; unsigned differences stay right across a wrap.
  const uint64_t user = ticks->user - previous_ticks_.user;
  const uint64_t system = ticks->system - previous_ticks_.system;
  const uint64_t idle = ticks->idle - previous_ticks_.idle;
  const uint64_t nice = ticks->nice - previous_ticks_.nice;
  // Replaced only once all four differences are taken.
  previous_ticks_ = *ticks;
  const uint64_t busy = user + system + nice;
  const uint64_t total = busy + idle;
  // With 40 busy and 160 idle ticks this gives 40 / 200 = 0.2.
  const float usage = total == 0 ? 0.0f : static_cast<float>(static_cast<double>(busy) / total);
  system_cpu_.value = usage;
  system_cpu_.sample_value = usage;
  system_cpu_.sample_ms = sources_.steady_ms();
  return usage;
}

float GetAppMemoryUsageMB() { return LoadSampler::GetDefault()->GetAppMemoryUsageMB(); }
float GetAppCPUUsage() { return LoadSampler::GetDefault()->GetAppCPUUsage(); }
float GetSystemCPUUsage() { return LoadSampler::GetDefault()->GetSystemCPUUsage(); }

}  // namespace platform
