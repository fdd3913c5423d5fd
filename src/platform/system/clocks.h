// The two clocks of the platform layer's caches and measurements, as plain
// functions so that they can stand as the default of an injectable source.
// No state; any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_CLOCKS_H_
#define NEROVA_PLATFORM_SYSTEM_CLOCKS_H_

#include <cstdint>

namespace platform {

// Monotonic milliseconds (steady clock).
int64_t SteadyClockMs();

// Whole seconds since 1970, fraction dropped.
int64_t WallClockSeconds();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_CLOCKS_H_
