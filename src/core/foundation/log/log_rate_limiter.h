// LogRateLimiter: keeps one log site from growing the log without bound when
// input from outside (a server's frames and pushes, a proxy, an HTTP answer)
// can trigger it over and over. A site may write a burst of lines at once;
// after that it earns a few lines per interval. Lines beyond that budget are
// counted instead of written, and the next line the site writes carries
// "|suppressed:N" with the number dropped since the last one written, so
// the log still tells how often the error happened.
//
//   NEROVA_LOG_LIMITED(kLogError, "receiver packet|decode packet failed");
//
// One limiter per log site: NEROVA_LOG_LIMITED keeps a function-local static
// one; a site that also files the line elsewhere (a data report) holds its
// own static limiter and asks Allow once for both. Safe on any thread.
// Time comes from the clock given at construction, or else from the
// process-wide default (the real monotonic clock unless a test sets one).
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_RATE_LIMITER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_RATE_LIMITER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "platform/base/tick_clock.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"

class LogRateLimiter {
 public:
  // Lines a quiet site may write at once, and what it earns afterwards.
  static constexpr uint32_t kDefaultBurst = 10;
  static constexpr uint32_t kDefaultLinesPerInterval = 10;
  static constexpr base::TimeDelta kDefaultInterval = base::TimeDelta::FromSeconds(60);

  // |clock| null: the process-wide default clock, read at every call. A
  // |burst| of 0 counts as 1.
  explicit LogRateLimiter(const base::TickClock* clock = nullptr, uint32_t burst = kDefaultBurst,
                          uint32_t lines_per_interval = kDefaultLinesPerInterval,
                          base::TimeDelta interval = kDefaultInterval);
  LogRateLimiter(const LogRateLimiter&) = delete;
  LogRateLimiter& operator=(const LogRateLimiter&) = delete;

  // True when a line may be written now. Then |*suppressed| is the number of
  // lines refused since the last one allowed (usually 0), and that count
  // starts again. False: the line is counted as suppressed.
  bool Allow(uint64_t* suppressed);

  // |line|, followed by "|suppressed:N" when N is not 0.
  static std::string WithSuppressedCount(std::string line, uint64_t suppressed);

  // The clock of limiters made without one (null: the real clock).
  static void SetDefaultClockForTesting(const base::TickClock* clock);
  // Every limiter starts again from a full burst with nothing suppressed, so
  // a test that looks for a limited line does not depend on the tests that
  // ran before it in the same process.
  static void ResetAllForTesting();

 private:
  base::TimeTicks Now() const;

  const base::TickClock* const clock_;
  const uint32_t burst_;
  const uint32_t lines_per_interval_;
  const base::TimeDelta interval_;

  std::mutex mutex_;
  // Guarded by mutex_.
  uint64_t generation_ = 0;
  bool started_ = false;
  uint32_t tokens_ = 0;
  base::TimeTicks last_refill_;
  uint64_t suppressed_ = 0;
};

// NEROVA_LOG for a site that outside input can trigger again and again: the
// message is built and written only when the site's limiter allows it.
#define NEROVA_LOG_LIMITED(level, ...)                                                                         \
  do {                                                                                                         \
    static LogRateLimiter nerova_site_limiter;                                                                 \
    uint64_t nerova_suppressed = 0;                                                                            \
    if (Logger::GetInstance()->ShouldLog(level) && nerova_site_limiter.Allow(&nerova_suppressed)) {            \
      Logger::Log((level), __FILE__, __func__, __LINE__,                                                       \
                  LogRateLimiter::WithSuppressedCount(FormatString(__VA_ARGS__), nerova_suppressed));          \
    }                                                                                                          \
  } while (0)

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_RATE_LIMITER_H_
