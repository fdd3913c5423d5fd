// Which task runner runs tasks on the current thread. A base::Thread (and a
// test environment) installs a handle for as long as its loop runs; code on
// that thread reaches its own runner with ThreadTaskRunnerHandle::Get() to
// post work back to itself or to hand to others for replies.
//
// The handle object lives on the stack of the thread it describes; handles
// nest (the innermost wins until it is destroyed). Get and IsSet read a
// thread-local and are safe on any thread.
#ifndef NEROVA_PLATFORM_BASE_THREAD_TASK_RUNNER_HANDLE_H_
#define NEROVA_PLATFORM_BASE_THREAD_TASK_RUNNER_HANDLE_H_

#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

namespace base {

class ThreadTaskRunnerHandle {
 public:
  // The current thread's runner, or null on a thread that runs no tasks
  // (check IsSet first where that can happen).
  static scoped_refptr<SingleThreadTaskRunner> Get();
  static bool IsSet();

  explicit ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> task_runner);
  ~ThreadTaskRunnerHandle();
  ThreadTaskRunnerHandle(const ThreadTaskRunnerHandle&) = delete;
  ThreadTaskRunnerHandle& operator=(const ThreadTaskRunnerHandle&) = delete;

 private:
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  ThreadTaskRunnerHandle* previous_;
};

// Chromium code asks for the sequence's runner; ours is always the thread's.
using SequencedTaskRunnerHandle = ThreadTaskRunnerHandle;

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_THREAD_TASK_RUNNER_HANDLE_H_
