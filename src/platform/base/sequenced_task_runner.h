// A task runner whose tasks run one at a time, in posting order (delayed
// tasks by due time, then posting order). Posting is safe from any thread.
#ifndef NEROVA_PLATFORM_BASE_SEQUENCED_TASK_RUNNER_H_
#define NEROVA_PLATFORM_BASE_SEQUENCED_TASK_RUNNER_H_

#include "platform/base/task_runner.h"

namespace base {

class SequencedTaskRunner : public TaskRunner {
 protected:
  ~SequencedTaskRunner() override = default;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_SEQUENCED_TASK_RUNNER_H_
