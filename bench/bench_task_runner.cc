// Posting work to another thread: our task runner (base::Thread on Asio)
// beside a plain mutex + condition-variable queue thread, in the same run.
// Throughput: post a batch of tasks and wait for the last. Latency: post one
// task and wait for its reply; Latency_TaskRunnerWithTimer does so to a
// thread that holds a far delayed task, as "db_thread" holds its commit
// timer (a thread that once waited in Asio's reactor for its timer was
// woken through the reactor on every post). The ratios at the end are peer
// time / our time (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/thread.h"
#include "platform/base/waitable_event.h"

namespace {

constexpr int kBatch = 1000;

// The peer: one worker thread draining a deque of std::function under a
// mutex, woken by a condition variable on every post.
class PlainQueueThread {
 public:
  PlainQueueThread() : thread_([this] { Loop(); }) {}
  ~PlainQueueThread() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      queue_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(lock_);
    while (true) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread thread_;
};

base::Thread& OurThread() {
  static base::Thread* thread = [] {
    auto* t = new base::Thread("bench_runner");
    t->StartAndWaitForTesting();
    return t;
  }();
  return *thread;
}

// A thread with a delayed task pending an hour away.
base::Thread& OurTimerThread() {
  static base::Thread* thread = [] {
    auto* t = new base::Thread("bench_timer");
    t->StartAndWaitForTesting();
    t->task_runner()->PostDelayedTask(FROM_HERE, base::BindOnce([] {}), base::TimeDelta::FromHours(1));
    return t;
  }();
  return *thread;
}

PlainQueueThread& PeerThread() {
  static PlainQueueThread* thread = new PlainQueueThread();
  return *thread;
}

void BM_Throughput_TaskRunner(benchmark::State& state) {
  auto runner = OurThread().task_runner();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  int64_t counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch - 1; ++i) {
      runner->PostTask(FROM_HERE, base::BindOnce([](int64_t* c) { ++*c; }, &counter));
    }
    runner->PostTask(FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal,
                                               base::Unretained(&done)));
    done.Wait();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Throughput_PlainQueue(benchmark::State& state) {
  PlainQueueThread& peer = PeerThread();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  int64_t counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch - 1; ++i) peer.Post([&counter] { ++counter; });
    peer.Post([&done] { done.Signal(); });
    done.Wait();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Latency_TaskRunner(benchmark::State& state) {
  auto runner = OurThread().task_runner();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  for (auto _ : state) {
    runner->PostTask(FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal,
                                               base::Unretained(&done)));
    done.Wait();
  }
}

void BM_Latency_TaskRunnerWithTimer(benchmark::State& state) {
  auto runner = OurTimerThread().task_runner();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  for (auto _ : state) {
    runner->PostTask(FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal,
                                               base::Unretained(&done)));
    done.Wait();
  }
}

void BM_Latency_PlainQueue(benchmark::State& state) {
  PlainQueueThread& peer = PeerThread();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  for (auto _ : state) {
    peer.Post([&done] { done.Signal(); });
    done.Wait();
  }
}

BENCHMARK(BM_Throughput_TaskRunner)->UseRealTime();
BENCHMARK(BM_Throughput_PlainQueue)->UseRealTime();
BENCHMARK(BM_Latency_TaskRunner)->UseRealTime();
BENCHMARK(BM_Latency_TaskRunnerWithTimer)->UseRealTime();
BENCHMARK(BM_Latency_PlainQueue)->UseRealTime();

// Prints the usual table, then peer/ours for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    struct Pair {
      const char* what;
      std::string ours;
      std::string peer;
    };
    const Pair pairs[] = {
        {"Throughput", "BM_Throughput_TaskRunner/real_time", "BM_Throughput_PlainQueue/real_time"},
        {"Latency", "BM_Latency_TaskRunner/real_time", "BM_Latency_PlainQueue/real_time"},
        {"Latency with a timer", "BM_Latency_TaskRunnerWithTimer/real_time", "BM_Latency_PlainQueue/real_time"}};
    for (const auto& [what, ours, peer] : pairs) {
      if (times_.count(ours) && times_.count(peer) && times_[ours] > 0) {
        std::printf("ratio %s: plain queue / task runner = %.2f (above 1: ours faster)\n", what,
                    times_[peer] / times_[ours]);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
