#include "platform/system/load_sampler.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/system/proc_readers.h"

namespace platform {
namespace {

// Clocks and readers the test moves by hand.
struct FakeMachine {
  int64_t wall_seconds = 1'700'000'000;
  int64_t steady_ms = 5'000;
  std::optional<double> memory_mb = 100.0;
  std::optional<ProcessCpuTimes> process_cpu = ProcessCpuTimes{0, 0};
  std::optional<CpuTicks> ticks = CpuTicks{};
  int cpus = 4;
  int reads = 0;

  LoadSampler::Sources Sources() {
    LoadSampler::Sources s;
    s.wall_seconds = [this] { return wall_seconds; };
    s.steady_ms = [this] { return steady_ms; };
    s.read_memory_mb = [this] {
      ++reads;
      return memory_mb;
    };
    s.read_process_cpu = [this] {
      ++reads;
      return process_cpu;
    };
    s.read_system_ticks = [this] {
      ++reads;
      return ticks;
    };
    s.cpu_count = [this] { return cpus; };
    return s;
  }

  void Advance(int64_t seconds) {
    wall_seconds += seconds;
    steady_ms += seconds * 1000;
  }
};

TEST(LoadSamplerTest, MemoryIsCachedForFifteenSeconds) {
  FakeMachine machine;
  LoadSampler sampler(machine.Sources());
  EXPECT_FLOAT_EQ(sampler.GetAppMemoryUsageMB(), 100.0f);
  machine.memory_mb = 200.0;
  machine.Advance(14);
  EXPECT_FLOAT_EQ(sampler.GetAppMemoryUsageMB(), 100.0f);
  EXPECT_EQ(machine.reads, 1);
  machine.Advance(1);  // 15 s after the measuring query
  EXPECT_FLOAT_EQ(sampler.GetAppMemoryUsageMB(), 200.0f);
  EXPECT_EQ(machine.reads, 2);

  // A failed read answers 0 and keeps the cached value for later.
  machine.memory_mb.reset();
  machine.Advance(15);
  EXPECT_FLOAT_EQ(sampler.GetAppMemoryUsageMB(), 0.0f);
  machine.Advance(1);  // the failed query counted as a query
  EXPECT_FLOAT_EQ(sampler.GetAppMemoryUsageMB(), 200.0f);
}

TEST(LoadSamplerTest, SystemCpuIsBusyTicksOverAllTicksSinceTheLastSample) {
  FakeMachine machine;
  LoadSampler sampler(machine.Sources());
  // First sample: against counters of 0, i.e. since boot.
  machine.ticks = CpuTicks{/*user=*/30, /*system=*/10, /*idle=*/50, /*nice=*/10};
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.5f);

  // Within 15 s the cache answers, whatever the machine does.
  machine.ticks = CpuTicks{130, 10, 50, 10};
  machine.Advance(10);
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.5f);

  machine.Advance(5);
  // Since the last sample: 100 user ticks, nothing idle.
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 1.0f);

  machine.Advance(15);  // no tick passed
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.0f);

  machine.ticks = CpuTicks{140, 20, 70, 10};
  machine.Advance(15);
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.5f);

  machine.ticks.reset();
  machine.Advance(15);
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.0f);
  machine.Advance(14);  // the failure's 0 is cached too
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.0f);
}

TEST(LoadSamplerTest, RecentSampleIsReusedWithinTwoSeconds) {
  FakeMachine machine;
  LoadSampler sampler(machine.Sources());
  machine.ticks = CpuTicks{25, 0, 75, 0};
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.25f);
  // The wall clock says 15 s passed but the monotonic clock only 1.5 s (the
  // wall clock was set forward): the sample is reused, not re-measured.
  machine.wall_seconds += 15;
  machine.steady_ms += 1500;
  machine.ticks = CpuTicks{100, 0, 75, 0};
  const int reads = machine.reads;
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 0.25f);
  EXPECT_EQ(machine.reads, reads);
  machine.wall_seconds += 15;
  machine.steady_ms += 500;
  EXPECT_FLOAT_EQ(sampler.GetSystemCPUUsage(), 1.0f);
}

TEST(LoadSamplerTest, AppCpuIsProcessTimeOverWallTimeAndCpuCount) {
  FakeMachine machine;
  LoadSampler sampler(machine.Sources());
  // First sample: since the process started, 10 s ago, 8 s of CPU on 4 CPUs.
  machine.process_cpu = ProcessCpuTimes{8'000, 10'000};
  EXPECT_FLOAT_EQ(sampler.GetAppCPUUsage(), 0.2f);
  machine.Advance(15);
  // Then 15 s later, 30 s of CPU: two CPUs busy out of four.
  machine.process_cpu = ProcessCpuTimes{38'000, 25'000};
  EXPECT_FLOAT_EQ(sampler.GetAppCPUUsage(), 0.5f);
  machine.Advance(15);  // no wall time passed in /proc's view: nothing to divide
  EXPECT_FLOAT_EQ(sampler.GetAppCPUUsage(), 0.0f);

  machine.cpus = 0;  // a failed count counts as one CPU
  machine.process_cpu = ProcessCpuTimes{39'000, 27'000};
  machine.Advance(15);
  EXPECT_FLOAT_EQ(sampler.GetAppCPUUsage(), 0.5f);

  machine.process_cpu.reset();
  machine.Advance(15);
  EXPECT_FLOAT_EQ(sampler.GetAppCPUUsage(), 0.0f);
}

TEST(LoadSamplerTest, RealMachineLoadsAreInRange) {
  LoadSampler sampler(LoadSampler::SystemSources());
  EXPECT_GT(sampler.GetAppMemoryUsageMB(), 0.0f);
  const float app = sampler.GetAppCPUUsage();
  EXPECT_GE(app, 0.0f);
  EXPECT_LE(app, 1.0f);
  const float system = sampler.GetSystemCPUUsage();
  EXPECT_GE(system, 0.0f);
  EXPECT_LE(system, 1.0f);
  EXPECT_GE(ReadCpuCount(), 1);
}

TEST(ProcReadersTest, ParsersReadTheKernelLayouts) {
  EXPECT_EQ(ParseVmRssMB("Name:\ttest\nVmPeak:\t 999 kB\nVmRSS:\t    2048 kB\n"), 2.0);
  EXPECT_FALSE(ParseVmRssMB("Name:\ttest\n").has_value());
  EXPECT_FALSE(ParseVmRssMB("VmRSS:\t   kB\n").has_value());

  // Fields after the command name: state(3) ... utime(14) stime(15) ...
  // starttime(22). The name holds a blank and a ")".
  const char* stat =
      "1234 (my) proc) S 1 1234 1234 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 3 0 1000 12345 678 "
      "18446744073709551615";
  std::optional<ProcessCpuTimes> times = ParseProcessCpuTimes(stat, /*uptime_ms=*/20'000, /*hz=*/100);
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->cpu_ms, 3'000u);       // (250 + 50) ticks at 100 Hz
  EXPECT_EQ(times->elapsed_ms, 10'000u);  // started at tick 1000 = 10 s after boot
  EXPECT_FALSE(ParseProcessCpuTimes("1234 (cut) S 1 2 3", 20'000, 100).has_value());
  EXPECT_FALSE(ParseProcessCpuTimes(stat, 20'000, 0).has_value());

  std::optional<CpuTicks> ticks = ParseSystemCpuTicks("cpu  10 2 30 400 5 0 1 0 0 0\ncpu0 1 2 3 4\n");
  ASSERT_TRUE(ticks.has_value());
  EXPECT_EQ(ticks->user, 10u);
  EXPECT_EQ(ticks->nice, 2u);
  EXPECT_EQ(ticks->system, 30u);
  EXPECT_EQ(ticks->idle, 400u);
  EXPECT_FALSE(ParseSystemCpuTicks("cpu0 1 2 3 4\n").has_value());
  EXPECT_FALSE(ParseSystemCpuTicks("cpu 1 2\n").has_value());

  EXPECT_TRUE(ReadProcessMemoryMB().has_value());
  EXPECT_TRUE(ReadProcessCpuTimes().has_value());
  EXPECT_TRUE(ReadSystemCpuTicks().has_value());
}

}  // namespace
}  // namespace platform
