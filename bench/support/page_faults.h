// Minor page faults of the process, for benchmarks whose cost depends on
// touching fresh memory: on some machines (a paravirtualized kernel) a page
// faulted in costs tens of microseconds, more than the work that touches it,
// so a benchmark reports how many pages each iteration faulted in beside its
// time.
#ifndef NEROVA_BENCH_SUPPORT_PAGE_FAULTS_H_
#define NEROVA_BENCH_SUPPORT_PAGE_FAULTS_H_

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace nerova::bench {

// Minor page faults of the process so far.
inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Counts the page faults from its making to its end as the counter "faults",
// per iteration of |state|. Made just before the timed loop.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
  ~FaultCounter() {
    state_.counters["faults"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - start_), benchmark::Counter::kAvgIterations);
  }
  FaultCounter(const FaultCounter&) = delete;
  FaultCounter& operator=(const FaultCounter&) = delete;

 private:
  benchmark::State& state_;
  long start_;
};

}  // namespace nerova::bench

#endif  // NEROVA_BENCH_SUPPORT_PAGE_FAULTS_H_
