// Numbers that the server hands to the client's timers and loops (an
// interval, a delay, a count), kept within the range the client can live
// with. Such a number comes from outside and is not trusted as it stands:
// too large, a delay overflows when it becomes a timer's microseconds, or
// stops a heartbeat or a polling loop for good; too small, a loop runs
// without pause. Each caller names the range that is sane for its value.
// Safe on any thread.
#ifndef NEROVA_CORE_FOUNDATION_UTIL_SERVER_VALUE_H_
#define NEROVA_CORE_FOUNDATION_UTIL_SERVER_VALUE_H_

#include <cstdint>

// |value| kept within [min, max] (REQUIRES: min <= max). A value outside
// is logged at warning level with |name|, the range and the value used;
// the line is rate-limited, since a server may repeat a bad value in every
// answer.
uint64_t ClampServerValue(const char* name, uint64_t value, uint64_t min, uint64_t max);

#endif  // NEROVA_CORE_FOUNDATION_UTIL_SERVER_VALUE_H_
