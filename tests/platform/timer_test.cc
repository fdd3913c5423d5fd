/*
 * Checks when one-shot and repeating timers fire, and what Stop, Reset and a restart leave
 * pending. The fixture tests move a simulated clock and compare firing times, measured from the
 * start of the test, with exact values; the pending task count shows whether an abandoned period
 * is still queued. After Stop, a one-shot timer has nothing for Reset to restart, while a
 * repeating timer resumes. The last test uses a real thread instead, and so waits on events.
 */
#include "platform/base/one_shot_timer.h"
#include "platform/base/repeating_timer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/base/thread.h"
#include "platform/base/waitable_event.h"
#include "testing/support/task_environment.h"

namespace base {
namespace {

// env_ must stay ahead of start_, whose initializer reads its clock. The members are public
// because the bound lambdas call Elapsed through a TimerTest pointer, which protected access would
// refuse inside a derived test class.
class TimerTest : public ::testing::Test {
 public:
  TimeDelta Elapsed() const { return env_.NowTicks() - start_; }
  test::TaskEnvironment env_;
  TimeTicks start_ = env_.NowTicks();
};

TEST_F(TimerTest, OneShotRestartLeavesExactlyOnePendingPeriod) {
  OneShotTimer timer;
  std::vector<TimeDelta> fired;
  // A once-callback is used up by its run, so each Start gets a new one from here.
  auto record = [&] { return BindOnce([](TimerTest* t, std::vector<TimeDelta>* f) {
                                        f->push_back(t->Elapsed());
                                      }, this, &fired); };
  timer.Start(FROM_HERE, Seconds(10), record());
  EXPECT_TRUE(timer.IsRunning());
  env_.FastForwardBy(Seconds(4));
  timer.Start(FROM_HERE, Seconds(10), record());  // replaces the first
  env_.FastForwardBy(Seconds(4));
  timer.Reset();  // same task, period from now (8 s)
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 1u);
  EXPECT_EQ(timer.desired_run_time() - start_, Seconds(18));

  // The abandoned periods would have ended at 10 s and 14 s. Going far past both shows that only
  // the one begun by Reset at 8 s fires, at 18 s.
  env_.FastForwardBy(Seconds(100));
  EXPECT_EQ(fired, std::vector<TimeDelta>{Seconds(18)});
  EXPECT_FALSE(timer.IsRunning());

  timer.Start(FROM_HERE, Seconds(1), record());
  timer.Stop();
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);
  timer.Reset();  // the task was dropped by Stop: nothing to restart
  env_.FastForwardBy(Seconds(5));
  EXPECT_EQ(fired.size(), 1u);

  timer.Start(FROM_HERE, Seconds(1), record());
  // Runs the task at once, with no clock movement, and uses up the pending period.
  timer.FireNow();
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(TimerTest, OneShotTaskMayRestartOrDestroyItsTimer) {
  auto timer = std::make_unique<OneShotTimer>();
  int runs = 0;
  // The task destroys the timer that is running it, so the timer must not touch its own members
  // once the task returns.
  timer->Start(FROM_HERE, Seconds(1),
               BindOnce([](std::unique_ptr<OneShotTimer>* t, int* r) { ++*r; t->reset(); },
                        &timer, &runs));
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(timer, nullptr);
}

TEST_F(TimerTest, RepeatingFiresEachPeriodUntilStoppedAndResumesOnReset) {
  RepeatingTimer timer;
  std::vector<TimeDelta> fired;
  timer.Start(FROM_HERE, Seconds(3),
              BindRepeating([](TimerTest* t, std::vector<TimeDelta>* f) {
                f->push_back(t->Elapsed());
              }, this, &fired));
  env_.FastForwardBy(Seconds(10));
  EXPECT_EQ(fired, (std::vector<TimeDelta>{Seconds(3), Seconds(6), Seconds(9)}));
  EXPECT_TRUE(timer.IsRunning());
  // The one pending task is the next firing, due at 12 s.
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 1u);

  timer.Stop();
  env_.FastForwardBy(Seconds(10));
  EXPECT_EQ(fired.size(), 3u);
  // Reset begins a full period from now, giving 23 s; keeping to the old three-second grid would
  // give 21 s.
  timer.Reset();  // 20 s now; the task was kept
  env_.FastForwardBy(Seconds(3));
  EXPECT_EQ(fired.back(), Seconds(23));
}

TEST_F(TimerTest, RepeatingTaskMayStopItsTimer) {
  RepeatingTimer timer;
  int runs = 0;
  timer.Start(FROM_HERE, Seconds(1), BindRepeating([](RepeatingTimer* t, int* r) {
                // The count goes up before the test, so the timer stops during its second run, at
                // 2 s, and the remaining 8 s add nothing.
                if (++*r == 2) t->Stop();
              }, &timer, &runs));
  env_.FastForwardBy(Seconds(10));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(TimerOnThreadTest, RunsOnTheThreadThatStartedIt) {
  Thread thread("timer_thread");
  ASSERT_TRUE(thread.Start());
  WaitableEvent fired;
  bool on_thread = false;
  std::unique_ptr<OneShotTimer> timer;
  auto runner = thread.task_runner();
  // The timer is created and started inside a task so that the thread's own runner serves it. The
  // locals are passed by address, which holds because the test blocks until the event is
  // signalled.
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](std::unique_ptr<OneShotTimer>* t, SingleThreadTaskRunner* r,
                                     bool* on, WaitableEvent* e) {
                                    *t = std::make_unique<OneShotTimer>();
                                    (*t)->Start(FROM_HERE, Milliseconds(5),
                                                BindOnce(
                                                    [](SingleThreadTaskRunner* r, bool* on,
                                                       WaitableEvent* e) {
                                                      *on = r->BelongsToCurrentThread();
                                                      // Signalled after the write to *on, so the waiting
                                                      // test thread can read on_thread without a race.
                                                      e->Signal();
                                                    },
                                                    r, on, e));
                                  },
                                  &timer, runner.get(), &on_thread, &fired));
  ASSERT_TRUE(fired.TimedWait(Seconds(10)));
  EXPECT_TRUE(on_thread);
  // Destroy the timer on its own thread.
  WaitableEvent destroyed;
  // The firing task may still be finishing when the wait above returns. Posting the reset queues
  // it behind that task, and waiting for it leaves the test's pointer empty before it goes out of
  // scope.
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](std::unique_ptr<OneShotTimer>* t, WaitableEvent* e) {
                                    t->reset();
                                    e->Signal();
                                  },
                                  &timer, &destroyed));
  ASSERT_TRUE(destroyed.TimedWait(Seconds(10)));
}

}  // namespace
}  // namespace base
