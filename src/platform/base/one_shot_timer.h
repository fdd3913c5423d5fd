// Runs a task once, |delay| after Start, on the thread that started it (see
// timer_base.h for the clock and thread rules). Starting again replaces the
// pending task and period; Stop drops the task; Reset restarts the period
// with the same task.
//
//   timer_.Start(FROM_HERE, base::Seconds(30),
//                base::BindOnce(&Probe::OnTimeout, weak_factory_.GetWeakPtr()));
#ifndef NEROVA_PLATFORM_BASE_ONE_SHOT_TIMER_H_
#define NEROVA_PLATFORM_BASE_ONE_SHOT_TIMER_H_

#include "platform/base/callback.h"
#include "platform/base/timer_base.h"

namespace base {

class OneShotTimer : public internal::TimerBase {
 public:
  OneShotTimer() = default;
  ~OneShotTimer() override;

  void Start(const Location& posted_from, TimeDelta delay, OnceClosure user_task);

  // Runs the pending task now (stopping the timer). Does nothing when not
  // running.
  void FireNow();

 private:
  bool HasUserTask() const override { return !user_task_.is_null(); }
  void OnStop() override { user_task_.Reset(); }
  void RunUserTask() override;

  OnceClosure user_task_;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_ONE_SHOT_TIMER_H_
