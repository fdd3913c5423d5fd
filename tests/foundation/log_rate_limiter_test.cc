#include "core/foundation/log/log_rate_limiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/logger.h"
#include "testing/support/simple_test_tick_clock.h"

namespace {

// Calls Allow |count| times; returns how many were allowed and the
// suppressed count reported by the last one allowed.
struct Outcome {
  int allowed = 0;
  uint64_t last_suppressed = 0;
};
Outcome Try(LogRateLimiter& limiter, int count) {
  Outcome outcome;
  for (int i = 0; i < count; ++i) {
    uint64_t suppressed = 0;
    if (limiter.Allow(&suppressed)) {
      ++outcome.allowed;
      outcome.last_suppressed = suppressed;
    }
  }
  return outcome;
}

TEST(LogRateLimiterTest, BurstThenEarnedLinesWithTheSuppressedCount) {
  base::SimpleTestTickClock clock;
  LogRateLimiter limiter(&clock, /*burst=*/3, /*lines_per_interval=*/2, base::TimeDelta::FromSeconds(10));
  // A quiet site writes its burst at once; the rest is counted.
  Outcome first = Try(limiter, 50);
  EXPECT_EQ(first.allowed, 3);
  EXPECT_EQ(first.last_suppressed, 0u);
  // Less than an interval earns nothing.
  clock.Advance(base::TimeDelta::FromMilliseconds(9999));
  EXPECT_EQ(Try(limiter, 5).allowed, 0);
  // One interval earns two lines; the first tells what was dropped before.
  clock.Advance(base::TimeDelta::FromMilliseconds(1));
  uint64_t suppressed = 0;
  ASSERT_TRUE(limiter.Allow(&suppressed));
  EXPECT_EQ(suppressed, 47u + 5u);
  ASSERT_TRUE(limiter.Allow(&suppressed));
  EXPECT_EQ(suppressed, 0u);
  EXPECT_FALSE(limiter.Allow(&suppressed));
  // A long quiet spell refills the burst, never more.
  clock.Advance(base::TimeDelta::FromHours(5));
  Outcome refilled = Try(limiter, 10);
  EXPECT_EQ(refilled.allowed, 3);
}

TEST(LogRateLimiterTest, HugeQuietSpellOnATinyIntervalDoesNotOverflow) {
  base::SimpleTestTickClock clock;
  LogRateLimiter limiter(&clock, /*burst=*/2, /*lines_per_interval=*/0xFFFFFFFFu, base::TimeDelta::FromMicroseconds(1));
  EXPECT_EQ(Try(limiter, 5).allowed, 2);
  clock.Advance(base::TimeDelta::FromDays(365 * 100));
  EXPECT_EQ(Try(limiter, 5).allowed, 2);
  // A site that earns nothing keeps only its first burst.
  LogRateLimiter silent(&clock, /*burst=*/1, /*lines_per_interval=*/0, base::TimeDelta::FromSeconds(1));
  EXPECT_EQ(Try(silent, 3).allowed, 1);
  clock.Advance(base::TimeDelta::FromDays(1));
  EXPECT_EQ(Try(silent, 3).allowed, 0);
}

TEST(LogRateLimiterTest, ThreadsShareOneBudgetAndNoCountIsLost) {
  base::SimpleTestTickClock clock;
  LogRateLimiter limiter(&clock, /*burst=*/10, /*lines_per_interval=*/1, base::TimeDelta::FromSeconds(1));
  std::atomic<int> allowed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] { allowed += Try(limiter, 1000).allowed; });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(allowed.load(), 10);
  clock.Advance(base::TimeDelta::FromSeconds(1));
  uint64_t suppressed = 0;
  ASSERT_TRUE(limiter.Allow(&suppressed));
  EXPECT_EQ(suppressed, 3990u);
}

class LineCollector : public im::IMLogObserver {
 public:
  void OnLog(int, const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.push_back(line);
  }
  std::vector<std::string> lines;

 private:
  std::mutex mutex_;
};

void LimitedSite(int i) { NEROVA_LOG_LIMITED(kLogError, "flooded site|index:%d", i); }

TEST(LogRateLimiterTest, LimitedLogSiteWritesTheBurstThenResumesWithTheCount) {
  base::SimpleTestTickClock clock;
  LogRateLimiter::SetDefaultClockForTesting(&clock);
  LogRateLimiter::ResetAllForTesting();
  Logger* logger = Logger::GetInstance();
  const int saved_level = logger->log_level();
  LineCollector collector;
  logger->SetConsoleLogEnabled(false);
  logger->SetLogLevel(kLogInfo);
  logger->SetLogObserver(&collector);

  for (int i = 0; i < 100; ++i) LimitedSite(i);
  clock.Advance(LogRateLimiter::kDefaultInterval);
  LimitedSite(100);
  // A reset starts the site from a full burst again.
  LogRateLimiter::ResetAllForTesting();
  for (int i = 101; i < 200; ++i) LimitedSite(i);

  logger->SetLogObserver(nullptr);
  logger->SetLogLevel(saved_level);
  logger->SetConsoleLogEnabled(true);
  LogRateLimiter::SetDefaultClockForTesting(nullptr);

  const size_t burst = LogRateLimiter::kDefaultBurst;
  ASSERT_EQ(collector.lines.size(), 2 * burst + 1);
  EXPECT_NE(collector.lines[burst - 1].find("flooded site|index:9\n"), std::string::npos);
  EXPECT_NE(collector.lines[burst].find("flooded site|index:100|suppressed:90\n"), std::string::npos);
  EXPECT_NE(collector.lines[burst + 1].find("flooded site|index:101\n"), std::string::npos);
}

}  // namespace
