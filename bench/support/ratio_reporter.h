// A console reporter that also prints, after the run, the ratio of each
// benchmark named ".../ours" to its twin named ".../peer" (the library we
// compare against), measured in the same run. Ratio < 1 means we are faster.
// A benchmark run several times (--benchmark_repetitions, or Repetitions())
// counts with the median of its runs, which a noisy machine moves less.
#ifndef NEROVA_BENCH_SUPPORT_RATIO_REPORTER_H_
#define NEROVA_BENCH_SUPPORT_RATIO_REPORTER_H_

#include <algorithm>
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
      samples_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
      samples_by_function_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio ours/peer (time; < 1 is faster than the peer%s):\n",
                MostRuns() > 1 ? "; medians of the repeated runs" : "");
    for (const auto& [name, samples] : samples_) {
      std::size_t at = name.find("/ours");
      if (at == std::string::npos) continue;
      std::string peer_name = name;
      peer_name.replace(at, 5, "/peer");
      const double ours = Median(name), peer = Median(peer_name);
      if (peer <= 0) continue;
      std::printf("  %-50s %6.2f\n", name.substr(0, at).append(name.substr(at + 5)).c_str(), ours / peer);
    }
  }

 protected:
  // The median real time of the runs of the benchmark registered as
  // |function_name|; 0 when it did not run.
  double MedianByFunction(const std::string& function_name) const { return MedianOf(samples_by_function_, function_name); }

 private:
  using Samples = std::map<std::string, std::vector<double>>;

  double Median(const std::string& name) const { return MedianOf(samples_, name); }
  static double MedianOf(const Samples& samples, const std::string& name) {
    auto it = samples.find(name);
    if (it == samples.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  std::size_t MostRuns() const {
    std::size_t most = 0;
    for (const auto& entry : samples_) most = std::max(most, entry.second.size());
    return most;
  }

  Samples samples_;
  Samples samples_by_function_;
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
