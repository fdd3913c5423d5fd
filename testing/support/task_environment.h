// A task environment for tests: installs a task runner on the test's own
// thread (ThreadTaskRunnerHandle::Get() returns it) whose delayed tasks and
// timers follow a fake clock, and runs it by hand. No real time passes unless
// a test waits for real I/O with RunUntil.
//
//   base::test::TaskEnvironment env;
//   timer.Start(FROM_HERE, base::Seconds(5), ...);
//   env.FastForwardBy(base::Seconds(5));   // the timer fires, instantly
//
// The runner also drives its asio::io_context whenever the environment runs,
// so sockets created on this thread complete inside RunUntilIdle / RunUntil.
// Create, use and destroy the environment on one thread. Destroying it
// destroys the tasks still waiting.
#ifndef NEROVA_TESTING_SUPPORT_TASK_ENVIRONMENT_H_
#define NEROVA_TESTING_SUPPORT_TASK_ENVIRONMENT_H_

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/base/io_task_runner.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"
#include "testing/support/simple_test_tick_clock.h"

namespace base::test {

class TaskEnvironment {
 public:
  TaskEnvironment();
  ~TaskEnvironment();
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner() const { return runner_; }
  IoTaskRunner* runner() const { return runner_.get(); }
  const SimpleTestTickClock* GetMockTickClock() const { return &clock_; }
  TimeTicks NowTicks() const { return clock_.NowTicks(); }

  // Runs ready tasks and ready I/O handlers, and whatever they post, until
  // nothing is ready without moving the clock. Delayed tasks wait.
  void RunUntilIdle();

  // Moves the clock forward by |delta| in steps, running each delayed task at
  // its own due time (and everything ready in between).
  void FastForwardBy(TimeDelta delta);

  // Fast-forwards until no delayed task is left (bounded: gives up after
  // 100000 steps, which only a task that always re-posts itself reaches).
  void FastForwardUntilNoTasksRemain();

  // Moves the clock without running anything.
  void AdvanceClock(TimeDelta delta) { clock_.Advance(delta); }

  // Runs tasks and waits for I/O (in real time, up to |timeout|) until
  // |condition| holds. The fake clock does not move. Returns the condition.
  bool RunUntil(const std::function<bool()>& condition, TimeDelta timeout = Seconds(10));

  size_t GetPendingMainThreadTaskCount() const { return runner_->GetPendingTaskCount(); }
  // Time until the next delayed task is due, or TimeDelta::Max() when none.
  TimeDelta NextMainThreadPendingTaskDelay() const;

 private:
  SimpleTestTickClock clock_;
  scoped_refptr<IoTaskRunner> runner_;
  std::optional<ThreadTaskRunnerHandle> handle_;
};

}  // namespace base::test

#endif  // NEROVA_TESTING_SUPPORT_TASK_ENVIRONMENT_H_
