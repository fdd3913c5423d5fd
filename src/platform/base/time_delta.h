// A signed span of time with microsecond resolution. A plain value, usable on
// any thread. Conversions to coarser units truncate toward zero.
#ifndef NEROVA_PLATFORM_BASE_TIME_DELTA_H_
#define NEROVA_PLATFORM_BASE_TIME_DELTA_H_

#include <chrono>
#include <cstdint>
#include <limits>

namespace base {

// Holds one signed 64-bit count of microseconds. Arithmetic here is plain int64_t with no overflow
// check, so callers must keep results in range; TimeTicks, by contrast, saturates when a span is
// added to it.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;

  // The product must fit in int64_t, which limits d to about 106 million days either way.
  static constexpr TimeDelta FromDays(int64_t d) { return TimeDelta(d * 86'400'000'000); }
  static constexpr TimeDelta FromHours(int64_t h) { return TimeDelta(h * 3'600'000'000); }
  static constexpr TimeDelta FromMinutes(int64_t m) { return TimeDelta(m * 60'000'000); }
  static constexpr TimeDelta FromSeconds(int64_t s) { return TimeDelta(s * 1'000'000); }
  static constexpr TimeDelta FromMilliseconds(int64_t ms) { return TimeDelta(ms * 1'000); }
  static constexpr TimeDelta FromMicroseconds(int64_t us) { return TimeDelta(us); }
  // The cast drops any part below a microsecond: 1.5 gives 1'500'000, while 0.0000019 gives 1. NaN
  // or a value beyond the int64_t range is undefined behaviour.
  static constexpr TimeDelta FromSecondsD(double s) {
    return TimeDelta(static_cast<int64_t>(s * 1e6));
  }
  static constexpr TimeDelta FromMillisecondsD(double ms) {
    return TimeDelta(static_cast<int64_t>(ms * 1e3));
  }
  template <typename Rep, typename Period>
  static constexpr TimeDelta FromChrono(std::chrono::duration<Rep, Period> d) {
    // duration_cast truncates toward zero, so 1'999 ns becomes 1 us.
    return TimeDelta(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  }
  // Adding this to a non-negative TimeTicks gives TimeTicks::Max(), but adding a positive
  // TimeDelta to it overflows.
  static constexpr TimeDelta Max() { return TimeDelta(std::numeric_limits<int64_t>::max()); }
  static constexpr TimeDelta Min() { return TimeDelta(std::numeric_limits<int64_t>::min()); }

  constexpr int64_t InDays() const { return us_ / 86'400'000'000; }
  constexpr int64_t InHours() const { return us_ / 3'600'000'000; }
  // A span of -90 s gives -1 here, not -2.
  constexpr int64_t InMinutes() const { return us_ / 60'000'000; }
  constexpr int64_t InSeconds() const { return us_ / 1'000'000; }
  constexpr int64_t InMilliseconds() const { return us_ / 1'000; }
  constexpr int64_t InMicroseconds() const { return us_; }
  // Keeps the fraction that InSeconds drops: 1'500'000 us gives 1.5. Counts above 2^53 us may be
  // rounded.
  constexpr double InSecondsF() const { return static_cast<double>(us_) / 1e6; }
  constexpr double InMillisecondsF() const { return static_cast<double>(us_) / 1e3; }
  constexpr std::chrono::microseconds ToChrono() const { return std::chrono::microseconds(us_); }

  constexpr bool is_zero() const { return us_ == 0; }
  constexpr bool is_positive() const { return us_ > 0; }
  constexpr bool is_negative() const { return us_ < 0; }
  constexpr bool is_max() const { return us_ == std::numeric_limits<int64_t>::max(); }

  constexpr TimeDelta operator+(TimeDelta o) const { return TimeDelta(us_ + o.us_); }
  constexpr TimeDelta operator-(TimeDelta o) const { return TimeDelta(us_ - o.us_); }
  // Must not be applied to Min(), whose positive counterpart does not fit in int64_t.
  constexpr TimeDelta operator-() const { return TimeDelta(-us_); }
  constexpr TimeDelta operator*(int64_t n) const { return TimeDelta(us_ * n); }
  constexpr TimeDelta operator/(int64_t n) const { return TimeDelta(us_ / n); }
  // Counts how many whole times o fits: 5 s / 2 s is 2. A zero o is undefined behaviour.
  constexpr int64_t operator/(TimeDelta o) const { return us_ / o.us_; }
  constexpr TimeDelta& operator+=(TimeDelta o) { return *this = *this + o; }
  constexpr TimeDelta& operator-=(TimeDelta o) { return *this = *this - o; }
  // Orders by the microsecond count; defaulting it also supplies ==.
  constexpr auto operator<=>(const TimeDelta&) const = default;

 private:
  // Private and explicit, so outside code has to name a unit through a factory.
  explicit constexpr TimeDelta(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

constexpr TimeDelta Days(int64_t n) { return TimeDelta::FromDays(n); }
constexpr TimeDelta Hours(int64_t n) { return TimeDelta::FromHours(n); }
constexpr TimeDelta Minutes(int64_t n) { return TimeDelta::FromMinutes(n); }
constexpr TimeDelta Seconds(int64_t n) { return TimeDelta::FromSeconds(n); }
constexpr TimeDelta Milliseconds(int64_t n) { return TimeDelta::FromMilliseconds(n); }
constexpr TimeDelta Microseconds(int64_t n) { return TimeDelta::FromMicroseconds(n); }

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_TIME_DELTA_H_
