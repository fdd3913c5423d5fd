// The monotonic clock as an interface, so timers, task runners and time-outs
// can be driven by a fake clock in tests. Implementations are safe to call on
// any thread; DefaultTickClock reads the real clock.
#ifndef NEROVA_PLATFORM_BASE_TICK_CLOCK_H_
#define NEROVA_PLATFORM_BASE_TICK_CLOCK_H_

#include "platform/base/time_ticks.h"

namespace base {

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual TimeTicks NowTicks() const = 0;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_TICK_CLOCK_H_
