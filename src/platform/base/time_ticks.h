// A point on the monotonic clock (never goes back, unaffected by wall-clock
// changes), in microseconds since an unspecified origin. A null TimeTicks
// (origin) means "not set". A plain value, usable on any thread.
#ifndef NEROVA_PLATFORM_BASE_TIME_TICKS_H_
#define NEROVA_PLATFORM_BASE_TIME_TICKS_H_

#include <cstdint>

#include "platform/base/time_delta.h"

namespace base {

class TimeTicks {
 public:
  constexpr TimeTicks() = default;

  // The real monotonic clock (std::chrono::steady_clock). Code that must be
  // testable takes a TickClock and asks it instead.
  static TimeTicks Now();
  static constexpr TimeTicks Max() { return TimeTicks() + TimeDelta::Max(); }

  constexpr bool is_null() const { return us_ == 0; }
  constexpr bool is_max() const { return *this == Max(); }
  constexpr TimeDelta since_origin() const { return TimeDelta::FromMicroseconds(us_); }
  constexpr int64_t ToInternalValue() const { return us_; }
  static constexpr TimeTicks FromInternalValue(int64_t us) { return TimeTicks(us); }

  constexpr TimeTicks operator+(TimeDelta d) const {
    return TimeTicks(SaturatedAdd(us_, d.InMicroseconds()));
  }
  constexpr TimeTicks operator-(TimeDelta d) const {
    return TimeTicks(SaturatedAdd(us_, -d.InMicroseconds()));
  }
  constexpr TimeDelta operator-(TimeTicks o) const {
    return TimeDelta::FromMicroseconds(us_ - o.us_);
  }
  constexpr TimeTicks& operator+=(TimeDelta d) { return *this = *this + d; }
  constexpr TimeTicks& operator-=(TimeDelta d) { return *this = *this - d; }
  constexpr auto operator<=>(const TimeTicks&) const = default;

 private:
  explicit constexpr TimeTicks(int64_t us) : us_(us) {}
  // Adding TimeDelta::Max() gives Max() instead of overflowing.
  static constexpr int64_t SaturatedAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
  }
  int64_t us_ = 0;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_TIME_TICKS_H_
