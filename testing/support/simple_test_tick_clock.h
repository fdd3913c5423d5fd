// A TickClock that moves only when the test moves it. Starts at a non-null
// time (so "unset" TimeTicks stay distinguishable). Safe on any thread.
#ifndef NEROVA_TESTING_SUPPORT_SIMPLE_TEST_TICK_CLOCK_H_
#define NEROVA_TESTING_SUPPORT_SIMPLE_TEST_TICK_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "platform/base/tick_clock.h"

namespace base {

class SimpleTestTickClock : public TickClock {
 public:
  SimpleTestTickClock() = default;
  TimeTicks NowTicks() const override {
    return TimeTicks::FromInternalValue(now_us_.load(std::memory_order_acquire));
  }
  void Advance(TimeDelta delta) { now_us_.fetch_add(delta.InMicroseconds()); }
  void SetNowTicks(TimeTicks ticks) { now_us_.store(ticks.ToInternalValue()); }

 private:
  std::atomic<int64_t> now_us_{1'000'000};
};

}  // namespace base

#endif  // NEROVA_TESTING_SUPPORT_SIMPLE_TEST_TICK_CLOCK_H_
