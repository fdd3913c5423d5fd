// A named OS thread that runs tasks: Start() spawns it, task_runner() posts
// to it, Stop() ends it. The thread runs one asio::io_context (through an
// IoTaskRunner), so sockets created on it complete there too, and
// ThreadTaskRunnerHandle::Get() on it returns its runner.
//
// The Thread object is owned and driven (Start, Stop, destroyed) by one
// thread; task_runner() may then be shared with any thread. Stop() must not be
// called from the thread itself. The destructor stops the thread.
#ifndef NEROVA_PLATFORM_BASE_THREAD_H_
#define NEROVA_PLATFORM_BASE_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/message_pump_type.h"
#include "platform/base/platform_thread.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

namespace base {

class IoTaskRunner;

class Thread {
 public:
  // What a thread runs: supplies the task runner and binds it on the new
  // thread before any task runs. Its default task runner must own a loop
  // (SingleThreadTaskRunner::AsIoTaskRunner not null), such as an
  // IoTaskRunner created by the delegate.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual scoped_refptr<SingleThreadTaskRunner> GetDefaultTaskRunner() = 0;
    // Called on the new thread before it runs tasks.
    virtual void BindToCurrentThread(TimerSlack timer_slack) = 0;
  };

  struct Options {
    Options() = default;
    Options(MessagePumpType type, size_t size) : message_pump_type(type), stack_size(size) {}

    MessagePumpType message_pump_type = MessagePumpType::DEFAULT;
    // 0: the system default.
    size_t stack_size = 0;
    TimerSlack timer_slack = TIMER_SLACK_NONE;
    // Not owned: must outlive Stop(). Null: the thread makes its own loop.
    Delegate* delegate = nullptr;
  };

  // |name| names the OS thread (cut to 15 characters by Linux).
  explicit Thread(const std::string& name);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread with default options. False when it is already running,
  // the OS refuses a thread, or the delegate's loop was shut down when an
  // earlier thread stopped. Tasks may be posted as soon as it returns.
  bool Start();
  bool StartWithOptions(const Options& options);
  // Starts and waits until the thread runs.
  bool StartAndWaitForTesting();
  // Blocks until the started thread has named itself and bound its runner.
  bool WaitUntilThreadStarted() const;

  // Runs the tasks posted before this call, then ends the loop: delayed tasks
  // and tasks posted later are destroyed on the thread without running, and
  // later posts to the runner return false. Joins the thread. Does nothing
  // when the thread is not running.
  void Stop();

  bool IsRunning() const;
  // Null before Start and after Stop.
  scoped_refptr<SingleThreadTaskRunner> task_runner() const { return task_runner_; }
  const std::string& thread_name() const { return name_; }
  // The kernel id of the thread; waits for it to start. 0 when not started.
  PlatformThreadId GetThreadId() const;

 protected:
  // Hooks on the thread: before the first task and after the last one.
  virtual void Init() {}
  virtual void CleanUp() {}

 private:
  class DefaultDelegate;

  void ThreadMain();

  const std::string name_;
  std::unique_ptr<DefaultDelegate> default_delegate_;
  Delegate* delegate_ = nullptr;
  TimerSlack timer_slack_ = TIMER_SLACK_NONE;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  IoTaskRunner* loop_ = nullptr;
  std::thread thread_;

  mutable std::mutex lock_;
  mutable std::condition_variable started_cv_;
  bool started_ = false;  // guarded by lock_
  PlatformThreadId thread_id_ = 0;  // guarded by lock_
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_THREAD_H_
