#include "platform/system/network_change_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/time_delta.h"
#include "platform/base/waitable_event.h"

namespace platform {
namespace {

// A callback that stops its own watcher, while another thread keeps adding
// changes and asking whether it runs: the stop and the other thread's calls
// meet on the watcher's state. Run under ThreadSanitizer this catches a
// watcher whose state is not guarded against that meeting.
TEST(NetworkChangeWatcherTest, CallbackStopsTheWatcherWhileAnotherThreadTriggers) {
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    NetworkChangeWatcher watcher;
    base::WaitableEvent stopped;
    std::atomic<int> calls{0};
    ASSERT_TRUE(watcher.Start([&](NetworkChangeWatcher::Origin) {
      ++calls;
      watcher.Stop();
      stopped.Signal();
    }));
    std::atomic<bool> finished{false};
    std::thread trigger([&] {
      while (!finished.load()) {
        watcher.TriggerChange();
        watcher.TriggerChange(NetworkChangeWatcher::Origin::kSystem);
        (void)watcher.IsRunning();
        (void)watcher.IsListeningToSystem();
      }
    });
    EXPECT_TRUE(stopped.TimedWait(base::Seconds(10)));
    finished.store(true);
    trigger.join();
    EXPECT_FALSE(watcher.IsRunning());
    // The stop inside the first call ends delivery: the changes queued
    // behind it are dropped.
    EXPECT_EQ(calls.load(), 1);
  }
}

}  // namespace
}  // namespace platform
