#include "platform/system/main_queue_poster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

// Posts a task that fulfils a promise and waits for it: everything posted
// before has run once this returns true.
bool WaitForQueue(MainQueuePoster& poster) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> future = done->get_future();
  poster.PostTask([done] { done->set_value(); });
  return future.wait_for(kDeadline) == std::future_status::ready;
}

TEST(MainQueuePosterTest, InitStartsTheServingThreadOnce) {
  MainQueuePoster poster;
  EXPECT_FALSE(poster.IsInited());
  poster.PostTask([] {});  // waits in the queue until the thread starts
  EXPECT_EQ(poster.PendingTaskCount(), 1u);
  poster.Init();
  poster.Init();
  EXPECT_TRUE(poster.IsInited());

  std::thread::id ran_on;
  bool marked = false;
  poster.PostTask([&] {
    ran_on = std::this_thread::get_id();
    marked = poster.RunsTasksOnCurrentThread();
  });
  ASSERT_TRUE(WaitForQueue(poster));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(marked);
  EXPECT_FALSE(poster.RunsTasksOnCurrentThread());
  EXPECT_EQ(MainQueuePoster::GetInstance(), MainQueuePoster::GetInstance());
}

TEST(MainQueuePosterTest, AServedPostStartsTheThreadUnlessTheQueueIsServedByHand) {
  MainQueuePoster poster;
  auto ran = std::make_shared<std::promise<std::thread::id>>();
  poster.PostServedTask([ran] { ran->set_value(std::this_thread::get_id()); });
  EXPECT_TRUE(poster.IsServedByItsThread());
  std::future<std::thread::id> ran_on = ran->get_future();
  ASSERT_EQ(ran_on.wait_for(kDeadline), std::future_status::ready);
  EXPECT_NE(ran_on.get(), std::this_thread::get_id());

  MainQueuePoster by_hand;
  by_hand.SetManualMode(true);
  int count = 0;
  EXPECT_EQ(by_hand.PostServedTask([&] { ++count; }), 1u);
  EXPECT_FALSE(by_hand.IsServedByItsThread());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(by_hand.RunUntilIdle(), 1u);
  EXPECT_EQ(count, 1);
}

TEST(MainQueuePosterTest, TasksFromOneThreadRunInOrder) {
  MainQueuePoster poster;
  poster.Init();
  std::vector<int> order;  // touched only on the queue's thread until the wait
  for (int i = 0; i < 200; ++i) poster.PostTask([&order, i] { order.push_back(i); });
  ASSERT_TRUE(WaitForQueue(poster));
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

// PostTask answers the running count of posts, which PostedCount still
// answers while that task is the newest one.
TEST(MainQueuePosterTest, PostsAreCounted) {
  MainQueuePoster poster;
  EXPECT_EQ(poster.PostedCount(), 0u);
  EXPECT_EQ(poster.PostTask([] {}), 1u);
  EXPECT_EQ(poster.PostedCount(), 1u);
  EXPECT_EQ(poster.PostTask([] {}), 2u);
  EXPECT_EQ(poster.PostedCount(), 2u);
}

TEST(MainQueuePosterTest, EachPostingThreadKeepsItsOrder) {
  MainQueuePoster poster;
  poster.Init();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 300;
  std::vector<std::pair<int, int>> ran;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&poster, &ran, t] {
      for (int i = 0; i < kPerThread; ++i) poster.PostTask([&ran, t, i] { ran.emplace_back(t, i); });
    });
  }
  for (std::thread& thread : posters) thread.join();
  ASSERT_TRUE(WaitForQueue(poster));
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (const auto& [thread, sequence] : ran) {
    EXPECT_EQ(sequence, next[thread]) << "thread " << thread;
    next[thread] = sequence + 1;
  }
}

TEST(MainQueuePosterTest, PostFromTheQueueThreadNeverRunsInline) {
  MainQueuePoster poster;
  poster.Init();
  std::atomic<bool> inner_ran{false};
  bool inner_ran_before_return = true;
  std::promise<void> inner_done;
  poster.PostTask([&] {
    poster.PostTask([&] {
      inner_ran = true;
      inner_done.set_value();
    });
    inner_ran_before_return = inner_ran;
  });
  ASSERT_EQ(inner_done.get_future().wait_for(kDeadline), std::future_status::ready);
  EXPECT_FALSE(inner_ran_before_return);
}

TEST(MainQueuePosterTest, ManualModeRunsOnTheCallersThreadOnlyWhenAsked) {
  MainQueuePoster poster;
  poster.SetManualMode(true);
  EXPECT_TRUE(poster.IsInited());
  poster.Init();  // does not start a thread in manual mode

  std::vector<int> order;
  std::thread::id ran_on;
  poster.PostTask([&] {
    order.push_back(1);
    ran_on = std::this_thread::get_id();
    // Posted from a running task: queued behind, not run inside PostTask.
    poster.PostTask([&] { order.push_back(3); });
    EXPECT_EQ(order.size(), 1u);
  });
  poster.PostTask(MainQueuePoster::Task());  // empty: does nothing
  poster.PostTask([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(poster.PendingTaskCount(), 3u);

  EXPECT_TRUE(poster.RunOne());
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(poster.RunUntilIdle(), 3u);  // the empty task, 2, then 3
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(poster.RunOne());
  EXPECT_EQ(poster.RunUntilIdle(), 0u);
}

TEST(MainQueuePosterTest, SwitchingModesKeepsQueuedTasks) {
  MainQueuePoster poster;
  poster.Init();
  ASSERT_TRUE(WaitForQueue(poster));
  poster.SetManualMode(true);
  int ran = 0;
  poster.PostTask([&] { ++ran; });
  poster.PostTask([&] { ++ran; });
  EXPECT_EQ(poster.PendingTaskCount(), 2u);
  EXPECT_TRUE(poster.RunOne());
  EXPECT_EQ(ran, 1);
  poster.SetManualMode(false);  // the thread takes over what is left
  ASSERT_TRUE(WaitForQueue(poster));
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(poster.RunOne());  // not in manual mode any more
}

TEST(MainQueuePosterTest, ATaskCannotStopItsOwnThread) {
  MainQueuePoster poster;
  poster.Init();
  poster.PostTask([&] { poster.SetManualMode(true); });
  ASSERT_TRUE(WaitForQueue(poster));  // still served by the thread
  EXPECT_EQ(poster.RunUntilIdle(), 0u);
}

TEST(MainQueuePosterTest, TaskCallingInWhileAnotherThreadStopsTheQueueDoesNotDeadlock) {
  // One thread switches to manual mode (stopping the serving thread and
  // waiting for its task to end) while that task calls into the poster. The
  // order in which the two reach the poster varies; some rounds see each.
  for (int round = 0; round < 20; ++round) {
    MainQueuePoster poster;
    poster.Init();
    std::promise<void> in_task;
    std::promise<void> go;
    std::shared_future<void> go_future = go.get_future().share();
    poster.PostTask([&poster, &in_task, go_future] {
      in_task.set_value();
      go_future.wait();
      poster.SetManualMode(false);
      poster.Init();
    });
    in_task.get_future().wait();
    std::promise<void> switched;
    std::thread switcher([&] {
      go.set_value();
      poster.SetManualMode(true);
      switched.set_value();
    });
    if (switched.get_future().wait_for(kDeadline) != std::future_status::ready) {
      // Both threads are stuck for good; nothing can be cleaned up.
      ADD_FAILURE() << "deadlock in round " << round;
      std::abort();
    }
    switcher.join();
    EXPECT_EQ(poster.RunUntilIdle(), 0u);
  }
}

TEST(MainQueuePosterTest, DestroyingDropsQueuedTasks) {
  auto counter = std::make_shared<int>(0);
  {
    MainQueuePoster poster;
    poster.SetManualMode(true);
    poster.PostTask([counter] { ++*counter; });
    EXPECT_EQ(counter.use_count(), 2);
  }
  EXPECT_EQ(counter.use_count(), 1);
  EXPECT_EQ(*counter, 0);
}

}  // namespace
}  // namespace platform
