/*
 * Produces random numbers by running a small deterministic engine under a standard distribution.
 * One mutex covers the engine state, so concurrent callers draw successive values; the same seed
 * replays the same steps.
 */
#include "core/foundation/time/random_generator.h"

#include <chrono>
#include <random>

RandomGenerator::MinstdEngine::MinstdEngine(uint32_t seed) : state_(seed % kModulus) {
  if (state_ == 0) state_ = 1;
}

RandomGenerator::MinstdEngine::result_type RandomGenerator::MinstdEngine::operator()() {
  // Schrage: m = a*q + r with q = m / a = 44488 and r = m % a = 3399.
  constexpr int64_t kQ = 44488;
  constexpr int64_t kR = 3399;
  static_assert(kQ == kModulus / kMultiplier && kR == kModulus % kMultiplier);
  int64_t s = state_;
  // For s = 44489 this is 48271 * 1 - 3399 * 1 = 44872. For s = 44488 it is -3399, which the next
  // line lifts to 2147480248.
  int64_t next = static_cast<int64_t>(kMultiplier) * (s % kQ) - kR * (s / kQ);
  if (next < 0) next += kModulus;
  state_ = static_cast<uint32_t>(next);
  return state_;
}

RandomGenerator* RandomGenerator::GetInstance() {
  // Seeded from the monotonic clock in microseconds, truncated to 32 bits.
  static RandomGenerator* instance = new RandomGenerator(static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count()));
  return instance;
}

RandomGenerator::RandomGenerator(uint32_t seed) : engine_(seed) {}

uint32_t RandomGenerator::NextUint32() {
  // The engine spans under 2^31 values, so one result takes several engine steps, all under the
  // lock.
  std::uniform_int_distribution<uint32_t> distribution(1, 4294967295u);
  std::lock_guard<std::mutex> lock(lock_);
  return distribution(engine_);
}
