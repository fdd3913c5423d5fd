// What OneShotTimer and RepeatingTimer share: a task scheduled on the task
// runner of the thread that started the timer, following that runner's clock
// (so a test environment's fake clock drives timers too). Each Start or Reset
// replaces the pending period: exactly one is ever waiting, and a stopped
// timer's scheduled task is cancelled (it no longer counts as pending).
//
// A timer lives on one thread: start, stop, reset and destroy it there; the
// task runs there. Destroying the timer stops it.
#ifndef NEROVA_PLATFORM_BASE_TIMER_BASE_H_
#define NEROVA_PLATFORM_BASE_TIMER_BASE_H_

#include "platform/base/location.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"

namespace base::internal {

class TimerBase {
 public:
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;

  bool IsRunning() const { return is_running_; }
  TimeDelta GetCurrentDelay() const { return delay_; }
  // When the pending task is due on the runner's clock; null when stopped.
  TimeTicks desired_run_time() const { return desired_run_time_; }

  // Runs on |task_runner| instead of the starting thread's runner. Call
  // before Start, on the timer's thread.
  void SetTaskRunner(scoped_refptr<SingleThreadTaskRunner> task_runner);

  // Cancels the pending period; the task is kept for Reset (one-shot) or
  // dropped (see the subclasses).
  void Stop();

  // Starts the period again from now with the same delay and task. Does
  // nothing when there is no task.
  void Reset();

 protected:
  TimerBase() = default;
  virtual ~TimerBase();

  void StartInternal(const Location& posted_from, TimeDelta delay);
  virtual bool HasUserTask() const = 0;
  virtual void OnStop() {}
  // Runs the user's task when the period ends.
  virtual void RunUserTask() = 0;
  void SchedulePeriod();

  bool is_running_ = false;

 private:
  void OnPeriodEnded();

  Location posted_from_;
  TimeDelta delay_;
  TimeTicks desired_run_time_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  bool custom_task_runner_ = false;
  // Invalidated at every Stop/Reset so that exactly one period is live.
  WeakPtrFactory<TimerBase> period_factory_{this};
};

}  // namespace base::internal

#endif  // NEROVA_PLATFORM_BASE_TIMER_BASE_H_
