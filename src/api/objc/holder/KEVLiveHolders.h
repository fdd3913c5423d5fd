// KEVLiveHolders: counts the interface's holder objects (messages, elements,
// conversations) that are alive, so a test can tell that a loop of creations
// and conversions gives every object back. Every holder's init adds one and
// its dealloc takes one away. Any thread (an atomic counter); process-wide.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_LIVE_HOLDERS_H_
#define NEROVA_API_OBJC_HOLDER_KEV_LIVE_HOLDERS_H_

#include <atomic>
#include <cstdint>

class KEVLiveHolders {
 public:
  static void Created() { count_.fetch_add(1, std::memory_order_relaxed); }
  static void Freed() { count_.fetch_sub(1, std::memory_order_relaxed); }
  static int64_t Count() { return count_.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<int64_t> count_{0};
};

#endif  // NEROVA_API_OBJC_HOLDER_KEV_LIVE_HOLDERS_H_
