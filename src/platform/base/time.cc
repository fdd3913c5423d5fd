/*
 * Reads the standard steady and system clocks and cuts each reading to whole microseconds for
 * TimeTicks and Time.
 */
#include "platform/base/time.h"

#include <chrono>

namespace base {

TimeTicks TimeTicks::Now() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return TimeTicks() + TimeDelta::FromChrono(since);
}

Time Time::Now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return Time::FromDeltaSinceUnixEpoch(TimeDelta::FromChrono(since));
}

}  // namespace base
