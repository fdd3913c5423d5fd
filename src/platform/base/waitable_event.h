// A flag that threads can wait on: one thread Signal()s, others Wait() or
// TimedWait(). Manual-reset events stay signalled until Reset(); automatic
// ones wake one waiter and clear themselves. Safe on any thread; owned by
// whoever shares it (it must outlive every waiter). A waiter may destroy the
// event as soon as its Wait returns, while Signal is still returning on the
// signalling thread.
#ifndef NEROVA_PLATFORM_BASE_WAITABLE_EVENT_H_
#define NEROVA_PLATFORM_BASE_WAITABLE_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "platform/base/time_delta.h"

namespace base {

class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { NOT_SIGNALED, SIGNALED };

  explicit WaitableEvent(ResetPolicy reset_policy = ResetPolicy::MANUAL,
                         InitialState initial_state = InitialState::NOT_SIGNALED)
      : manual_(reset_policy == ResetPolicy::MANUAL),
        signaled_(initial_state == InitialState::SIGNALED) {}
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void Signal();
  void Reset();
  // True when signalled; an automatic event is cleared by the check.
  bool IsSignaled();
  void Wait();
  // False when |max_time| (real time) passed without a signal.
  // TimeDelta::Max() waits without limit, as Wait does.
  bool TimedWait(TimeDelta max_time);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  const bool manual_;
  bool signaled_;  // guarded by lock_
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_WAITABLE_EVENT_H_
