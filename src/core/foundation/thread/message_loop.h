// The loop a named thread runs when its owner needs to look into it: owns the
// thread's one task queue, "default_tq", and binds it to the thread when the
// thread starts. The database service starts "db_thread" with one and asks
// it how many tasks are waiting, for its task watchdog.
//
//   MessageLoop loop;  // pump type DEFAULT
//   base::Thread thread("db_thread");
//   base::Thread::Options options;
//   options.message_pump_type = loop.GetPumpType();
//   options.delegate = &loop;
//   thread.StartWithOptions(options);
//   loop.GetDefaultTaskRunner()->PostTask(FROM_HERE, ...);
//
// Created before its thread starts and destroyed after the thread stopped, by
// its owner. GetDefaultTaskRunner and GetPendingTaskCount are safe on any
// thread; BindToCurrentThread is called by base::Thread on the new thread.
#ifndef NEROVA_CORE_FOUNDATION_THREAD_MESSAGE_LOOP_H_
#define NEROVA_CORE_FOUNDATION_THREAD_MESSAGE_LOOP_H_

#include <cstddef>

#include "platform/base/io_task_runner.h"
#include "platform/base/message_pump_type.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread.h"

class MessageLoop : public base::Thread::Delegate {
 public:
  explicit MessageLoop(base::MessagePumpType pump_type = base::MessagePumpType::DEFAULT);
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The runner of "default_tq". Tasks may be posted before the thread starts;
  // they run once it does.
  scoped_refptr<base::SingleThreadTaskRunner> GetDefaultTaskRunner() override;
  void BindToCurrentThread(base::TimerSlack timer_slack) override;

  base::MessagePumpType GetPumpType() const { return pump_type_; }

  // Tasks waiting in "default_tq", immediate and delayed; a task that is
  // running no longer counts.
  size_t GetPendingTaskCount() const;

 private:
  const base::MessagePumpType pump_type_;
  scoped_refptr<base::IoTaskRunner> default_task_queue_;
};

#endif  // NEROVA_CORE_FOUNDATION_THREAD_MESSAGE_LOOP_H_
