// MessageRandomCounter: the randoms of the C2C messages one engine makes,
// one after another from a random start. The wire carries a message's
// random in 32 bits and the server echoes those bits, so the counter is
// 32 bits too: the random stored with a message is the one sent, also
// when the counter wraps. 0 is skipped (a random of 0 names no message).
//
// Any thread (an atomic counter); owned by the engine.
#ifndef NEROVA_CORE_ENGINE_UTIL_MESSAGE_RANDOM_COUNTER_H_
#define NEROVA_CORE_ENGINE_UTIL_MESSAGE_RANDOM_COUNTER_H_

#include <atomic>
#include <cstdint>

class MessageRandomCounter {
 public:
  // The first Next() gives |start| (1 when |start| is 0).
  explicit MessageRandomCounter(uint32_t start) : next_(start) {}
  MessageRandomCounter(const MessageRandomCounter&) = delete;
  MessageRandomCounter& operator=(const MessageRandomCounter&) = delete;

  // Starts over at |start|.
  void Reset(uint32_t start) { next_ = start; }
  // The next random, 1 to 4294967295.
  uint32_t Next();

 private:
  std::atomic<uint32_t> next_;
};

#endif  // NEROVA_CORE_ENGINE_UTIL_MESSAGE_RANDOM_COUNTER_H_
