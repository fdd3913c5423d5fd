/*
 * Hands out sequence numbers from one shared atomic counter, seeded at random.
 */
#include "core/foundation/time/local_sequence.h"

#include "core/foundation/time/random_generator.h"

std::atomic<uint32_t>& GetLocalSequenceCounter() {
  static std::atomic<uint32_t>* counter =
      new std::atomic<uint32_t>(RandomGenerator::GetInstance()->NextUint32());
  return *counter;
}

uint32_t NextLocalSequence(std::atomic<uint32_t>& counter) {
  // fetch_add returns the old value, hence the + 1.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
