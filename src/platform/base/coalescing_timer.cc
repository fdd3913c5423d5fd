#include "platform/base/coalescing_timer.h"

#include <algorithm>
#include <utility>

#include "platform/base/thread_task_runner_handle.h"

namespace base {

void CoalescingTimer::Trigger(const Location& posted_from, TimeDelta delay, TimeDelta max_wait, OnceClosure task) {
  TimeDelta wait = delay;
  // Without a task runner the one-shot timer runs nothing, deadline or not.
  if (ThreadTaskRunnerHandle::IsSet()) {
    const TimeTicks now = ThreadTaskRunnerHandle::Get()->NowTicks();
    if (!timer_.IsRunning()) deadline_ = now + max_wait;  // saturates
    wait = std::min(delay, deadline_ - now);
  }
  timer_.Start(posted_from, wait, std::move(task));
}

}  // namespace base
