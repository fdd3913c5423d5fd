/*
 * Runs posted tasks on a simulated clock, so that delays of seconds can be checked to the exact
 * tick. Tasks go in through the runner from ThreadTaskRunnerHandle::Get(), wait in the
 * environment, and run on the test's own thread inside RunUntilIdle or FastForwardBy. Each fixture
 * test starts with a fresh environment and log. The last test uses no fixture because it needs a
 * thread that has no runner at first.
 */
#include "testing/support/task_environment.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/weak_ptr.h"

namespace base {
namespace {

class TaskEnvironmentTest : public ::testing::Test {
 protected:
  OnceClosure Record(std::string name) {
    return BindOnce([](std::vector<std::string>* log, std::string n) { log->push_back(n); },
                    &log_, std::move(name));
  }
  test::TaskEnvironment env_;
  std::vector<std::string> log_;
};

TEST_F(TaskEnvironmentTest, ImmediateInPostOrderDelayedByDueTimeThenPostOrder) {
  auto runner = ThreadTaskRunnerHandle::Get();
  ASSERT_TRUE(runner);
  EXPECT_TRUE(runner->BelongsToCurrentThread());
  // The longest delay is posted first, so posting order alone would give the wrong result. d10a
  // and d10b fall due together, which leaves their posting order to decide.
  runner->PostDelayedTask(FROM_HERE, Record("d30"), Milliseconds(30));
  runner->PostDelayedTask(FROM_HERE, Record("d10a"), Milliseconds(10));
  runner->PostTask(FROM_HERE, Record("i1"));
  runner->PostDelayedTask(FROM_HERE, Record("d10b"), Milliseconds(10));
  runner->PostTask(FROM_HERE, Record("i2"));
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 5u);

  env_.RunUntilIdle();
  EXPECT_EQ(log_, (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), Milliseconds(10));

  // Nine milliseconds stop just short of the due time; the next one lands exactly on it, and a
  // task due at that instant runs.
  env_.FastForwardBy(Milliseconds(9));
  EXPECT_EQ(log_.size(), 2u);
  env_.FastForwardBy(Milliseconds(1));
  EXPECT_EQ(log_, (std::vector<std::string>{"i1", "i2", "d10a", "d10b"}));
  env_.FastForwardBy(Seconds(1));
  EXPECT_EQ(log_.back(), "d30");
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);
}

TEST_F(TaskEnvironmentTest, TasksPostedByTasksAndDelayedTasksAtTheirOwnTime) {
  auto runner = ThreadTaskRunnerHandle::Get();
  TimeTicks start = env_.NowTicks();
  std::vector<TimeDelta> ran_at;
  RepeatingClosure tick;
  // The task is bound to the address of tick, not its value, because tick is still empty here. It
  // reads *self when it runs, so tick must outlive the posted copies.
  tick = BindRepeating(
      [](test::TaskEnvironment* env, std::vector<TimeDelta>* at, TimeTicks start,
         RepeatingClosure* self) {
        at->push_back(env->NowTicks() - start);
        if (at->size() < 3) {
          ThreadTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, *self, Seconds(2));
        }
      },
      &env_, &ran_at, start, &tick);
  runner->PostTask(FROM_HERE, tick);
  // The clock has to stop at each due time on the way: a single jump to 10 s would record 10 s for
  // the first delayed run. The third run finds three entries and posts no more.
  env_.FastForwardBy(Seconds(10));
  EXPECT_EQ(ran_at, (std::vector<TimeDelta>{TimeDelta(), Seconds(2), Seconds(4)}));
  EXPECT_EQ(env_.NowTicks() - start, Seconds(10));

  // AdvanceClock alone runs nothing.
  runner->PostDelayedTask(FROM_HERE, Record("late"), Seconds(1));
  env_.AdvanceClock(Seconds(5));
  EXPECT_TRUE(log_.empty());
  env_.RunUntilIdle();
  EXPECT_EQ(log_, std::vector<std::string>{"late"});
}

TEST_F(TaskEnvironmentTest, PostsFromAnotherThreadArriveInOrder) {
  auto runner = ThreadTaskRunnerHandle::Get();
  std::vector<int> seen;
  std::thread poster([&] {
    EXPECT_FALSE(runner->BelongsToCurrentThread());
    for (int i = 0; i < 100; ++i) {
      runner->PostTask(FROM_HERE, BindOnce([](std::vector<int>* s, int v) { s->push_back(v); },
                                           &seen, i));
    }
  });
  // Joining first means that all 100 tasks are queued before any runs. Only this thread touches
  // seen, so it needs no lock.
  poster.join();
  env_.RunUntilIdle();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(TaskEnvironmentTest, WeakBoundDelayedTaskOfDeadTargetIsDroppedUnrun) {
  struct Target {
    explicit Target(int* h) : hits(h) {}
    void Hit() { ++*hits; }
    int* hits;
    // Declared last so that it is destroyed first, ending the weak pointers before the other
    // members go.
    WeakPtrFactory<Target> factory{this};
  };
  int hits = 0;
  auto target = std::make_unique<Target>(&hits);
  auto runner = ThreadTaskRunnerHandle::Get();
  runner->PostDelayedTask(FROM_HERE, BindOnce(&Target::Hit, target->factory.GetWeakPtr()),
                          Seconds(1));
  // Shows that a weakly bound task does run while its target lives, so the later silence comes
  // from the target's death.
  runner->PostTask(FROM_HERE, BindOnce(&Target::Hit, target->factory.GetWeakPtr()));
  env_.RunUntilIdle();
  EXPECT_EQ(hits, 1);
  target.reset();
  // The cancelled delayed task no longer counts and never runs.
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), TimeDelta::Max());
  env_.FastForwardBy(Seconds(2));
  EXPECT_EQ(hits, 1);
}

TEST(ThreadTaskRunnerHandleTest, SetAndUnsetWithNesting) {
  EXPECT_FALSE(ThreadTaskRunnerHandle::IsSet());
  EXPECT_EQ(ThreadTaskRunnerHandle::Get(), nullptr);
  {
    test::TaskEnvironment outer;
    EXPECT_TRUE(ThreadTaskRunnerHandle::IsSet());
    EXPECT_EQ(ThreadTaskRunnerHandle::Get(), outer.GetMainThreadTaskRunner());
    {
      // A null runner hides the outer one until this scope ends.
      ThreadTaskRunnerHandle inner(nullptr);
      EXPECT_EQ(ThreadTaskRunnerHandle::Get(), nullptr);
    }
    EXPECT_EQ(ThreadTaskRunnerHandle::Get(), outer.GetMainThreadTaskRunner());
  }
  EXPECT_FALSE(ThreadTaskRunnerHandle::IsSet());
}

}  // namespace
}  // namespace base
