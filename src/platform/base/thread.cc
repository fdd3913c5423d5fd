#include "platform/base/thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/base/io_task_runner.h"
#include "platform/base/thread_task_runner_handle.h"

namespace base {

// The loop a thread makes for itself when the caller gives no delegate.
class Thread::DefaultDelegate : public Thread::Delegate {
 public:
  explicit DefaultDelegate(const std::string& name)
      : runner_(MakeRefCounted<IoTaskRunner>(name, nullptr, IoTaskRunner::DelayedWakeUp::kTimer)) {}
  scoped_refptr<SingleThreadTaskRunner> GetDefaultTaskRunner() override { return runner_; }
  void BindToCurrentThread(TimerSlack) override { runner_->BindToCurrentThread(); }

 private:
  scoped_refptr<IoTaskRunner> runner_;
};

Thread::Thread(const std::string& name) : name_(name) {}

Thread::~Thread() { Stop(); }

bool Thread::Start() { return StartWithOptions(Options()); }

bool Thread::StartWithOptions(const Options& options) {
  if (thread_.joinable()) return false;
  if (options.delegate != nullptr) {
    default_delegate_.reset();
    delegate_ = options.delegate;
  } else {
    default_delegate_ = std::make_unique<DefaultDelegate>(name_);
    delegate_ = default_delegate_.get();
  }
  task_runner_ = delegate_->GetDefaultTaskRunner();
  loop_ = task_runner_ ? task_runner_->AsIoTaskRunner() : nullptr;
  if (loop_ == nullptr) {
    // A programming error: nothing could ever run the posted tasks.
    std::fprintf(stderr, "base::Thread %s: delegate has no loop-owning task runner\n",
                 name_.c_str());
    std::abort();
  }
  if (!loop_->IsAcceptingTasks()) {
    // A loop shut down with an earlier thread refuses every task, the one
    // that ends Run included: the new thread could never be stopped.
    task_runner_ = nullptr;
    loop_ = nullptr;
    delegate_ = nullptr;
    return false;
  }
  timer_slack_ = options.timer_slack;
  {
    std::lock_guard<std::mutex> lock(lock_);
    started_ = false;
    thread_id_ = 0;
  }
  // std::thread has no stack-size option; the default (8 MiB) is ample for
  // every thread here, so Options::stack_size is accepted and ignored.
  try {
    thread_ = std::thread(&Thread::ThreadMain, this);
  } catch (const std::system_error&) {
    task_runner_ = nullptr;
    loop_ = nullptr;
    return false;
  }
  return true;
}

bool Thread::StartAndWaitForTesting() {
  if (!Start()) return false;
  return WaitUntilThreadStarted();
}

bool Thread::WaitUntilThreadStarted() const {
  if (!thread_.joinable()) return false;
  std::unique_lock<std::mutex> lock(lock_);
  started_cv_.wait(lock, [this] { return started_; });
  return true;
}

void Thread::ThreadMain() {
  PlatformThread::SetName(name_);
  delegate_->BindToCurrentThread(timer_slack_);
  {
    std::lock_guard<std::mutex> lock(lock_);
    thread_id_ = PlatformThread::CurrentId();
    started_ = true;
  }
  started_cv_.notify_all();

  ThreadTaskRunnerHandle handle(task_runner_);
  Init();
  loop_->Run();
  CleanUp();
  loop_->Shutdown();
}

void Thread::Stop() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    std::fprintf(stderr, "base::Thread %s: Stop called on the thread itself\n", name_.c_str());
    std::abort();
  }
  loop_->Quit();
  thread_.join();
  task_runner_ = nullptr;
  loop_ = nullptr;
  delegate_ = nullptr;
  default_delegate_.reset();
}

bool Thread::IsRunning() const { return thread_.joinable(); }

PlatformThreadId Thread::GetThreadId() const {
  if (!WaitUntilThreadStarted()) return 0;
  std::lock_guard<std::mutex> lock(lock_);
  return thread_id_;
}

}  // namespace base
