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
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!accepting_) return false;  // |task| is destroyed by our caller's frame
    uint64_t seq = next_sequence_num_++;
    if (delay.is_positive()) {
      TimeTicks due = clock_->NowTicks() + delay;
      delayed_.push_back(PendingTask{std::move(task), from_here, due, seq});
      std::push_heap(delayed_.begin(), delayed_.end(), LaterFirst());
      // The loop re-arms its timer when it wakes; wake it only when this task
      // is due before the timer would fire.
      if (wake_up_ == DelayedWakeUp::kTimer && due < armed_time_ && !wake_up_posted_) {
        post_wake_up = wake_up_posted_ = true;
      }
    } else {
      immediate_.push_back(PendingTask{std::move(task), from_here, TimeTicks(), seq});
      // One handler drains every task queued before it runs, so a burst of
      // posts costs one wake-up.
      if (!wake_up_posted_) post_wake_up = wake_up_posted_ = true;
    }
  }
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
  if (io_context_.stopped()) io_context_.restart();
  auto work = asio::make_work_guard(io_context_);
  io_context_.run();
}

void IoTaskRunner::Quit() {
  PostTask(FROM_HERE, BindOnce(
                          [](IoTaskRunner* self) {
                            self->quit_ = true;
                            self->io_context_.stop();
                          },
                          Unretained(this)));
}

void IoTaskRunner::OnWakeUp() {
  RunReadyTasks();
  if (!quit_) ArmTimer();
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

void IoTaskRunner::ArmTimer() {
  if (wake_up_ != DelayedWakeUp::kTimer) return;
  std::vector<PendingTask> cancelled;  // destroyed after the lock is released
  TimeTicks next = TimeTicks::Max();
  {
    std::lock_guard<std::mutex> lock(lock_);
    PopCancelledDelayedTasksLocked(&cancelled);
    if (!delayed_.empty()) next = delayed_.front().delayed_run_time;
    if (next == armed_time_) return;
    armed_time_ = next;
  }
  if (!timer_) timer_.emplace(io_context_);
  if (next.is_max()) {
    timer_->cancel();
    return;
  }
  TimeDelta wait = std::max(TimeDelta(), next - clock_->NowTicks());
  // The steady timer counts nanoseconds, which overflow past 292 years (and
  // would make the timer fire at once, over and over). A task that far off
  // gets a yearly wake-up that finds nothing due and arms the timer again.
  wait = std::min(wait, kMaxTimerWait);
  timer_->expires_after(wait.ToChrono());
  timer_->async_wait([this](const std::error_code& error) {
    if (error) return;  // re-armed or cancelled
    {
      std::lock_guard<std::mutex> lock(lock_);
      armed_time_ = TimeTicks::Max();
    }
    OnWakeUp();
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
    armed_time_ = TimeTicks::Max();
  }
  if (timer_) timer_->cancel();
  // The tasks are destroyed here, on the owning thread, outside the lock: a
  // bound argument's destructor may try to post (and is refused).
}

}  // namespace base
