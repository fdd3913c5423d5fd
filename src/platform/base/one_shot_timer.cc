#include "platform/base/one_shot_timer.h"

#include <utility>

namespace base {

OneShotTimer::~OneShotTimer() = default;

void OneShotTimer::Start(const Location& posted_from, TimeDelta delay, OnceClosure user_task) {
  user_task_ = std::move(user_task);
  StartInternal(posted_from, delay);
}

void OneShotTimer::FireNow() {
  if (!IsRunning()) return;
  OnceClosure task = std::move(user_task_);
  Stop();
  if (task) std::move(task).Run();
}

void OneShotTimer::RunUserTask() {
  // Moved out first: the task may start the timer again or destroy it.
  OnceClosure task = std::move(user_task_);
  is_running_ = false;
  if (task) std::move(task).Run();
}

}  // namespace base
