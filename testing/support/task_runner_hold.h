// Holds a task runner's thread (in tests, usually the database thread) from
// construction until Release() or destruction: tasks posted to it meanwhile
// wait behind the hold, in order. Releasing on destruction keeps a failed
// assertion from leaving the thread blocked. Test thread only.
#ifndef NEROVA_TESTING_SUPPORT_TASK_RUNNER_HOLD_H_
#define NEROVA_TESTING_SUPPORT_TASK_RUNNER_HOLD_H_

#include <future>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/task_runner.h"

namespace nerova::testing {

class TaskRunnerHold {
 public:
  explicit TaskRunnerHold(base::TaskRunner* runner) {
    runner->PostTask(FROM_HERE,
                     base::BindOnce([](std::shared_future<void> open) { open.wait(); }, gate_.get_future().share()));
  }
  TaskRunnerHold(const TaskRunnerHold&) = delete;
  TaskRunnerHold& operator=(const TaskRunnerHold&) = delete;
  ~TaskRunnerHold() { Release(); }

  void Release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }

 private:
  std::promise<void> gate_;
  bool released_ = false;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TASK_RUNNER_HOLD_H_
