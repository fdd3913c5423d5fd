// The real monotonic clock behind the TickClock interface. One process-wide
// instance that lives forever; safe on any thread.
#ifndef NEROVA_PLATFORM_BASE_DEFAULT_TICK_CLOCK_H_
#define NEROVA_PLATFORM_BASE_DEFAULT_TICK_CLOCK_H_

#include "platform/base/tick_clock.h"

namespace base {

class DefaultTickClock : public TickClock {
 public:
  static const DefaultTickClock* GetInstance();
  TimeTicks NowTicks() const override;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_DEFAULT_TICK_CLOCK_H_
