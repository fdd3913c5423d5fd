/*
 * Checks how a MessageLoop, run as the delegate of a base::Thread, counts its waiting tasks, and
 * that the process has one shared worker thread. Events hold the thread at known points, so the
 * counts do not depend on timing.
 */
#include "core/foundation/thread/message_loop.h"

#include <string>

#include <gtest/gtest.h>

#include "core/foundation/thread/worker_thread.h"
#include "platform/base/bind.h"
#include "platform/base/platform_thread.h"
#include "platform/base/thread.h"
#include "platform/base/waitable_event.h"

namespace {

TEST(MessageLoopTest, CountsWaitingTasksOfABusyThread) {
  MessageLoop loop;
  EXPECT_EQ(loop.GetPumpType(), base::MessagePumpType::DEFAULT);
  base::Thread thread("db_thread");
  base::Thread::Options options;
  options.message_pump_type = loop.GetPumpType();
  options.delegate = &loop;
  ASSERT_TRUE(thread.StartWithOptions(options));
  EXPECT_EQ(thread.task_runner(), loop.GetDefaultTaskRunner());
  EXPECT_EQ(loop.GetPendingTaskCount(), 0u);

  base::WaitableEvent started;
  base::WaitableEvent release;
  auto runner = loop.GetDefaultTaskRunner();
  runner->PostTask(FROM_HERE, base::BindOnce(
                                  [](base::WaitableEvent* s, base::WaitableEvent* r) {
                                    s->Signal();
                                    r->Wait();
                                  },
                                  &started, &release));
  // Once the blocking task runs it no longer counts as waiting. Checking earlier could find it
  // still in the queue.
  started.Wait();
  int ran = 0;
  for (int i = 0; i < 2; ++i) runner->PostTask(FROM_HERE, base::BindOnce([](int* r) { ++*r; }, &ran));
  runner->PostDelayedTask(FROM_HERE, base::BindOnce([](int* r) { ++*r; }, &ran),
                          base::Seconds(3600));
  // Two immediate tasks and the delayed one make 3.
  EXPECT_EQ(loop.GetPendingTaskCount(), 3u);

  base::WaitableEvent drained;
  // Posted after the two immediate tasks, so its signal means that both have run and that ran can
  // be read from this thread.
  runner->PostTask(FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal,
                                             base::Unretained(&drained)));
  release.Signal();
  drained.Wait();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(loop.GetPendingTaskCount(), 1u);  // the delayed one still waits
  thread.Stop();
  // Stopping drops the delayed task instead of waiting out its hour.
  EXPECT_EQ(loop.GetPendingTaskCount(), 0u);
}

TEST(WorkerThreadTest, OneStartedThreadForTheProcess) {
  base::Thread* worker = GetWorkerThread();
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker, GetWorkerThread());
  EXPECT_TRUE(worker->IsRunning());
  EXPECT_EQ(worker->thread_name(), "im_worker_thread");

  std::string name;
  base::WaitableEvent done;
  worker->task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                                 [](std::string* n, base::WaitableEvent* d) {
                                                   *n = base::PlatformThread::GetName();
                                                   d->Signal();
                                                 },
                                                 &name, &done));
  // The task writes through pointers to locals, so the test must not go on before it has finished.
  done.Wait();
  // The full name has 16 characters, so the last one is lost.
  EXPECT_EQ(name, "im_worker_threa");  // the kernel keeps 15 characters
}

}  // namespace
