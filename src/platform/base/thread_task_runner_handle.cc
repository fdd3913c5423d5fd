/*
 * Keeps a per-thread chain of handles: the constructor saves the current one and takes its place,
 * and the destructor puts the saved one back, so handles must be destroyed in reverse order of
 * creation.
 */
#include "platform/base/thread_task_runner_handle.h"

#include <utility>

namespace base {
namespace {
thread_local ThreadTaskRunnerHandle* g_current_handle = nullptr;
}  // namespace

scoped_refptr<SingleThreadTaskRunner> ThreadTaskRunnerHandle::Get() {
  return g_current_handle ? g_current_handle->task_runner_ : nullptr;
}

bool ThreadTaskRunnerHandle::IsSet() { return g_current_handle != nullptr; }

ThreadTaskRunnerHandle::ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)), previous_(g_current_handle) {
  g_current_handle = this;
}

ThreadTaskRunnerHandle::~ThreadTaskRunnerHandle() { g_current_handle = previous_; }

}  // namespace base
