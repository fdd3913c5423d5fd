#include "platform/base/waitable_event.h"

#include <memory>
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

// The usual shape of a blocking hand-off: the waiter owns the event and
// destroys it the moment Wait returns, while the signalling thread
// may still be inside Signal. Run under ThreadSanitizer this catches a
// notify that touches the event after a waiter could have returned.
TEST(WaitableEventTest, WaiterMayDestroyTheEventAsSoonAsWaitReturns) {
  struct Case {
    WaitableEvent::ResetPolicy policy;
    bool timed;
  };
  const Case cases[] = {
      {WaitableEvent::ResetPolicy::MANUAL, false},
      {WaitableEvent::ResetPolicy::AUTOMATIC, false},
      {WaitableEvent::ResetPolicy::MANUAL, true},
      {WaitableEvent::ResetPolicy::AUTOMATIC, true},
  };
  constexpr int kRounds = 300;
  for (const Case& c : cases) {
    for (int i = 0; i < kRounds; ++i) {
      auto event = std::make_unique<WaitableEvent>(c.policy);
      std::thread signaller([raw = event.get()] { raw->Signal(); });
      if (c.timed) {
        EXPECT_TRUE(event->TimedWait(TimeDelta::Max()));
      } else {
        event->Wait();
      }
      event.reset();
      signaller.join();
    }
  }
}

}  // namespace
}  // namespace base
