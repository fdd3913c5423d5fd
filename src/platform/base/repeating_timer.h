// Runs a task every |delay| on the thread that started it (see timer_base.h
// for the clock and thread rules). Each period starts when the previous task
// runs, so a late task does not cause a burst. Stop keeps the task for a
// later Reset; Start replaces it.
#ifndef NEROVA_PLATFORM_BASE_REPEATING_TIMER_H_
#define NEROVA_PLATFORM_BASE_REPEATING_TIMER_H_

#include "platform/base/callback.h"
#include "platform/base/timer_base.h"

namespace base {

class RepeatingTimer : public internal::TimerBase {
 public:
  RepeatingTimer() = default;
  ~RepeatingTimer() override;

  void Start(const Location& posted_from, TimeDelta delay, RepeatingClosure user_task);

 private:
  bool HasUserTask() const override { return !user_task_.is_null(); }
  void RunUserTask() override;

  RepeatingClosure user_task_;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_REPEATING_TIMER_H_
