// CoalescingTimer on the fake clock: a burst of triggers runs the task once,
// |delay| after the last trigger, and a steady stream cannot push the run
// beyond |max_wait| after the first trigger held.
#include "platform/base/coalescing_timer.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/support/task_environment.h"

namespace base {
namespace {

class CoalescingTimerTest : public ::testing::Test {
 protected:
  int64_t ElapsedMs() const { return (env_.NowTicks() - start_).InMilliseconds(); }

  // Triggers |timer| at each of |at_ms| (ascending, from the start) and
  // returns when its task ran, in ms from the start.
  std::vector<int64_t> RunTimes(TimeDelta delay, TimeDelta max_wait, const std::vector<int64_t>& at_ms) {
    CoalescingTimer timer;
    std::vector<int64_t> runs;
    for (int64_t at : at_ms) {
      env_.FastForwardBy(Milliseconds(at - ElapsedMs()));
      timer.Trigger(FROM_HERE, delay, max_wait,
                    BindOnce([](CoalescingTimerTest* t, std::vector<int64_t>* r) { r->push_back(t->ElapsedMs()); },
                             this, &runs));
    }
    env_.FastForwardBy(Seconds(60));
    EXPECT_FALSE(timer.IsRunning());
    start_ = env_.NowTicks();
    return runs;
  }

  static std::vector<int64_t> Every(int64_t step_ms, int64_t until_ms) {
    std::vector<int64_t> times;
    for (int64_t t = 0; t < until_ms; t += step_ms) times.push_back(t);
    return times;
  }

  test::TaskEnvironment env_;
  TimeTicks start_ = env_.NowTicks();
};

TEST_F(CoalescingTimerTest, RunsAfterTheLastTriggerButWithinTheMaximumWait) {
  struct Case {
    const char* name;
    int64_t delay_ms;
    int64_t max_wait_ms;
    std::vector<int64_t> triggers;
    std::vector<int64_t> runs;
  } cases[] = {
      {"one trigger", 250, 1000, {0}, {250}},
      {"a burst: 250 ms after the last", 250, 1000, {0, 100, 200}, {450}},
      {"a pause longer than the delay", 250, 1000, {0, 300}, {250, 550}},
      {"the deadline cuts the delay short", 250, 1000, {0, 200, 400, 600, 800, 950}, {1000}},
      // Every 100 ms for 10 s: once a second, not never.
      {"a steady stream", 250, 1000, Every(100, 10000),
       {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}},
      {"a stream that stops", 250, 1000, Every(100, 2500), {1000, 2000, 2650}},
      {"a maximum below the delay", 3000, 1000, {0}, {1000}},
      {"a maximum too long for the clock", 250, INT64_MAX / 1000, Every(100, 1000), {1150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunTimes(Milliseconds(c.delay_ms), Milliseconds(c.max_wait_ms), c.triggers), c.runs);
  }
}

TEST_F(CoalescingTimerTest, StopFireNowAndATaskThatTriggersAgain) {
  CoalescingTimer timer;
  int runs = 0;
  auto count = [&] { return BindOnce([](int* r) { ++*r; }, &runs); };

  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(1), count());
  EXPECT_EQ(timer.deadline(), start_ + Seconds(1));
  EXPECT_EQ(timer.desired_run_time(), start_ + Milliseconds(250));
  env_.FastForwardBy(Milliseconds(200));
  // Stopped: the task and the deadline go; the next trigger holds anew.
  timer.Stop();
  EXPECT_TRUE(timer.deadline().is_null());
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(runs, 0);
  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(1), count());
  EXPECT_EQ(timer.deadline(), start_ + Milliseconds(2200));
  env_.FastForwardBy(Milliseconds(249));
  EXPECT_EQ(runs, 0);
  timer.FireNow();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer.IsRunning());
  timer.FireNow();
  EXPECT_EQ(runs, 1);

  // A trigger with a shorter delay brings the run forward.
  const TimeTicks held = env_.NowTicks();
  timer.Trigger(FROM_HERE, Seconds(3), Seconds(10), count());
  env_.FastForwardBy(Milliseconds(100));
  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(10), count());
  EXPECT_EQ(timer.desired_run_time(), held + Milliseconds(350));
  env_.FastForwardBy(Milliseconds(250));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(timer.IsRunning());

  // A trigger that cannot wait as long as the hold brings its deadline
  // closer; a later one that can wait longer leaves it there.
  const TimeTicks hold = env_.NowTicks();
  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(1), count());
  env_.FastForwardBy(Milliseconds(100));
  timer.Trigger(FROM_HERE, Milliseconds(250), Milliseconds(50), count());
  EXPECT_EQ(timer.deadline(), hold + Milliseconds(150));
  EXPECT_EQ(timer.desired_run_time(), hold + Milliseconds(150));
  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(1), count());
  EXPECT_EQ(timer.deadline(), hold + Milliseconds(150));
  env_.FastForwardBy(Milliseconds(49));
  EXPECT_EQ(runs, 2);
  env_.FastForwardBy(Milliseconds(1));
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(timer.IsRunning());

  // A task that triggers its timer starts a new hold with a new deadline.
  const TimeTicks first = env_.NowTicks();
  std::vector<TimeTicks> ran;
  timer.Trigger(FROM_HERE, Milliseconds(250), Seconds(1),
                BindOnce(
                    [](CoalescingTimer* t, test::TaskEnvironment* env, std::vector<TimeTicks>* ran) {
                      ran->push_back(env->NowTicks());
                      t->Trigger(FROM_HERE, Milliseconds(250), Seconds(1),
                                 BindOnce([](test::TaskEnvironment* env, std::vector<TimeTicks>* ran) {
                                   ran->push_back(env->NowTicks());
                                 }, env, ran));
                    },
                    &timer, &env_, &ran));
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(ran, (std::vector<TimeTicks>{first + Milliseconds(250), first + Milliseconds(500)}));
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);
}

// Tasks that each take |work| on the fake clock, trigger |timer| and post
// their successor until |until| has passed: every turn of the loop holds
// |chains| of them.
class TriggerFlood {
 public:
  TriggerFlood(test::TaskEnvironment* env, int chains, TimeDelta work, TimeDelta until)
      : env_(env), start_(env->NowTicks()), work_(work), until_(until) {
    for (int i = 0; i < chains; ++i) PostStep();
  }

  int64_t ElapsedMs() const { return (env_->NowTicks() - start_).InMilliseconds(); }
  const std::vector<int64_t>& runs() const { return runs_; }
  // When each hold started (a trigger found nothing held).
  const std::vector<int64_t>& holds() const { return holds_; }
  size_t most_pending() const { return most_pending_; }

 private:
  void PostStep() { ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, BindOnce(&TriggerFlood::Step, this)); }
  void Step() {
    env_->AdvanceClock(work_);
    if (!timer_.IsRunning()) holds_.push_back(ElapsedMs());
    timer_.Trigger(FROM_HERE, Milliseconds(250), Seconds(1),
                   BindOnce([](TriggerFlood* f) { f->runs_.push_back(f->ElapsedMs()); }, this));
    most_pending_ = std::max(most_pending_, env_->GetPendingMainThreadTaskCount());
    if (env_->NowTicks() - start_ < until_) PostStep();
  }

  test::TaskEnvironment* const env_;
  const TimeTicks start_;
  const TimeDelta work_;
  const TimeDelta until_;
  CoalescingTimer timer_;
  std::vector<int64_t> runs_;
  std::vector<int64_t> holds_;
  size_t most_pending_ = 0;
};

// A flood: every turn of the loop holds three tasks of 10 ms that each
// trigger the timer again. Past the deadline the held task is due; the
// triggers of the tasks queued with it take its place instead of posting it
// again behind them, so it runs in the turn after it became due, and the
// triggers leave no pile of cancelled tasks in the queue.
TEST_F(CoalescingTimerTest, ATaskDueKeepsItsTurnWhileTheTasksQueuedWithItTriggerAgain) {
  constexpr int kChains = 3;
  constexpr TimeDelta kWork = Milliseconds(10);
  constexpr int64_t kTurnMs = 30;
  TriggerFlood flood(&env_, kChains, kWork, Seconds(4));
  env_.RunUntilIdle();
  const int64_t flood_end = flood.ElapsedMs();

  // Once a second during the flood, each within two turns of its deadline
  // (due during a turn, it runs at the end of the next).
  const std::vector<int64_t>& holds = flood.holds();
  const std::vector<int64_t>& runs = flood.runs();
  ASSERT_GE(holds.size(), 3u) << "the held task did not run during the flood";
  ASSERT_GE(runs.size(), holds.size() - 1);
  for (size_t i = 0; i + 1 < holds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(runs[i], holds[i] + 1000 + 2 * kTurnMs);
    EXPECT_LT(runs[i], flood_end);
  }
  // The chains and the held task: a trigger posts nothing while one is held.
  EXPECT_LE(flood.most_pending(), static_cast<size_t>(kChains) + 1);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(flood.runs().size(), flood.holds().size());
}

}  // namespace
}  // namespace base
