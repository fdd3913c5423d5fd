/*
 * Gives the process one shared clock, built on first use, that reads TimeTicks::Now().
 */
#include "platform/base/default_tick_clock.h"

namespace base {

const DefaultTickClock* DefaultTickClock::GetInstance() {
  static const DefaultTickClock instance;
  return &instance;
}

TimeTicks DefaultTickClock::NowTicks() const { return TimeTicks::Now(); }

}  // namespace base
