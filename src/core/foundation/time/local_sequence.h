// The process-wide counter that stamps outgoing one-to-one messages. It
// starts at a random value (RandomGenerator::NextUint32) on first use and
// wraps from 4294967295 to 0. Atomic: the logic thread and the threads of
// message-send calls both draw from it. Never destroyed.
#ifndef NEROVA_CORE_FOUNDATION_TIME_LOCAL_SEQUENCE_H_
#define NEROVA_CORE_FOUNDATION_TIME_LOCAL_SEQUENCE_H_

#include <atomic>
#include <cstdint>

// The counter itself (tests may store a value to check the wrap).
std::atomic<uint32_t>& GetLocalSequenceCounter();

// Adds 1 to |counter| (wrapping) and returns the new value.
uint32_t NextLocalSequence(std::atomic<uint32_t>& counter);

#endif  // NEROVA_CORE_FOUNDATION_TIME_LOCAL_SEQUENCE_H_
