// RequestFrequencyLimiter: a fixed window counted in server seconds that
// caps how many requests an app can make a logic object send. The counter
// and attribute logic each hold one for reads and one for writes.
// A plain value; the owner's thread.
#ifndef NEROVA_CORE_GROUP_COUNTER_REQUEST_FREQUENCY_LIMITER_H_
#define NEROVA_CORE_GROUP_COUNTER_REQUEST_FREQUENCY_LIMITER_H_

#include <cstdint>

struct RequestFrequencyLimiter {
  // True when one more request may go out at |now| (seconds), counting it:
  // a request at or after window_start + check_period opens a new window
  // with count 1; otherwise one is allowed while count < limit_per_period.
  // With a limit of 0 the first request of each window still goes out.
  bool Allow(uint64_t now) {
    if (now >= window_start + check_period) {
      window_start = now;
      count = 1;
      return true;
    }
    if (count >= limit_per_period) return false;
    ++count;
    return true;
  }

  void Reset() { *this = RequestFrequencyLimiter(); }

  uint64_t check_period = 0;
  uint64_t limit_per_period = 0;
  uint64_t window_start = 0;
  uint64_t count = 0;
};

// The counter logic's name for it.
using GroupCounterRateLimiter = RequestFrequencyLimiter;

#endif  // NEROVA_CORE_GROUP_COUNTER_REQUEST_FREQUENCY_LIMITER_H_
