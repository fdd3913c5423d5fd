/*
 * A token bucket per limiter: Allow first refills it for the whole intervals that have passed,
 * then either spends one token or counts the line as suppressed. Two process-wide atomics reach
 * all limiters without a list of them: the default clock, and a generation number that each
 * limiter compares with its own at its next Allow.
 */
#include "core/foundation/log/log_rate_limiter.h"

#include <algorithm>
#include <utility>

#include "platform/base/default_tick_clock.h"

namespace {

std::atomic<const base::TickClock*> g_default_clock{nullptr};
std::atomic<uint64_t> g_generation{0};

}  // namespace

// A zero interval would be a division by zero in Allow, so anything not positive becomes the
// default.
LogRateLimiter::LogRateLimiter(const base::TickClock* clock, uint32_t burst, uint32_t lines_per_interval,
                               base::TimeDelta interval)
    : clock_(clock),
      burst_(std::max<uint32_t>(burst, 1)),
      lines_per_interval_(lines_per_interval),
      interval_(interval.is_positive() ? interval : kDefaultInterval) {}

base::TimeTicks LogRateLimiter::Now() const {
  if (clock_ != nullptr) return clock_->NowTicks();
  const base::TickClock* clock = g_default_clock.load(std::memory_order_acquire);
  return (clock != nullptr ? clock : base::DefaultTickClock::GetInstance())->NowTicks();
}

bool LogRateLimiter::Allow(uint64_t* suppressed) {
  const base::TimeTicks now = Now();
  const uint64_t generation = g_generation.load(std::memory_order_acquire);
  std::lock_guard<std::mutex> lock(mutex_);
  // A clock that went back (a test swapped clocks) also starts afresh.
  if (!started_ || generation_ != generation || now < last_refill_) {
    started_ = true;
    generation_ = generation;
    tokens_ = burst_;
    last_refill_ = now;
    suppressed_ = 0;
  }
  const int64_t periods = (now - last_refill_).InMicroseconds() / interval_.InMicroseconds();
  if (periods > 0) {
    // Capped at the burst before multiplying, so a long quiet spell cannot
    // overflow the count.
    const auto whole = static_cast<uint64_t>(periods);
    // The cap loses nothing: at one line or more per interval, |burst_| intervals already fill the
    // bucket.
    const uint64_t earned = lines_per_interval_ == 0 ? 0 : std::min<uint64_t>(whole, burst_) * lines_per_interval_;
    tokens_ = static_cast<uint32_t>(std::min<uint64_t>(burst_, tokens_ + earned));
    // Moves by whole intervals, not to |now|, so the remainder still counts. With the defaults,
    // 150 s after the last refill gives 2 periods: 20 earned, capped at 10, and 30 s carried over.
    last_refill_ = last_refill_ + interval_ * periods;
  }
  if (tokens_ == 0) {
    ++suppressed_;
    return false;
  }
  // |*suppressed| is written only on this path; a refused caller's value stays as it was.
  --tokens_;
  *suppressed = std::exchange(suppressed_, 0);
  return true;
}

std::string LogRateLimiter::WithSuppressedCount(std::string line, uint64_t suppressed) {
  if (suppressed != 0) line += FormatString("|suppressed:%llu", static_cast<unsigned long long>(suppressed));
  return line;
}

// Only the pointer is kept, so |clock| must stay alive until another is set.
void LogRateLimiter::SetDefaultClockForTesting(const base::TickClock* clock) {
  g_default_clock.store(clock, std::memory_order_release);
}

void LogRateLimiter::ResetAllForTesting() { g_generation.fetch_add(1, std::memory_order_acq_rel); }
