// Log throughput (lines per second, 1 and 8 threads) and the latency of one
// log call: our Logger (layout + per-line deflate into the mapped
// block buffer, writer thread for the file) beside spdlog's asynchronous
// file logger writing the same lines in the same run. The ratios are printed
// at the end (above 1 means ours is faster).
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"

namespace {

// mkdtemp replaces the six X characters in place, so the returned string is the name of the
// directory it created. The template must end in them. On failure the process aborts, since no
// benchmark could write its log.
std::string MakeTempDir(const char* tag) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_log_" + tag + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// One message per call, varied a little as real lines are.
std::string Message(int i) {
  return FormatString("tcp channel connect|channel id:%d|server address:%s:%d|cost:%dms", i & 1023,
                      "127.0.0.1", 8000 + (i & 7), i % 97);
}

// Ties a logger to a temporary directory of its own. The destructor closes the appender first, so
// the directory is not deleted while the log is still being written.
struct OurLogger {
  OurLogger() : dir(MakeTempDir("nerova")) {
    logger.SetConsoleLogEnabled(false);
    logger.SetLogDir(dir);
  }
  ~OurLogger() {
    logger.CloseAppender();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  Logger logger;
};

// spdlog's thread pool is process-wide: the constructor creates it and the destructor shuts it
// down, so only one SpdLogger may exist at a time.
struct SpdLogger {
  SpdLogger() : dir(MakeTempDir("spdlog")) {
    // One worker thread and a queue of 8192 messages; the pool must exist before the logger that
    // is given it.
    spdlog::init_thread_pool(8192, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(dir + "/spd.log", true);
    // With the block policy a caller waits when the queue is full instead of losing lines, so each
    // counted line is really written.
    logger = std::make_shared<spdlog::async_logger>("bench", sink, spdlog::thread_pool(),
                                                    spdlog::async_overflow_policy::block);
    // The same line layout as ours.
    logger->set_pattern("KEV: %Y-%m-%d %H:%M:%S.%e %L %P-%t |-%-40@%-40!|%v");
    logger->set_level(spdlog::level::trace);
  }
  ~SpdLogger() {
    logger->flush();
    logger.reset();
    // Shutdown lets the worker finish what is queued and joins it, so it has to come before the
    // directory is removed.
    spdlog::shutdown();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::shared_ptr<spdlog::async_logger> logger;
};

// Global because the benchmark function runs once per thread and all eight threads must share one
// logger.
std::unique_ptr<OurLogger> g_ours;
std::unique_ptr<SpdLogger> g_spd;

void BM_NerovaThroughput(benchmark::State& state) {
  // Thread 0 alone creates and destroys the logger. The library holds every thread at the start
  // and at the end of the loop, so none uses it too early or after the reset.
  if (state.thread_index() == 0) g_ours = std::make_unique<OurLogger>();
  std::vector<std::string> messages;
  // Messages are formatted up front to keep that cost out of the timing. Each thread's set is
  // shifted by its index: thread 3 holds messages 3 to 66.
  for (int i = 0; i < 64; ++i) messages.push_back(Message(i + state.thread_index()));
  int i = 0;
  for (auto _ : state) {
    // The mask 63 cycles through the vector and works only while it holds 64 messages; change both
    // together.
    g_ours->logger.LogLine(kLogInfo, "src/core/network/tcp_channel.cc", "OnConnect", 214,
                           messages[i++ & 63]);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) g_ours.reset();
}

void BM_SpdlogAsyncThroughput(benchmark::State& state) {
  if (state.thread_index() == 0) g_spd = std::make_unique<SpdLogger>();
  std::vector<std::string> messages;
  for (int i = 0; i < 64; ++i) messages.push_back(Message(i + state.thread_index()));
  int i = 0;
  for (auto _ : state) {
    g_spd->logger->log(spdlog::source_loc{"src/core/network/tcp_channel.cc", 214, "OnConnect"},
                       spdlog::level::info, messages[i++ & 63]);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) g_spd.reset();
}

// Latency of single calls, timed one by one: the mean, the 99th percentile
// and the worst call show whether a call ever waits for the disk.
template <typename LogOnce>
void MeasureLatency(benchmark::State& state, LogOnce log_once) {
  std::vector<double> samples;
  // Room for 1,048,576 samples is reserved so that push_back never reallocates during the loop.
  // Calls beyond that still run but are not sampled.
  samples.reserve(1 << 20);
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    log_once(i++);
    const auto end = std::chrono::steady_clock::now();
    if (samples.size() < samples.capacity()) {
      samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    // The samples are sorted, so a percentile is an index: with 1000 samples p50 is entry 500 and
    // p99 entry 990. Both stay in range even for a single sample.
    state.counters["p50_ns"] = samples[samples.size() / 2];
    state.counters["p99_ns"] = samples[samples.size() * 99 / 100];
    state.counters["max_ns"] = samples.back();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_NerovaLatency(benchmark::State& state) {
  OurLogger ours;
  const std::string message = Message(7);
  MeasureLatency(state, [&](int) {
    ours.logger.LogLine(kLogInfo, "src/core/network/tcp_channel.cc", "OnConnect", 214, message);
  });
}

void BM_SpdlogAsyncLatency(benchmark::State& state) {
  SpdLogger spd;
  const std::string message = Message(7);
  MeasureLatency(state, [&](int) {
    spd.logger->log(spdlog::source_loc{"src/core/network/tcp_channel.cc", 214, "OnConnect"},
                    spdlog::level::info, message);
  });
}

// Wall time is used because a caller may wait on other threads, which its own processor time would
// not show.
BENCHMARK(BM_NerovaThroughput)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogAsyncThroughput)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_NerovaLatency)->UseRealTime();
BENCHMARK(BM_SpdlogAsyncLatency)->UseRealTime();

// Keeps each run's lines per second and mean time so the ratios can be
// printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
      // Zero marks a run without latency samples. An entry is stored for every run, so the at()
      // lookups in PrintRatios find each name that has a rate.
      p99_[run.benchmark_name()] = run.counters.count("p99_ns") ? run.counters.at("p99_ns").value : 0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nratio nerova / spdlog async (lines per second; >1 = ours faster):\n");
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("BM_Nerova", 0) != 0) continue;
      std::string peer = name;
      // "BM_Nerova" is 9 characters long, so "BM_NerovaLatency/real_time" becomes
      // "BM_SpdlogAsyncLatency/real_time". Both sides therefore need the same suffix and the same
      // registration options; a name with no counterpart, as after filtering, is skipped.
      peer.replace(0, 9, "BM_SpdlogAsync");
      auto it = rates_.find(peer);
      if (it == rates_.end() || it->second <= 0) continue;
      std::printf("  %-40s %10.0f vs %10.0f lines/s  ratio %.2f", name.c_str(), rate, it->second,
                  rate / it->second);
      if (p99_.at(name) > 0) {
        std::printf("  (p99 %.0f ns vs %.0f ns)", p99_.at(name), p99_.at(peer));
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> rates_;
  std::map<std::string, double> p99_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Called after all benchmarks have run, because both sides of a pair must have been reported.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
