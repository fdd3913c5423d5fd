// DatabaseWriteBatch: writes gathered while their task waits for
// "db_thread" (Database::ExecuteBatch). The logic thread may add statements
// until the task starts and takes them; from then on Add refuses, and the
// caller starts a new batch. A burst of small writes made while the database
// thread is busy so becomes one task instead of one task (and one answer)
// per write, and an idle database thread still starts on the first write at
// once.
//
// The statements run at the task's place in the queue: a statement added
// later runs before tasks posted after the batch. A caller batches only
// writes that no such task may be ordered against (it closes its batch, by
// dropping it, before anything else it posts).
//
// Shared by the caller (logic thread) and the task ("db_thread"); the lock
// guards the statements.
#ifndef NEROVA_CORE_STORAGE_DATABASE_DATABASE_WRITE_BATCH_H_
#define NEROVA_CORE_STORAGE_DATABASE_DATABASE_WRITE_BATCH_H_

#include <cstddef>
#include <mutex>
#include <vector>

#include "core/storage/sql/database_statement.h"

class DatabaseWriteBatch {
 public:
  // At most |limit| statements: a task stays short however long the burst.
  explicit DatabaseWriteBatch(size_t limit) : limit_(limit) {}
  DatabaseWriteBatch(const DatabaseWriteBatch&) = delete;
  DatabaseWriteBatch& operator=(const DatabaseWriteBatch&) = delete;

  // Logic thread: takes |statement| (moved from) unless the batch has been
  // taken or is full; false leaves |statement| as it was.
  bool Add(DatabaseStatement* statement);
  // "db_thread": the statements added so far, in order; Add refuses from
  // now on.
  std::vector<DatabaseStatement> Take();

 private:
  const size_t limit_;
  std::mutex lock_;
  std::vector<DatabaseStatement> statements_;
  bool taken_ = false;
};

#endif  // NEROVA_CORE_STORAGE_DATABASE_DATABASE_WRITE_BATCH_H_
