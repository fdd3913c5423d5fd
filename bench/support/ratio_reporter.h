// A console reporter that also prints, after the run, the ratio of each
// benchmark named ".../ours" to its twin named ".../peer" (the library we
// compare against), measured in the same run. Ratio < 1 means we are faster.
#ifndef NEROVA_BENCH_SUPPORT_RATIO_REPORTER_H_
#define NEROVA_BENCH_SUPPORT_RATIO_REPORTER_H_

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace nerova::bench {

class RatioReporter : public ::benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      times_[name] = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio ours/peer (time; < 1 is faster than the peer):\n");
    for (const auto& [name, ours] : times_) {
      std::size_t at = name.find("/ours");
      if (at == std::string::npos) continue;
      std::string peer_name = name;
      peer_name.replace(at, 5, "/peer");
      auto peer = times_.find(peer_name);
      if (peer == times_.end() || peer->second <= 0) continue;
      std::printf("  %-50s %6.2f\n", name.substr(0, at).append(name.substr(at + 5)).c_str(), ours / peer->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// main() of a benchmark binary that prints the ratios.
inline int RunWithRatios(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  return 0;
}

}  // namespace nerova::bench

#endif  // NEROVA_BENCH_SUPPORT_RATIO_REPORTER_H_
