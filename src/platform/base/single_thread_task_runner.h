// A sequenced task runner bound to one thread: every task runs on that thread.
// This is what a base::Thread hands out (Thread::task_runner) and what
// ThreadTaskRunnerHandle::Get returns on a thread that runs tasks. Posting is
// safe from any thread; the runner is shared by scoped_refptr.
//
// Each runner drives one asio::io_context on its thread (io_context()).
// Asynchronous I/O objects (the socket stand-ins in platform/net) are created
// on the io_context of the thread they live on, and their completion handlers
// then run on that same thread, interleaved with the posted tasks.
#ifndef NEROVA_PLATFORM_BASE_SINGLE_THREAD_TASK_RUNNER_H_
#define NEROVA_PLATFORM_BASE_SINGLE_THREAD_TASK_RUNNER_H_

#include <asio/io_context.hpp>

#include "platform/base/sequenced_task_runner.h"

namespace base {

class IoTaskRunner;

class SingleThreadTaskRunner : public SequencedTaskRunner {
 public:
  // Same as RunsTasksInCurrentSequence: the caller is on the runner's thread.
  bool BelongsToCurrentThread() const { return RunsTasksInCurrentSequence(); }

  // The asio::io_context that this runner's thread runs. Objects that do
  // asynchronous I/O on this thread bind to it (for example
  // asio::ip::tcp::socket socket(runner->io_context())); their handlers run
  // on this thread. Use it only from this thread: create, start and destroy
  // the I/O objects there. Never call run(), stop() or restart() on it: the
  // runner drives the loop.
  virtual asio::io_context& io_context() = 0;

  // The concrete runner that owns a loop (every runner made by base::Thread
  // or a test environment), or null for runners that only forward tasks.
  virtual IoTaskRunner* AsIoTaskRunner() { return nullptr; }

 protected:
  ~SingleThreadTaskRunner() override = default;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_SINGLE_THREAD_TASK_RUNNER_H_
