#include "platform/base/waitable_event.h"

namespace base {

void WaitableEvent::Signal() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    signaled_ = true;
  }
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
  if (!cv_.wait_for(lock, max_time.ToChrono(), [this] { return signaled_; })) return false;
  if (!manual_) signaled_ = false;
  return true;
}

}  // namespace base
