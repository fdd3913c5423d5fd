// MainQueuePoster: the app's "main queue" on Linux. Every callback and
// listener call of the C++ interface reaches the app through it.
//
// There is no system main dispatch queue on Linux, so the poster keeps one
// serial FIFO queue of its own. Which thread runs the tasks:
//  - Thread mode (the default once Init has run): a dedicated thread named
//    "main_queue", started by Init, runs the tasks one at a time.
//  - Manual mode (SetManualMode(true)): no thread serves the queue; the app or
//    a test drains it with RunOne/RunUntilIdle on a thread of its choosing, so
//    tasks run exactly where and when the caller decides.
// Before Init (and outside manual mode) tasks posted with PostTask wait in the
// queue; PostServedTask starts the serving thread itself.
//
// PostTask never runs the task inside the call, also when called from the
// thread that serves the queue. Tasks posted from one thread run in the order
// in which that thread posted them. Every method may be called from any
// thread.
//
// Ownership: GetInstance hands out the process-wide poster, created on first
// use and never destroyed. Tests may also create their own instances; the
// destructor stops the serving thread and drops the tasks still queued.
#ifndef NEROVA_PLATFORM_SYSTEM_MAIN_QUEUE_POSTER_H_
#define NEROVA_PLATFORM_SYSTEM_MAIN_QUEUE_POSTER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class MainQueuePoster {
 public:
  using Task = std::function<void()>;

  MainQueuePoster();
  virtual ~MainQueuePoster();
  MainQueuePoster(const MainQueuePoster&) = delete;
  MainQueuePoster& operator=(const MainQueuePoster&) = delete;

  // The process-wide poster (thread-safe first-use creation, never freed).
  static MainQueuePoster* GetInstance();

  // Starts the "main_queue" thread unless it runs already or the poster is in
  // manual mode. Calling it again does nothing.
  void Init();

  // True once the queue is served: the thread is running, or manual mode is
  // on (the app then serves the queue itself). The C++ and Objective-C managers
  // call Init when this answers false.
  bool IsInited() const;
  // True while the "main_queue" thread serves the queue (not manual mode).
  bool IsServedByItsThread() const;

  // Queues a copy of |task| and returns at once; the task never runs inside
  // this call. An empty task is accepted and does nothing when its turn comes.
  // Answers how many tasks have been posted to this poster, this one
  // included.
  uint64_t PostTask(Task task);
  // PostTask, and the queue is served from then on: unless the app serves it
  // by hand (manual mode), the first such post starts the serving thread as
  // Init does. The interfaces post their answers this way, so that an answer
  // to a call made before InitSDK reaches the app as every other does.
  uint64_t PostServedTask(Task task);
  // How many tasks have been posted so far. While it still answers what
  // PostTask answered for a task, no task was posted after that one: work
  // added to that task's own state then runs in the order it was posted.
  uint64_t PostedCount() const;

  // true: stops the serving thread (after the task it is running, if any) and
  // leaves the queued tasks for RunOne/RunUntilIdle. false: leaves manual mode
  // and starts the thread again, which then runs what is queued. Called from a
  // task on the serving thread (which cannot stop itself) it does nothing.
  void SetManualMode(bool manual);

  // Manual mode only (they do nothing and answer 0/false otherwise). RunOne
  // runs the oldest queued task on the calling thread; false when the queue
  // was empty. RunUntilIdle runs tasks until the queue is empty, including
  // tasks posted by the tasks it runs, and answers how many ran.
  bool RunOne();
  std::size_t RunUntilIdle();

  // Manual mode only: waits until a task is queued or |deadline| passes and
  // answers whether one is waiting (false at once outside manual mode). Lets
  // a test that serves the queue wait for work without sleeping.
  bool WaitForTask(std::chrono::steady_clock::time_point deadline);

  // True on the thread currently running a task of this queue (the serving
  // thread, or the thread inside RunOne/RunUntilIdle).
  bool RunsTasksOnCurrentThread() const;

  // Number of tasks waiting.
  std::size_t PendingTaskCount() const;

 private:
  void ServeLoop();
  // False when called on the serving thread itself (nothing is done then).
  bool StopThread();
  // True on the serving thread, while it serves.
  bool OnServingThread() const;
  // Runs |task| and destroys it while the running-thread mark is set.
  void RunTask(Task task);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;         // guarded by mutex_
  std::atomic<uint64_t> posted_{0};  // written under mutex_, read anywhere
  bool manual_ = false;            // guarded by mutex_
  bool stop_ = false;              // guarded by mutex_
  bool thread_started_ = false;    // guarded by mutex_
  std::thread thread_;             // started/joined under control_mutex_
  std::atomic<std::thread::id> serving_thread_{};  // set by the serving thread
  std::mutex control_mutex_;       // serialises Init/SetManualMode/destruction
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_MAIN_QUEUE_POSTER_H_
