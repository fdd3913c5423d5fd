/*
 * Hands the thread's delegate calls on to one task queue, created together with the loop and so
 * there before any thread is bound.
 */
#include "core/foundation/thread/message_loop.h"

MessageLoop::MessageLoop(base::MessagePumpType pump_type)
    : pump_type_(pump_type),
      default_task_queue_(base::MakeRefCounted<base::IoTaskRunner>(
          "default_tq", nullptr, base::IoTaskRunner::DelayedWakeUp::kTimer)) {}

MessageLoop::~MessageLoop() = default;

scoped_refptr<base::SingleThreadTaskRunner> MessageLoop::GetDefaultTaskRunner() {
  // The caller gets its own reference, which may outlive this loop.
  return default_task_queue_;
}

void MessageLoop::BindToCurrentThread(base::TimerSlack /*timer_slack*/) {
  default_task_queue_->BindToCurrentThread();
}

size_t MessageLoop::GetPendingTaskCount() const { return default_task_queue_->GetPendingTaskCount(); }
