/*
 * Tracks the wanted deadline apart from the due time of the posted task, so one task can serve
 * many changes of deadline. When the task runs, OnTask either fires the closure or posts again for
 * the time left.
 */
#include "core/quic/io/quic_task_runner_alarm.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace quic {

QuicTaskRunnerAlarm::QuicTaskRunnerAlarm(scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                         base::RepeatingClosure on_alarm)
    : task_runner_(std::move(task_runner)), on_alarm_(std::move(on_alarm)) {}

QuicTaskRunnerAlarm::~QuicTaskRunnerAlarm() = default;

void QuicTaskRunnerAlarm::Set(base::TimeTicks deadline) {
  deadline_ = deadline;
  SetImpl();
}

void QuicTaskRunnerAlarm::SetImpl() {
  if (!task_deadline_.is_null()) {
    // With a task due at 100 ms, Set(150 ms) posts nothing and the task re-arms for the remaining
    // 50 ms; Set(40 ms) drops it and posts a new one.
    if (deadline_ >= task_deadline_) return;
    weak_factory_.InvalidateWeakPtrs();
  }
  base::TimeDelta delay = deadline_ - task_runner_->NowTicks();
  // A deadline already past still fires from a task, not inside Set.
  if (delay < base::TimeDelta()) delay = base::TimeDelta();
  task_deadline_ = deadline_;
  ++posted_tasks_;
  task_runner_->PostDelayedTask(FROM_HERE, base::BindOnce(&QuicTaskRunnerAlarm::OnTask, weak_factory_.GetWeakPtr()),
                                delay);
}

void QuicTaskRunnerAlarm::OnTask() {
  task_deadline_ = base::TimeTicks();
  // Cancel leaves the task posted; it ends here.
  if (!IsSet()) return;
  if (task_runner_->NowTicks() >= deadline_) {
    // Cleared first, so the closure can arm the alarm again.
    deadline_ = base::TimeTicks();
    on_alarm_.Run();
    return;
  }
  SetImpl();
}

}  // namespace quic
