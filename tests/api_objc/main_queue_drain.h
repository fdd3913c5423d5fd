// Serving the main queue by hand in the Objective-C tests: the binary puts
// the process's main queue in manual mode, and a test runs what is queued on
// its own thread until a condition holds, waiting for new tasks with a
// deadline instead of sleeping.
#ifndef NEROVA_TESTS_API_OBJC_MAIN_QUEUE_DRAIN_H_
#define NEROVA_TESTS_API_OBJC_MAIN_QUEUE_DRAIN_H_

#include <chrono>
#include <functional>

#include "platform/system/main_queue_poster.h"

namespace nerova::testing {

// Runs queued blocks until |done| answers true; false after 30 s without it.
inline bool DrainMainQueueUntil(const std::function<bool()>& done) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    queue->RunUntilIdle();
    if (done()) return true;
    if (!queue->WaitForTask(deadline)) return done();
  }
}

inline void DrainMainQueue() { platform::MainQueuePoster::GetInstance()->RunUntilIdle(); }

}  // namespace nerova::testing

#endif  // NEROVA_TESTS_API_OBJC_MAIN_QUEUE_DRAIN_H_
