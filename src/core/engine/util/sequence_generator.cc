/*
 * Hands out consecutive 32-bit numbers from one atomic counter, seeded on first use.
 */
#include "core/engine/util/sequence_generator.h"

#include <atomic>

#include "core/foundation/time/random_generator.h"

uint32_t SequenceGenerator::Next() {
  static std::atomic<uint32_t> counter{RandomGenerator::GetInstance()->NextUint32()};
  return counter.fetch_add(1) + 1;
}
