// The current time in seconds that the history option's time-range defaults
// use as the server time: the wall clock, which is what the server time is
// until the login module learns the server's offset. Safe on any thread.
#ifndef NEROVA_CORE_MODEL_INTERNAL_SERVER_CLOCK_H_
#define NEROVA_CORE_MODEL_INTERNAL_SERVER_CLOCK_H_

#include <cstdint>

namespace im {
namespace internal {

uint64_t CurrentServerTimeSeconds();

}  // namespace internal
}  // namespace im

#endif  // NEROVA_CORE_MODEL_INTERNAL_SERVER_CLOCK_H_
