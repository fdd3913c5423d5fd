// The C2C random counter: the values it gives fit the 32 bits the wire
// carries, so the random stored with a message is the one the server
// echoes, also across the wrap; 0 is never given.
#include "core/engine/util/message_random_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(MessageRandomCounterTest, WrapsWithinThirtyTwoBitsAndSkipsZero) {
  struct Case {
    uint32_t start;
    std::vector<uint64_t> expected;
  };
  for (const Case& c : {Case{0xfffffffeu, {0xfffffffeu, 0xffffffffu, 1, 2}}, Case{0, {1, 2}}, Case{7, {7, 8}}}) {
    SCOPED_TRACE(c.start);
    MessageRandomCounter counter(c.start);
    for (uint64_t expected : c.expected) {
      // Widened as the message keeps it: the value must not grow past 32
      // bits.
      const uint64_t random = counter.Next();
      EXPECT_EQ(random, expected);
    }
  }
  MessageRandomCounter counter(5);
  counter.Reset(0xffffffffu);
  EXPECT_EQ(counter.Next(), 0xffffffffu);
  EXPECT_EQ(counter.Next(), 1u);
}

}  // namespace
