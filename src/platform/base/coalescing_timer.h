// Runs a task once a burst of triggers has gone quiet, within a bound: the
// task runs |delay| after the last Trigger, but never later than |max_wait|
// after any Trigger it is holding (with one |max_wait| for all, after the
// first since the task last ran or the timer was stopped). A burst becomes
// one run, and a steady stream of triggers closer together than |delay| runs
// the task once every |max_wait| instead of postponing it for ever; a
// trigger that cannot wait that long brings the run closer.
//
// On a busy thread a due task takes its turn: it runs once the tasks queued
// before it became due have run. A trigger never moves it later than that:
// once the held task is due, a trigger replaces the task and leaves its turn
// alone, so tasks that keep triggering the timer cannot keep it waiting.
//
//   save_timer_.Trigger(FROM_HERE, base::Seconds(3), base::Seconds(10),
//                       base::BindOnce(&Store::Write, weak_factory_.GetWeakPtr()));
//
// A one-shot timer underneath wakes it: the task runs on the thread that
// triggered it, on that thread's task runner and clock (so a test
// environment's fake clock drives it); trigger, stop and destroy it on that
// thread. A trigger that only moves the run later posts nothing: the wake-up
// already under way finds the time moved and waits the rest, so a burst
// costs a wake-up per |delay|, not a posted task per trigger. Destroying the
// timer drops the held task. On a thread without a task runner nothing runs
// (as with OneShotTimer).
#ifndef NEROVA_PLATFORM_BASE_COALESCING_TIMER_H_
#define NEROVA_PLATFORM_BASE_COALESCING_TIMER_H_

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"

namespace base {

class CoalescingTimer {
 public:
  CoalescingTimer() = default;
  CoalescingTimer(const CoalescingTimer&) = delete;
  CoalescingTimer& operator=(const CoalescingTimer&) = delete;

  // Holds |task| (replacing the one held) to run |delay| from now, or at the
  // held deadline when that comes first; a held task that is due already
  // keeps its time and turn. A trigger that finds nothing held sets the
  // deadline to |max_wait| from now; a later one keeps it, or brings it
  // closer when |max_wait| from now comes first. A task that triggers the
  // timer again starts a new hold.
  void Trigger(const Location& posted_from, TimeDelta delay, TimeDelta max_wait, OnceClosure task);

  // Drops the held task and its deadline.
  void Stop();
  // Runs the held task now. Does nothing when nothing is held.
  void FireNow();

  bool IsRunning() const { return wake_timer_.IsRunning(); }
  // When the held task runs if no trigger comes first; null when not running.
  TimeTicks desired_run_time() const { return IsRunning() ? run_time_ : TimeTicks(); }
  // The latest the held task may run; null when not running.
  TimeTicks deadline() const { return IsRunning() ? deadline_ : TimeTicks(); }

 private:
  // The wake-up: runs the held task when its time has come, else waits the
  // rest.
  void OnWakeUp();
  void WakeUpAt(TimeTicks now);

  OneShotTimer wake_timer_;
  OnceClosure task_;
  Location posted_from_;
  TimeTicks run_time_;
  // When the wake-up under way ends: never after run_time_.
  TimeTicks wake_time_;
  TimeTicks deadline_;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_COALESCING_TIMER_H_
