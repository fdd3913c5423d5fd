// Something that runs posted tasks. Posting is safe from any thread; the
// object is shared by scoped_refptr and lives as long as its last holder.
#ifndef NEROVA_PLATFORM_BASE_TASK_RUNNER_H_
#define NEROVA_PLATFORM_BASE_TASK_RUNNER_H_

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/ref_counted.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"

namespace base {

class TaskRunner : public RefCountedThreadSafe<TaskRunner> {
 public:
  // Queues |task| to run as soon as possible. Returns false (and destroys the
  // task) when the runner no longer accepts tasks, for example after its
  // thread stopped.
  bool PostTask(const Location& from_here, OnceClosure task) {
    return PostDelayedTask(from_here, std::move(task), TimeDelta());
  }

  // Queues |task| to run once |delay| has passed on the runner's clock (a
  // zero or negative delay means now). Returns false as PostTask does.
  virtual bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) = 0;

  // True when called from the thread (sequence) that runs this runner's tasks.
  virtual bool RunsTasksInCurrentSequence() const = 0;

  // The clock that delayed tasks (and timers started on this runner) follow:
  // the real monotonic clock, or a test's fake clock.
  virtual TimeTicks NowTicks() const = 0;

 protected:
  friend class RefCountedThreadSafe<TaskRunner>;
  TaskRunner() = default;
  virtual ~TaskRunner() = default;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_TASK_RUNNER_H_
