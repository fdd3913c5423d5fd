#include "platform/base/waitable_event.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/base/time_delta.h"

namespace base {
namespace {

TEST(WaitableEventTest, TimedWaitWithoutLimitReturnsOnTheSignal) {
  // TimeDelta::Max() and other waits past what the steady clock can count
  // must block until the signal, not report a time-out at once.
  for (TimeDelta limit : {TimeDelta::Max(), Days(400 * 365)}) {
    WaitableEvent event;
    std::thread signaller([&event] { event.Signal(); });
    EXPECT_TRUE(event.TimedWait(limit));
    signaller.join();
  }
}

TEST(WaitableEventTest, TimedWaitTimesOutAndAutomaticResetClears) {
  WaitableEvent manual;
  EXPECT_FALSE(manual.TimedWait(Milliseconds(1)));
  manual.Signal();
  EXPECT_TRUE(manual.TimedWait(TimeDelta()));
  EXPECT_TRUE(manual.IsSignaled());

  WaitableEvent automatic(WaitableEvent::ResetPolicy::AUTOMATIC);
  automatic.Signal();
  EXPECT_TRUE(automatic.TimedWait(TimeDelta::Max()));
  EXPECT_FALSE(automatic.IsSignaled());
}

}  // namespace
}  // namespace base
