#include "platform/base/waitable_event.h"

namespace base {
namespace {

// The condition variable counts nanoseconds on the steady clock, which
// overflow past 292 years and would end the wait at once. Waits this long
// (TimeDelta::Max() among them) have no limit.
constexpr TimeDelta kNoLimit = Days(100 * 365);

}  // namespace

void WaitableEvent::Signal() {
  // Notify while holding the lock: a waiter cannot return from Wait before
  // the lock is released, so one that destroys the event at once never
  // meets a notify still running on the condition variable.
  std::lock_guard<std::mutex> lock(lock_);
  signaled_ = true;
  if (manual_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
  signaled_ = false;
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> lock(lock_);
  bool was = signaled_;
  if (!manual_) signaled_ = false;
  return was;
}

void WaitableEvent::Wait() {
  std::unique_lock<std::mutex> lock(lock_);
  cv_.wait(lock, [this] { return signaled_; });
  if (!manual_) signaled_ = false;
}

bool WaitableEvent::TimedWait(TimeDelta max_time) {
  std::unique_lock<std::mutex> lock(lock_);
  auto is_signaled = [this] { return signaled_; };
  if (max_time >= kNoLimit) {
    cv_.wait(lock, is_signaled);
  } else if (!cv_.wait_for(lock, max_time.ToChrono(), is_signaled)) {
    return false;
  }
  if (!manual_) signaled_ = false;
  return true;
}

}  // namespace base
