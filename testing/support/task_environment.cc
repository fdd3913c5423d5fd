/*
 * Runs a test thread's tasks and I/O handlers by hand against a fake clock. Every way of running
 * goes through RunUntilIdle, which drains what is ready now; the fast-forward methods then set the
 * clock to the next due time and drain again. RunUntil instead leaves the clock alone and blocks
 * in the io_context for real time.
 */
#include "testing/support/task_environment.h"

#include <algorithm>
#include <chrono>

#include <asio/executor_work_guard.hpp>

namespace base::test {

TaskEnvironment::TaskEnvironment()
    : runner_(MakeRefCounted<IoTaskRunner>("test_main", &clock_,
                                           IoTaskRunner::DelayedWakeUp::kManual)) {
  runner_->BindToCurrentThread();
  handle_.emplace(runner_);
}

TaskEnvironment::~TaskEnvironment() {
  runner_->Shutdown();
  // Drop the handlers of I/O objects that are already gone.
  runner_->io_context().poll();
  // Reset last, so a handler run by the poll above still finds this thread's runner.
  handle_.reset();
}

void TaskEnvironment::RunUntilIdle() {
  asio::io_context& io = runner_->io_context();
  while (true) {
    size_t ran = runner_->RunReadyTasks();
    // An io_context that ran out of work stays stopped, and poll() would then return 0 without
    // running handlers added since.
    if (io.stopped()) io.restart();
    ran += io.poll();
    if (ran == 0 && !runner_->HasReadyTasks()) return;
  }
}

void TaskEnvironment::FastForwardBy(TimeDelta delta) {
  TimeTicks end = clock_.NowTicks() + delta;
  RunUntilIdle();
  while (true) {
    std::optional<TimeTicks> next = runner_->NextDelayedRunTime();
    if (!next || *next > end) break;
    // A task may already be overdue after AdvanceClock; setting its due time would turn the clock
    // back. From 1 s with a delta of 5 s, a task repeating every 2 s runs at 3 s and 5 s; 7 s is
    // past the end, so the clock finishes at 6 s.
    if (*next > clock_.NowTicks()) clock_.SetNowTicks(*next);
    RunUntilIdle();
  }
  if (end > clock_.NowTicks()) clock_.SetNowTicks(end);
  RunUntilIdle();
}

void TaskEnvironment::FastForwardUntilNoTasksRemain() {
  RunUntilIdle();
  for (int step = 0; step < 100000; ++step) {
    std::optional<TimeTicks> next = runner_->NextDelayedRunTime();
    if (!next) return;
    if (*next > clock_.NowTicks()) clock_.SetNowTicks(*next);
    RunUntilIdle();
  }
}

bool TaskEnvironment::RunUntil(const std::function<bool()>& condition, TimeDelta timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout.ToChrono();
  asio::io_context& io = runner_->io_context();
  while (true) {
    RunUntilIdle();
    if (condition()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Blocks until an I/O handler or a posted task's wake-up is ready.
    auto wait = std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                              std::chrono::milliseconds(50));
    if (io.stopped()) io.restart();
    // Without this guard an io_context with no pending I/O returns at once, and the loop would
    // spin until the deadline instead of sleeping up to 50 ms between checks of the condition.
    auto work = asio::make_work_guard(io);
    io.run_one_for(wait);
  }
}

TimeDelta TaskEnvironment::NextMainThreadPendingTaskDelay() const {
  std::optional<TimeTicks> next = runner_->NextDelayedRunTime();
  if (runner_->HasReadyTasks()) return TimeDelta();
  if (!next) return TimeDelta::Max();
  return std::max(TimeDelta(), *next - clock_.NowTicks());
}

}  // namespace base::test
