/*
 * Checks the clock, random number and sequence helpers by pinning down what would otherwise vary:
 * wall-clock readings are bracketed by two others, the steady clock is swapped for a fake, and
 * generators get fixed seeds. The server offset, the steady clock and the sequence counter are
 * shared state, so the tests set what they depend on. Worker threads are joined before their
 * results are read.
 */
#include "core/foundation/time/time_util.h"

#include <atomic>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/time/local_sequence.h"
#include "core/foundation/time/random_generator.h"
#include "testing/support/simple_test_tick_clock.h"

namespace {

// The offset outlives a single test, so the destructor clears it, even after a failed assertion,
// to keep one test's shift out of the next.
class ServerTimeTest : public ::testing::Test {
 protected:
  ~ServerTimeTest() override { SetServerTimeOffset(0); }
};

TEST_F(ServerTimeTest, FollowsTheWallClockShiftedByTheOffset) {
  // Before any online response the server time is the wall clock. The reads
  // are bracketed by wall-clock reads, since the clock moves between calls.
  uint64_t before = GetSystemClockMs();
  uint64_t server_s = GetServerTimeSeconds();
  uint64_t server_ms = GetServerTimeMs();
  uint64_t after = GetSystemClockMs();
  // Division drops the milliseconds, so the bounds are divided too: a read at 5999 ms counts as
  // second 5.
  EXPECT_GE(server_s, before / 1000);
  EXPECT_LE(server_s, after / 1000);
  EXPECT_GE(server_ms, before);
  EXPECT_LE(server_ms, after);

  SetServerTimeOffset(-3600);
  before = GetSystemClockMs();
  server_ms = GetServerTimeMs();
  server_s = GetServerTimeSeconds();
  after = GetSystemClockMs();
  // The offset is in seconds, so -3600 moves the millisecond reading by 3,600,000.
  EXPECT_GE(server_ms, before - 3'600'000);
  EXPECT_LE(server_ms, after - 3'600'000);
  EXPECT_GE(server_s, before / 1000 - 3600);
  EXPECT_LE(server_s, after / 1000 - 3600);
}

TEST(SteadyClockTest, ElapsedAcrossACounterWrapUsesTheFakeClock) {
  base::SimpleTestTickClock clock;
  clock.SetNowTicks(base::TimeTicks() + base::Milliseconds(5000));
  SetSteadyClockForTesting(&clock);
  EXPECT_EQ(GetSteadyClockMs(), 5000u);
  EXPECT_EQ(GetSteadyClockElapsedMs(1000), 4000u);
  EXPECT_EQ(GetSteadyClockElapsedMs(5000), 0u);
  // A start beyond now: 2^64 - 1 - start + now.
  uint64_t start = std::numeric_limits<uint64_t>::max() - 10;
  // A start 10 below the maximum gives 10 + 5000 = 5010. Plain unsigned subtraction would give
  // 5011, so the two are not interchangeable.
  EXPECT_EQ(GetSteadyClockElapsedMs(start), 10u + 5000u);
  // The fake clock lives in this function's frame, so it must be unhooked before the test returns.
  SetSteadyClockForTesting(nullptr);

  uint64_t a = GetSteadyClockMs();
  EXPECT_LE(a, GetSteadyClockMs());
}

TEST(LocalTimeTest, MakeTimeInvertsGetLocalTime) {
  time_t t = 1'700'000'000;
  struct tm local = GetLocalTime(t);
  struct tm copy = local;
  EXPECT_EQ(MakeTime(local), t);
  EXPECT_EQ(local.tm_sec, copy.tm_sec);  // the argument is left alone
  struct tm now = GetLocalTime();
  // tm_year counts from 1900, so 120 means 2020.
  EXPECT_GE(now.tm_year, 120);
}

TEST(RandomGeneratorTest, EngineIsTheMinimalStandardOne) {
  // The minimal-standard engine's well-known check value: the 10000th draw
  // from seed 1 is 399268537.
  RandomGenerator::MinstdEngine engine(1);
  uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = engine();
  EXPECT_EQ(value, 399268537u);
  // Seeds reduce modulo 2^31 - 1; 0 becomes 1.
  RandomGenerator::MinstdEngine zero(0), wrapped(2147483647u), one(1);
  // From state 1 the first draw is the multiplier itself, so three equal results show that all
  // three seeds became 1.
  EXPECT_EQ(zero(), 48271u);
  EXPECT_EQ(wrapped(), 48271u);
  EXPECT_EQ(one(), 48271u);
}

TEST(RandomGeneratorTest, NeverZeroAndSafeAcrossThreads) {
  RandomGenerator* generator = RandomGenerator::GetInstance();
  EXPECT_EQ(generator, RandomGenerator::GetInstance());
  std::atomic<int> zeros{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        if (generator->NextUint32() == 0) ++zeros;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(zeros.load(), 0);

  // Values span the whole 32-bit range, not only the engine's 31 bits.
  RandomGenerator seeded(12345);
  bool high_bit = false;
  // The engine stays below 2^31 - 1, so bit 31 could not be set if NextUint32 returned one raw
  // draw.
  for (int i = 0; i < 100; ++i) high_bit |= (seeded.NextUint32() & 0x80000000u) != 0;
  EXPECT_TRUE(high_bit);
  // Same seed, same values.
  RandomGenerator a(7), b(7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextUint32(), b.NextUint32());
}

TEST(LocalSequenceTest, WrapsToZeroAndIsAtomicAcrossThreads) {
  std::atomic<uint32_t>& counter = GetLocalSequenceCounter();
  EXPECT_EQ(&counter, &GetLocalSequenceCounter());
  // Starts two steps below the wrap. NextLocalSequence returns the value after the increment, and
  // 0 is handed out like any other number.
  counter.store(4294967294u);
  EXPECT_EQ(NextLocalSequence(counter), 4294967295u);
  EXPECT_EQ(NextLocalSequence(counter), 0u);
  EXPECT_EQ(NextLocalSequence(counter), 1u);

  counter.store(0);
  std::vector<std::thread> threads;
  // One list per thread, sized before the threads start, lets the workers append without a lock.
  std::vector<std::vector<uint32_t>> seen(4);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) seen[t].push_back(NextLocalSequence(counter));
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (auto& v : seen) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 4000u);  // no value handed out twice
  EXPECT_EQ(counter.load(), 4000u);
}

}  // namespace
