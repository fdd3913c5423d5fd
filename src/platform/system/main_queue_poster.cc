#include "platform/system/main_queue_poster.h"

#include <pthread.h>

#include <utility>

namespace platform {
namespace {

// The poster whose task the current thread is running, if any.
thread_local const MainQueuePoster* g_running_poster = nullptr;

}  // namespace

MainQueuePoster::MainQueuePoster() = default;

MainQueuePoster::~MainQueuePoster() {
  std::lock_guard<std::mutex> control(control_mutex_);
  StopThread();
}

MainQueuePoster* MainQueuePoster::GetInstance() {
  // Leaked on purpose: tasks may be posted while static objects are torn down.
  static MainQueuePoster* const instance = new MainQueuePoster();
  return instance;
}

void MainQueuePoster::Init() {
  // The serving thread serves already. It must not wait for control_mutex_:
  // a thread holding it may be joining this one (SetManualMode, destructor).
  if (OnServingThread()) return;
  std::lock_guard<std::mutex> control(control_mutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (manual_ || thread_.joinable()) return;
    stop_ = false;
    thread_started_ = true;
  }
  thread_ = std::thread([this] { ServeLoop(); });
}

bool MainQueuePoster::IsInited() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return manual_ || thread_started_;
}

bool MainQueuePoster::IsServedByItsThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !manual_ && thread_started_;
}

uint64_t MainQueuePoster::PostTask(Task task) {
  uint64_t posted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    posted = posted_.load(std::memory_order_relaxed) + 1;
    posted_.store(posted, std::memory_order_release);
  }
  wake_.notify_one();
  return posted;
}

uint64_t MainQueuePoster::PostServedTask(Task task) {
  const uint64_t posted = PostTask(std::move(task));
  if (!IsInited()) Init();
  return posted;
}

uint64_t MainQueuePoster::PostedCount() const { return posted_.load(std::memory_order_acquire); }

void MainQueuePoster::SetManualMode(bool manual) {
  // From the serving thread this changes nothing (it cannot stop itself, and
  // manual mode is off while it serves). As in Init, it must not wait for
  // control_mutex_, whose holder may be joining this thread.
  if (OnServingThread()) return;
  std::lock_guard<std::mutex> control(control_mutex_);
  if (manual) {
    if (!StopThread()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    manual_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manual_) return;
    manual_ = false;
    stop_ = false;
    thread_started_ = true;
  }
  thread_ = std::thread([this] { ServeLoop(); });
}

bool MainQueuePoster::RunOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manual_ || queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  RunTask(std::move(task));
  return true;
}

bool MainQueuePoster::WaitForTask(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!manual_) return false;
  return wake_.wait_until(lock, deadline, [this] { return !queue_.empty(); });
}

std::size_t MainQueuePoster::RunUntilIdle() {
  std::size_t ran = 0;
  while (RunOne()) ++ran;
  return ran;
}

bool MainQueuePoster::RunsTasksOnCurrentThread() const { return g_running_poster == this; }

std::size_t MainQueuePoster::PendingTaskCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void MainQueuePoster::ServeLoop() {
  pthread_setname_np(pthread_self(), "main_queue");
  serving_thread_.store(std::this_thread::get_id());
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) break;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    RunTask(std::move(task));
  }
  serving_thread_.store(std::thread::id());
}

bool MainQueuePoster::OnServingThread() const {
  return serving_thread_.load() == std::this_thread::get_id();
}

bool MainQueuePoster::StopThread() {
  if (!thread_.joinable()) return true;
  // A thread cannot join itself; a task asking to stop its own thread is
  // refused rather than deadlocking.
  if (thread_.get_id() == std::this_thread::get_id()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  thread_started_ = false;
  return true;
}

void MainQueuePoster::RunTask(Task task) {
  const MainQueuePoster* previous = g_running_poster;
  g_running_poster = this;
  if (task) task();
  // The copy is destroyed after the call, still marked as running here, so a
  // destructor that posts again sees itself on the queue's thread.
  task = nullptr;
  g_running_poster = previous;
}

}  // namespace platform
