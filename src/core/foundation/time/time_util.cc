/*
 * Reads the monotonic and wall clocks and derives server time from the wall clock plus a stored
 * offset. The offset and two test overrides are the only shared state, each a separate atomic. An
 * override is looked up on every read, so setting one affects the derived functions too.
 */
#include "core/foundation/time/time_util.h"

#include <atomic>
#include <chrono>
#include <limits>

#include "platform/base/tick_clock.h"

namespace {

// Written by the logic thread at each online response and read everywhere;
// atomic so that the reads are well defined (the value is unchanged).
std::atomic<int64_t> g_server_time_offset{0};
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// clock object set up before it.
std::atomic<const base::TickClock*> g_steady_clock_for_testing{nullptr};
std::atomic<SystemClockMsFunction> g_system_clock_for_testing{nullptr};

}  // namespace

uint64_t GetSteadyClockMs() {
  if (const base::TickClock* clock = g_steady_clock_for_testing.load(std::memory_order_acquire)) {
    return static_cast<uint64_t>(clock->NowTicks().since_origin().InMilliseconds());
  }
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<uint64_t>(ns) / 1'000'000;
}

uint64_t GetSteadyClockElapsedMs(uint64_t start) {
  uint64_t now = GetSteadyClockMs();
  // Normal case: a start of 1000 read at 1500 gives 500.
  if (now >= start) return now - start;
  return now + (std::numeric_limits<uint64_t>::max() - start);
}

uint64_t GetSystemClockMs() {
  if (SystemClockMsFunction clock = g_system_clock_for_testing.load(std::memory_order_acquire)) {
    return clock();
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return static_cast<uint64_t>(ms);
}

struct tm GetLocalTime() {
  return GetLocalTime(time(nullptr));
}

struct tm GetLocalTime(time_t t) {
  // Zeroed first, so the result is defined even if localtime_r fails to convert.
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

time_t MakeTime(const struct tm& local) {
  // mktime normalises the struct it is given and fills in other fields, so it works on a copy.
  struct tm copy = local;
  return mktime(&copy);
}

void SetServerTimeOffset(int64_t offset_seconds) {
  g_server_time_offset.store(offset_seconds, std::memory_order_relaxed);
}

int64_t GetServerTimeOffset() { return g_server_time_offset.load(std::memory_order_relaxed); }

// Unsigned wrap-around arithmetic, as the offset may be negative.
uint64_t GetServerTimeSeconds() {
  // An offset of -5 casts to 2^64 - 5, and adding it to 1000 wraps round to 995.
  return GetSystemClockMs() / 1000 + static_cast<uint64_t>(GetServerTimeOffset());
}

uint64_t GetServerTimeMs() {
  // The multiplication wraps the same way: an offset of -2 takes 2000 off, so 10000 becomes 8000.
  return GetSystemClockMs() + static_cast<uint64_t>(GetServerTimeOffset()) * 1000;
}

void SetSteadyClockForTesting(const base::TickClock* clock) {
  g_steady_clock_for_testing.store(clock, std::memory_order_release);
}

void SetSystemClockForTesting(SystemClockMsFunction now_ms) {
  g_system_clock_for_testing.store(now_ms, std::memory_order_release);
}
