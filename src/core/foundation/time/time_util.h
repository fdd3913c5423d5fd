// The system's clocks: a monotonic millisecond clock for time-outs, throttles
// and cost measurements; the wall clock; local-time conversions; and the
// server time, which is the wall clock shifted by an offset learned when the
// user goes online. Every function is safe on any thread.
#ifndef NEROVA_CORE_FOUNDATION_TIME_TIME_UTIL_H_
#define NEROVA_CORE_FOUNDATION_TIME_TIME_UTIL_H_

#include <cstdint>
#include <ctime>

namespace base {
class TickClock;
}  // namespace base

// Milliseconds of the monotonic clock (its nanoseconds / 1,000,000).
uint64_t GetSteadyClockMs();

// Milliseconds since |start| (a GetSteadyClockMs value). A start beyond now
// is taken as a wrap of the 64-bit counter: now + (2^64 - 1 - start).
uint64_t GetSteadyClockElapsedMs(uint64_t start);

// Milliseconds since 1970-01-01 UTC (wall clock).
uint64_t GetSystemClockMs();

// The broken-down local time of now, or of |t|.
struct tm GetLocalTime();
struct tm GetLocalTime(time_t t);

// Seconds since 1970 of a broken-down local time (mktime on a copy, so
// |local| is left as it was). -1 when it cannot be represented.
time_t MakeTime(const struct tm& local);

// The server time offset in seconds: server time minus wall-clock time,
// set from each online response. Initially 0.
void SetServerTimeOffset(int64_t offset_seconds);
int64_t GetServerTimeOffset();

// GetSystemClockMs() / 1000 + offset.
uint64_t GetServerTimeSeconds();
// GetSystemClockMs() + offset * 1000.
uint64_t GetServerTimeMs();

// Makes GetSteadyClockMs (and so GetSteadyClockElapsedMs) read |clock|, for
// tests that drive time-outs with a fake clock; null restores the real
// clock. |clock| must outlive its use.
void SetSteadyClockForTesting(const base::TickClock* clock);

// Makes GetSystemClockMs (and so the server time) read |now_ms|, for tests
// that need a wall clock that does not move; null restores the real clock.
using SystemClockMsFunction = uint64_t (*)();
void SetSystemClockForTesting(SystemClockMsFunction now_ms);

#endif  // NEROVA_CORE_FOUNDATION_TIME_TIME_UTIL_H_
