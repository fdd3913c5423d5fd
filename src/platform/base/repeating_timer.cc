#include "platform/base/repeating_timer.h"

#include <utility>

namespace base {

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::Start(const Location& posted_from, TimeDelta delay,
                           RepeatingClosure user_task) {
  user_task_ = std::move(user_task);
  StartInternal(posted_from, delay);
}

void RepeatingTimer::RunUserTask() {
  // Schedule the next period first: the task may stop or destroy the timer.
  // A copy keeps the task alive while it runs.
  SchedulePeriod();
  RepeatingClosure task = user_task_;
  task.Run();
}

}  // namespace base
