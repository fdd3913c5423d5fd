/*
 * Reads the standard steady and system clocks and cuts the result to whole units.
 */
#include "platform/system/clocks.h"

#include <chrono>

namespace platform {

// The starting point is unspecified, so only the difference between two readings has a meaning.
int64_t SteadyClockMs() {
  return static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

int64_t WallClockSeconds() {
  return static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace platform
