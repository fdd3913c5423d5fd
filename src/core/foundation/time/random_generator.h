// The process-wide random source for request sequence numbers and random
// ids: a minimal-standard linear congruential engine (multiplier 48271,
// modulus 2^31 - 1) under a uniform integer distribution over
// [1, 4294967295], so a value is never 0.
//
// Thread-safe: NextUint32 is called from the logic thread and from the
// threads of interface calls, so the engine is used under a lock. The
// instance is created on first use and never destroyed.
#ifndef NEROVA_CORE_FOUNDATION_TIME_RANDOM_GENERATOR_H_
#define NEROVA_CORE_FOUNDATION_TIME_RANDOM_GENERATOR_H_

#include <cstdint>
#include <mutex>

class RandomGenerator {
 public:
  // The minimal-standard engine as a standard random bit generator, stepped
  // with Schrage's method (no 64-bit products needed).
  class MinstdEngine {
   public:
    using result_type = uint32_t;
    static constexpr result_type kMultiplier = 48271;
    static constexpr result_type kModulus = 2147483647;

    // A seed of 0 (mod the modulus) would stick at 0; it becomes 1.
    explicit MinstdEngine(uint32_t seed);
    static constexpr result_type min() { return 1; }
    static constexpr result_type max() { return kModulus - 1; }
    result_type operator()();

   private:
    uint32_t state_;
  };

  static RandomGenerator* GetInstance();

  // A generator with a given seed, for tests that need known values.
  explicit RandomGenerator(uint32_t seed);
  RandomGenerator(const RandomGenerator&) = delete;
  RandomGenerator& operator=(const RandomGenerator&) = delete;

  // The next value, uniform over [1, 4294967295].
  uint32_t NextUint32();

 private:
  std::mutex lock_;
  MinstdEngine engine_;  // guarded by lock_
};

#endif  // NEROVA_CORE_FOUNDATION_TIME_RANDOM_GENERATOR_H_
