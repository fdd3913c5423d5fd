// The task runner that owns a loop: an asio::io_context plus a queue of
// immediate tasks and a heap of delayed ones. base::Thread runs one on its
// thread; base::test::TaskEnvironment runs one by hand on the test's thread
// with a fake clock.
//
// How Run waits (kTimer): while the io_context has I/O under way (a socket
// waiting to connect, read or write, or the delayed-task timer armed in that
// state), the thread waits in the io_context's reactor and a post from
// another thread interrupts it through the io_context, as asio does.
// Otherwise (a thread without sockets, such as "db_thread") it waits on a
// condition variable, with the next delayed task's due time as its timeout:
// a post from another thread then costs one futex wake, as a plain
// mutex-and-condition-variable queue does, and a post made by the thread
// itself, or while it runs tasks, wakes nothing. It never spins.
//
// Threads: PostDelayedTask, GetPendingTaskCount and NowTicks are safe from any
// thread. Everything else (BindToCurrentThread, Run, RunReadyTasks,
// NextDelayedRunTime, Shutdown) runs on the owning thread. Shared by
// scoped_refptr; the io_context lives as long as the runner.
//
// Order: immediate tasks run in posting order. A delayed task becomes ready
// when the runner's clock reaches its due time; ready delayed tasks join the
// immediate queue in (due time, posting order) each time the loop wakes.
// A delayed task whose callback reports IsCancelled (its WeakPtr receiver is
// gone, or a timer was stopped) is dropped without waiting for its due time.
#ifndef NEROVA_PLATFORM_BASE_IO_TASK_RUNNER_H_
#define NEROVA_PLATFORM_BASE_IO_TASK_RUNNER_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "platform/base/single_thread_task_runner.h"
#include "platform/base/tick_clock.h"

namespace base {

class IoTaskRunner final : public SingleThreadTaskRunner {
 public:
  enum class DelayedWakeUp {
    // A steady timer on the io_context wakes the loop when a delayed task is
    // due (real threads; the clock should be the real one).
    kTimer,
    // Nothing wakes the loop for delayed tasks: whoever drives the loop
    // advances the clock and calls RunReadyTasks (tests with a fake clock).
    kManual,
  };

  // |clock| must outlive the runner; null means the real monotonic clock.
  IoTaskRunner(std::string name, const TickClock* clock, DelayedWakeUp wake_up);

  // TaskRunner / SingleThreadTaskRunner.
  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;
  TimeTicks NowTicks() const override;
  asio::io_context& io_context() override { return io_context_; }
  IoTaskRunner* AsIoTaskRunner() override { return this; }

  const std::string& name() const { return name_; }
  const TickClock* clock() const { return clock_; }

  // Makes the calling thread the one that runs this runner's tasks.
  void BindToCurrentThread();

  // Runs tasks and I/O handlers until Quit's task runs. Owner thread only.
  // A kManual runner runs its io_context; a kTimer runner waits as the
  // opening comment says.
  void Run();
  // Posts a task that ends Run once the tasks posted before it have run.
  // Safe from any thread.
  void Quit();

  // Runs the tasks that are ready now (immediate ones and delayed ones whose
  // time has come on the clock), but not tasks that they post. Returns how
  // many ran. Owner thread only.
  size_t RunReadyTasks();

  // The due time of the earliest delayed task still waiting, if any.
  std::optional<TimeTicks> NextDelayedRunTime();

  // True when an immediate task is waiting (or a delayed one is due).
  bool HasReadyTasks() const;

  // Tasks waiting, immediate and delayed (cancelled delayed ones excluded).
  size_t GetPendingTaskCount() const;

  // Stops accepting tasks and destroys every waiting one on this thread.
  // Later posts return false. Owner thread only.
  void Shutdown();
  // False once Shutdown has run. Safe from any thread.
  bool IsAcceptingTasks() const;

 private:
  struct PendingTask {
    OnceClosure task;
    Location posted_from;
    TimeTicks delayed_run_time;
    uint64_t sequence_num = 0;
  };
  // Heap order: the earliest due time on top, then the earliest posted.
  struct LaterFirst {
    bool operator()(const PendingTask& a, const PendingTask& b) const {
      if (a.delayed_run_time != b.delayed_run_time) return a.delayed_run_time > b.delayed_run_time;
      return a.sequence_num > b.sequence_num;
    }
  };

  // How the owning thread waits in Run (kTimer), guarded by lock_.
  enum class Sleep {
    kAwake,        // running tasks or handlers: it looks at the queue again before it waits
    kOnCondition,  // on wake_: a post notifies it
    kInReactor,    // in the io_context: a post interrupts it with a wake-up handler
  };

  ~IoTaskRunner() override;

  void OnWakeUp();
  // Blocks until a task is posted, a delayed task is due or an I/O handler
  // ran (kTimer, owner thread).
  void WaitForWork();
  // Arms the timer for |due| (Max: cancels it), unless it is armed for it.
  void ArmTimer(TimeTicks due);
  void MoveReadyDelayedTasksLocked(TimeTicks now);
  void PopCancelledDelayedTasksLocked(std::vector<PendingTask>* out);

  const std::string name_;
  const TickClock* const clock_;
  const DelayedWakeUp wake_up_;
  std::atomic<std::thread::id> owner_{};

  mutable std::mutex lock_;
  // Guarded by lock_.
  std::vector<PendingTask> immediate_;
  std::vector<PendingTask> delayed_;  // heap ordered by LaterFirst
  uint64_t next_sequence_num_ = 0;
  bool wake_up_posted_ = false;  // an OnWakeUp handler is queued on the loop
  bool accepting_ = true;
  Sleep sleep_ = Sleep::kAwake;
  // While it sleeps: when the thread wakes by itself (the next delayed
  // task's due time); a delayed task due sooner wakes it.
  TimeTicks wake_time_ = TimeTicks::Max();
  std::condition_variable wake_;

  // Owner thread only.
  std::vector<PendingTask> spare_;  // keeps a batch's capacity between runs
  bool quit_ = false;
  TimeTicks armed_time_ = TimeTicks::Max();  // when the timer fires

  asio::io_context io_context_{1};
  // Wakes the reactor for a delayed task; made on the first delayed task
  // met while I/O is under way.
  std::optional<asio::steady_timer> timer_;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_IO_TASK_RUNNER_H_
