#include "platform/base/io_task_runner.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

#include "platform/base/bind.h"
#include "platform/base/default_tick_clock.h"

namespace base {
namespace {

constexpr TimeDelta kMaxTimerWait = Days(365);

}  // namespace

IoTaskRunner::IoTaskRunner(std::string name, const TickClock* clock, DelayedWakeUp wake_up)
    : name_(std::move(name)),
      clock_(clock ? clock : DefaultTickClock::GetInstance()),
      wake_up_(wake_up) {}

IoTaskRunner::~IoTaskRunner() = default;

bool IoTaskRunner::PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) {
  if (!task) return false;
  bool post_wake_up = false;
  bool notify = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!accepting_) return false;  // |task| is destroyed by our caller's frame
    uint64_t seq = next_sequence_num_++;
    bool sooner = true;  // than the owning thread would wake by itself
    if (delay.is_positive()) {
      TimeTicks due = clock_->NowTicks() + delay;
      delayed_.push_back(PendingTask{std::move(task), from_here, due, seq});
      std::push_heap(delayed_.begin(), delayed_.end(), LaterFirst());
      // Nothing wakes a manual loop for a delayed task: its driver moves
      // the clock.
      sooner = wake_up_ == DelayedWakeUp::kTimer && due < wake_time_;
    } else {
      immediate_.push_back(PendingTask{std::move(task), from_here, TimeTicks(), seq});
    }
    if (wake_up_ == DelayedWakeUp::kManual) {
      // Whoever drives a manual loop waits in its io_context. One handler
      // drains every task queued before it runs, so a burst of posts costs
      // one wake-up.
      if (sooner && !wake_up_posted_) post_wake_up = wake_up_posted_ = true;
    } else if (sooner && sleep_ == Sleep::kOnCondition) {
      // Notified once: the thread looks at the whole queue when it wakes.
      sleep_ = Sleep::kAwake;
      notify = true;
    } else if (sooner && sleep_ == Sleep::kInReactor && !wake_up_posted_) {
      post_wake_up = wake_up_posted_ = true;
    }
    // Awake: the thread looks at the queue before it waits again.
  }
  // Notified outside the lock, so the woken thread does not wait for it.
  if (notify) wake_.notify_one();
  if (post_wake_up) asio::post(io_context_, [this] { OnWakeUp(); });
  return true;
}

bool IoTaskRunner::RunsTasksInCurrentSequence() const {
  return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

TimeTicks IoTaskRunner::NowTicks() const { return clock_->NowTicks(); }

void IoTaskRunner::BindToCurrentThread() {
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
}

void IoTaskRunner::Run() {
  quit_ = false;
  if (wake_up_ == DelayedWakeUp::kManual) {
    if (io_context_.stopped()) io_context_.restart();
    auto work = asio::make_work_guard(io_context_);
    io_context_.run();
    return;
  }
  while (true) {
    RunReadyTasks();
    if (quit_) return;
    WaitForWork();
    if (quit_) return;  // Quit's task ran in a wake-up handler
  }
}

void IoTaskRunner::Quit() {
  PostTask(FROM_HERE, BindOnce(
                          [](IoTaskRunner* self) {
                            self->quit_ = true;
                            self->io_context_.stop();
                          },
                          Unretained(this)));
}

void IoTaskRunner::OnWakeUp() { RunReadyTasks(); }

void IoTaskRunner::WaitForWork() {
  // Ready I/O handlers run first. An io_context without I/O under way stops
  // in poll: then nothing but a post or a due time can wake the thread.
  if (io_context_.stopped()) io_context_.restart();
  if (io_context_.poll() > 0) return;
  const bool io_under_way = !io_context_.stopped();
  {
    std::vector<PendingTask> cancelled;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(lock_);
    PopCancelledDelayedTasksLocked(&cancelled);
  }
  std::unique_lock<std::mutex> lock(lock_);
  if (!immediate_.empty()) return;
  const TimeTicks now = clock_->NowTicks();
  const TimeTicks due = delayed_.empty() ? TimeTicks::Max() : delayed_.front().delayed_run_time;
  if (due <= now) return;
  wake_time_ = due;
  if (!io_under_way) {
    // A timer armed while I/O was under way keeps the io_context busy, so
    // it is never left armed here.
    sleep_ = Sleep::kOnCondition;
    // The steady timer and the condition variable count nanoseconds, which
    // overflow past 292 years: a task that far off gets a yearly wake-up
    // that finds nothing due.
    const TimeDelta wait = due.is_max() ? kMaxTimerWait : std::min(due - now, kMaxTimerWait);
    wake_.wait_for(lock, wait.ToChrono(), [this] { return sleep_ != Sleep::kOnCondition; });
    sleep_ = Sleep::kAwake;
    wake_time_ = TimeTicks::Max();
    return;
  }
  // A post made from now on interrupts the reactor with a wake-up handler.
  sleep_ = Sleep::kInReactor;
  lock.unlock();
  ArmTimer(due);
  io_context_.run_one();
  lock.lock();
  sleep_ = Sleep::kAwake;
  wake_time_ = TimeTicks::Max();
}

void IoTaskRunner::MoveReadyDelayedTasksLocked(TimeTicks now) {
  while (!delayed_.empty() && delayed_.front().delayed_run_time <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterFirst());
    immediate_.push_back(std::move(delayed_.back()));
    delayed_.pop_back();
  }
}

void IoTaskRunner::PopCancelledDelayedTasksLocked(std::vector<PendingTask>* out) {
  while (!delayed_.empty() && delayed_.front().task.IsCancelled()) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterFirst());
    out->push_back(std::move(delayed_.back()));
    delayed_.pop_back();
  }
}

size_t IoTaskRunner::RunReadyTasks() {
  std::vector<PendingTask> batch = std::move(spare_);
  spare_.clear();
  {
    std::lock_guard<std::mutex> lock(lock_);
    wake_up_posted_ = false;
    if (!delayed_.empty()) MoveReadyDelayedTasksLocked(clock_->NowTicks());
    batch.swap(immediate_);
  }
  size_t ran = 0;
  for (; ran < batch.size() && !quit_; ++ran) {
    OnceClosure task = std::move(batch[ran].task);
    std::move(task).Run();
  }
  if (ran < batch.size()) {
    // Quit came first: the rest wait (and are destroyed by Shutdown).
    std::lock_guard<std::mutex> lock(lock_);
    immediate_.insert(immediate_.begin(), std::make_move_iterator(batch.begin() + ran),
                      std::make_move_iterator(batch.end()));
  }
  batch.clear();
  if (batch.capacity() > spare_.capacity()) spare_ = std::move(batch);
  return ran;
}

void IoTaskRunner::ArmTimer(TimeTicks due) {
  if (due == armed_time_) return;
  armed_time_ = due;
  if (!timer_) {
    if (due.is_max()) return;
    timer_.emplace(io_context_);
  }
  if (due.is_max()) {
    timer_->cancel();
    return;
  }
  TimeDelta wait = std::min(std::max(TimeDelta(), due - clock_->NowTicks()), kMaxTimerWait);
  timer_->expires_after(wait.ToChrono());
  timer_->async_wait([this](const std::error_code& error) {
    if (error) return;  // re-armed or cancelled
    armed_time_ = TimeTicks::Max();
  });
}

std::optional<TimeTicks> IoTaskRunner::NextDelayedRunTime() {
  std::vector<PendingTask> cancelled;
  std::lock_guard<std::mutex> lock(lock_);
  PopCancelledDelayedTasksLocked(&cancelled);
  if (delayed_.empty()) return std::nullopt;
  return delayed_.front().delayed_run_time;
}

bool IoTaskRunner::HasReadyTasks() const {
  std::lock_guard<std::mutex> lock(lock_);
  if (!immediate_.empty()) return true;
  return !delayed_.empty() && delayed_.front().delayed_run_time <= clock_->NowTicks();
}

size_t IoTaskRunner::GetPendingTaskCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  size_t count = immediate_.size();
  for (const PendingTask& t : delayed_) {
    if (!t.task.IsCancelled()) ++count;
  }
  return count;
}

bool IoTaskRunner::IsAcceptingTasks() const {
  std::lock_guard<std::mutex> lock(lock_);
  return accepting_;
}

void IoTaskRunner::Shutdown() {
  std::vector<PendingTask> immediate;
  std::vector<PendingTask> delayed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    accepting_ = false;
    immediate.swap(immediate_);
    delayed.swap(delayed_);
  }
  armed_time_ = TimeTicks::Max();
  if (timer_) timer_->cancel();
  // The tasks are destroyed here, on the owning thread, outside the lock: a
  // bound argument's destructor may try to post (and is refused).
}

}  // namespace base
