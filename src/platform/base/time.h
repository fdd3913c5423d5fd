// Wall-clock time (microseconds since 1970-01-01 UTC) for time stamps. Use
// TimeTicks for durations and time-outs: the wall clock may jump. A plain
// value, usable on any thread. Includes TimeDelta and TimeTicks for callers.
#ifndef NEROVA_PLATFORM_BASE_TIME_H_
#define NEROVA_PLATFORM_BASE_TIME_H_

#include <cstdint>
#include <ctime>

#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"

namespace base {

class Time {
 public:
  constexpr Time() = default;

  static Time Now();
  static constexpr Time UnixEpoch() { return Time(0); }
  static constexpr Time FromTimeT(time_t t) { return Time(static_cast<int64_t>(t) * 1'000'000); }
  static constexpr Time FromJavaTime(int64_t ms_since_epoch) { return Time(ms_since_epoch * 1000); }
  static constexpr Time FromDeltaSinceUnixEpoch(TimeDelta d) { return Time(d.InMicroseconds()); }

  constexpr bool is_null() const { return us_ == 0; }
  constexpr time_t ToTimeT() const { return static_cast<time_t>(us_ / 1'000'000); }
  // Milliseconds since the Unix epoch.
  constexpr int64_t ToJavaTime() const { return us_ / 1000; }
  constexpr TimeDelta ToDeltaSinceUnixEpoch() const { return TimeDelta::FromMicroseconds(us_); }

  constexpr Time operator+(TimeDelta d) const { return Time(us_ + d.InMicroseconds()); }
  constexpr Time operator-(TimeDelta d) const { return Time(us_ - d.InMicroseconds()); }
  constexpr TimeDelta operator-(Time o) const { return TimeDelta::FromMicroseconds(us_ - o.us_); }
  constexpr auto operator<=>(const Time&) const = default;

 private:
  explicit constexpr Time(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_TIME_H_
