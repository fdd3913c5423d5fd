#include "platform/base/thread.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <asio/ip/udp.hpp>
#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/base/io_task_runner.h"
#include "platform/base/platform_thread.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/waitable_event.h"

namespace base {
namespace {

TEST(ThreadTest, RunsPostedTasksInOrderOnANamedThread) {
  Thread thread("a_rather_long_thread_name");
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.task_runner(), nullptr);
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Start());
  auto runner = thread.task_runner();
  EXPECT_FALSE(runner->BelongsToCurrentThread());

  std::vector<int> order;
  std::string name;
  PlatformThreadId tid = 0;
  bool handle_matches = false;
  WaitableEvent done;
  for (int i = 0; i < 5; ++i) {
    runner->PostTask(FROM_HERE, BindOnce([](std::vector<int>* o, int v) { o->push_back(v); },
                                         &order, i));
  }
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](SingleThreadTaskRunner* r, std::string* n,
                                     PlatformThreadId* id, bool* matches, WaitableEvent* e) {
                                    *n = PlatformThread::GetName();
                                    *id = PlatformThread::CurrentId();
                                    *matches = ThreadTaskRunnerHandle::Get().get() == r &&
                                               r->BelongsToCurrentThread();
                                    e->Signal();
                                  },
                                  runner.get(), &name, &tid, &handle_matches, &done));
  ASSERT_TRUE(done.TimedWait(Seconds(10)));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(name, "a_rather_long_t");  // 15 characters kept
  EXPECT_EQ(tid, thread.GetThreadId());
  EXPECT_NE(tid, PlatformThread::CurrentId());
  EXPECT_TRUE(handle_matches);
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, StopRunsEarlierTasksDropsDelayedOnesAndRefusesLaterPosts) {
  struct Probe {
    explicit Probe(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    Probe(Probe&& o) noexcept : destroyed_(std::exchange(o.destroyed_, nullptr)) {}
    ~Probe() {
      if (destroyed_) ++*destroyed_;
    }
    std::atomic<int>* destroyed_;
  };
  std::atomic<int> ran{0};
  std::atomic<int> destroyed{0};
  Thread thread("stopper");
  ASSERT_TRUE(thread.Start());
  auto runner = thread.task_runner();
  WaitableEvent release;
  // Block the thread so that everything below is still queued at Stop.
  runner->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Wait, Unretained(&release)));
  for (int i = 0; i < 3; ++i) {
    runner->PostTask(FROM_HERE, BindOnce([](std::atomic<int>* r) { ++*r; }, &ran));
  }
  runner->PostDelayedTask(FROM_HERE,
                          BindOnce([](std::atomic<int>* r, Probe) { *r += 100; }, &ran,
                                   Probe(&destroyed)),
                          Seconds(3600));
  release.Signal();
  thread.Stop();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(destroyed.load(), 1);  // the delayed task was destroyed unrun
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] {})));

  // A stopped thread can start again with a fresh runner.
  ASSERT_TRUE(thread.Start());
  WaitableEvent again;
  thread.task_runner()->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&again)));
  EXPECT_TRUE(again.TimedWait(Seconds(10)));
}

TEST(ThreadTest, DelayedTasksOnARealThreadRunInDueOrder) {
  Thread thread("delays");
  ASSERT_TRUE(thread.Start());
  std::vector<int> order;
  WaitableEvent release;
  WaitableEvent done;
  auto push = [](std::vector<int>* o, int v) { o->push_back(v); };
  auto runner = thread.task_runner();
  // The delays are far apart so that slow posting cannot reorder their due
  // times; the thread is held until all are posted.
  runner->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Wait, Unretained(&release)));
  runner->PostTask(FROM_HERE, BindOnce(push, &order, 0));
  runner->PostDelayedTask(FROM_HERE, BindOnce(push, &order, 3), Milliseconds(300));
  runner->PostDelayedTask(FROM_HERE, BindOnce(push, &order, 1), Milliseconds(1));
  runner->PostDelayedTask(FROM_HERE, BindOnce(push, &order, 2), Milliseconds(150));
  runner->PostDelayedTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)),
                          Milliseconds(450));
  release.Signal();
  ASSERT_TRUE(done.TimedWait(Seconds(20)));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ThreadTest, TaskDelayedByCenturiesWaitsQuietlyWhileOthersRun) {
  Thread thread("far_delay");
  ASSERT_TRUE(thread.Start());
  auto runner = thread.task_runner();
  std::atomic<bool> far_ran{false};
  // Further off than the steady clock's nanoseconds can count (292 years),
  // yet short of TimeDelta::Max(), which means "never".
  runner->PostDelayedTask(FROM_HERE, BindOnce([](std::atomic<bool>* r) { *r = true; }, &far_ran),
                          Days(400 * 365));
  WaitableEvent done;
  runner->PostDelayedTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)),
                          Milliseconds(1));
  ASSERT_TRUE(done.TimedWait(Seconds(10)));
  thread.Stop();
  EXPECT_FALSE(far_ran.load());
}

// A thread waits on a condition variable while it has no I/O under way and
// in the io_context's reactor while it has: in both, a post from another
// thread and a delayed task due before the one it waits for wake it.
TEST(ThreadTest, PostsAndSoonerDelayedTasksWakeTheThreadWithAndWithoutIO) {
  for (bool io_under_way : {false, true}) {
    SCOPED_TRACE(io_under_way ? "I/O under way" : "no I/O");
    Thread thread("waits");
    ASSERT_TRUE(thread.Start());
    auto runner = thread.task_runner();
    // A receive that never completes keeps I/O under way on the thread.
    std::unique_ptr<asio::ip::udp::socket> socket;
    std::array<char, 16> buffer{};
    asio::ip::udp::endpoint sender;
    WaitableEvent ready;
    runner->PostTask(FROM_HERE, BindOnce(
                                    [](bool open, std::unique_ptr<asio::ip::udp::socket>* socket,
                                       std::array<char, 16>* buffer, asio::ip::udp::endpoint* sender,
                                       WaitableEvent* ready) {
                                      if (open) {
                                        *socket = std::make_unique<asio::ip::udp::socket>(
                                            ThreadTaskRunnerHandle::Get()->io_context(),
                                            asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
                                        (*socket)->async_receive_from(asio::buffer(*buffer), *sender,
                                                                      [](const std::error_code&, size_t) {});
                                      }
                                      ready->Signal();
                                    },
                                    io_under_way, &socket, &buffer, &sender, &ready));
    ASSERT_TRUE(ready.TimedWait(Seconds(10)));
    // The thread now waits for a task an hour away.
    runner->PostDelayedTask(FROM_HERE, BindOnce([] {}), Hours(1));
    for (int round = 0; round < 3; ++round) {
      WaitableEvent posted;
      runner->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&posted)));
      ASSERT_TRUE(posted.TimedWait(Seconds(10)));
      WaitableEvent delayed;
      runner->PostDelayedTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&delayed)), Milliseconds(5));
      ASSERT_TRUE(delayed.TimedWait(Seconds(10)));
    }
    // The socket goes on its own thread, before the thread stops.
    WaitableEvent closed;
    runner->PostTask(FROM_HERE, BindOnce(
                                    [](std::unique_ptr<asio::ip::udp::socket>* socket, WaitableEvent* closed) {
                                      socket->reset();
                                      closed->Signal();
                                    },
                                    &socket, &closed));
    ASSERT_TRUE(closed.TimedWait(Seconds(10)));
    thread.Stop();
  }
}

// A loop kept by its owner across thread starts, as a named thread's loop
// whose queue the owner watches.
class KeptLoop : public Thread::Delegate {
 public:
  scoped_refptr<SingleThreadTaskRunner> GetDefaultTaskRunner() override { return runner_; }
  void BindToCurrentThread(TimerSlack) override { runner_->BindToCurrentThread(); }

 private:
  scoped_refptr<IoTaskRunner> runner_ =
      MakeRefCounted<IoTaskRunner>("kept_loop", nullptr, IoTaskRunner::DelayedWakeUp::kTimer);
};

TEST(ThreadTest, LoopThatEndedWithItsThreadCannotStartAnother) {
  KeptLoop loop;
  Thread thread("kept_loop");
  Thread::Options options;
  options.delegate = &loop;
  ASSERT_TRUE(thread.StartWithOptions(options));
  WaitableEvent ran;
  thread.task_runner()->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&ran)));
  ASSERT_TRUE(ran.TimedWait(Seconds(10)));
  thread.Stop();
  // The stopped loop refuses every task, the one that would end a new
  // thread's run included: that thread could never be stopped or joined.
  EXPECT_FALSE(thread.StartWithOptions(options));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.task_runner(), nullptr);
  // The thread's own loop still serves it.
  ASSERT_TRUE(thread.Start());
  thread.Stop();
}

}  // namespace
}  // namespace base
