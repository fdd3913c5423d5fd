// The one-shot timer that commits a store's write transaction. The database
// service gives each store a timer of the database thread; tests give a timer
// they fire by hand. Used only on the store's thread.
#ifndef NEROVA_CORE_STORAGE_SQLITE_COMMIT_TIMER_H_
#define NEROVA_CORE_STORAGE_SQLITE_COMMIT_TIMER_H_

#include <cstdint>
#include <functional>

class CommitTimer {
 public:
  virtual ~CommitTimer() = default;
  // Runs |task| once after |delay_ms| unless stopped or started again first.
  virtual void Start(int64_t delay_ms, std::function<void()> task) = 0;
  virtual void Stop() = 0;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_COMMIT_TIMER_H_
