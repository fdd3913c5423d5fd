/*
 * Turns each start or reset into one delayed post on the timer's runner, and hands over to the
 * subclass's RunUserTask when it comes due. Pending posts are cancelled by invalidating the weak
 * pointers they are bound to.
 */
#include "platform/base/timer_base.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace base::internal {

TimerBase::~TimerBase() { period_factory_.InvalidateWeakPtrs(); }

void TimerBase::SetTaskRunner(scoped_refptr<SingleThreadTaskRunner> task_runner) {
  task_runner_ = std::move(task_runner);
  // Passing null makes SchedulePeriod look up the current thread's runner again.
  custom_task_runner_ = task_runner_ != nullptr;
}

void TimerBase::StartInternal(const Location& posted_from, TimeDelta delay) {
  posted_from_ = posted_from;
  delay_ = delay;
  SchedulePeriod();
}

void TimerBase::SchedulePeriod() {
  // Must come before the new GetWeakPtr below, or the new period would be cancelled along with the
  // old one.
  period_factory_.InvalidateWeakPtrs();
  if (!custom_task_runner_) task_runner_ = ThreadTaskRunnerHandle::Get();
  if (!task_runner_) {
    // No loop on this thread: nothing could ever run the task.
    is_running_ = false;
    desired_run_time_ = TimeTicks();
    return;
  }
  is_running_ = true;
  // A negative delay counts as zero, so the due time is never before now.
  TimeDelta delay = delay_.is_negative() ? TimeDelta() : delay_;
  desired_run_time_ = task_runner_->NowTicks() + delay;
  task_runner_->PostDelayedTask(
      posted_from_, BindOnce(&TimerBase::OnPeriodEnded, period_factory_.GetWeakPtr()), delay);
}

void TimerBase::Stop() {
  period_factory_.InvalidateWeakPtrs();
  is_running_ = false;
  desired_run_time_ = TimeTicks();
  OnStop();
}

void TimerBase::Reset() {
  if (!HasUserTask()) return;
  SchedulePeriod();
}

void TimerBase::OnPeriodEnded() {
  // The user task may destroy the timer; RunUserTask touches nothing after.
  RunUserTask();
}

}  // namespace base::internal
