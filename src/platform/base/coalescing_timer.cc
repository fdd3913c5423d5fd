#include "platform/base/coalescing_timer.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace base {

void CoalescingTimer::Trigger(const Location& posted_from, TimeDelta delay, TimeDelta max_wait, OnceClosure task) {
  task_ = std::move(task);
  // Without a task runner nothing wakes it: the task is held, never run.
  if (!ThreadTaskRunnerHandle::IsSet()) return;
  const TimeTicks now = ThreadTaskRunnerHandle::Get()->NowTicks();
  if (IsRunning() && run_time_ <= now) return;  // due: its turn is taken already
  posted_from_ = posted_from;
  // A shorter |max_wait| brings the held deadline closer; none moves it
  // later.
  deadline_ = IsRunning() ? std::min(deadline_, now + max_wait) : now + max_wait;  // saturates
  run_time_ = std::min(now + delay, deadline_);
  // A wake-up due no later than the new time waits the rest when it comes.
  if (IsRunning() && wake_time_ <= run_time_) return;
  WakeUpAt(now);
}

void CoalescingTimer::WakeUpAt(TimeTicks now) {
  wake_time_ = run_time_;
  wake_timer_.Start(posted_from_, run_time_ - now, BindOnce(&CoalescingTimer::OnWakeUp, Unretained(this)));
}

void CoalescingTimer::OnWakeUp() {
  const TimeTicks now = ThreadTaskRunnerHandle::Get()->NowTicks();
  if (run_time_ > now) return WakeUpAt(now);
  // Moved out first: the task may trigger the timer again or destroy it.
  OnceClosure task = std::move(task_);
  if (task) std::move(task).Run();
}

void CoalescingTimer::Stop() {
  wake_timer_.Stop();
  task_.Reset();
}

void CoalescingTimer::FireNow() {
  if (!IsRunning()) return;
  OnceClosure task = std::move(task_);
  wake_timer_.Stop();
  if (task) std::move(task).Run();
}

}  // namespace base
