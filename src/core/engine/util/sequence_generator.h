// SequenceGenerator: the process-wide counter of the sequences of C2C
// messages this client makes (sent ones and local insertions). It starts at
// a random 32-bit value and is incremented before each use, wrapping at 32
// bits.
//
// Any thread (an atomic counter).
#ifndef NEROVA_CORE_ENGINE_UTIL_SEQUENCE_GENERATOR_H_
#define NEROVA_CORE_ENGINE_UTIL_SEQUENCE_GENERATOR_H_

#include <cstdint>

class SequenceGenerator {
 public:
  SequenceGenerator() = delete;
  // The next sequence.
  static uint32_t Next();
};

#endif  // NEROVA_CORE_ENGINE_UTIL_SEQUENCE_GENERATOR_H_
