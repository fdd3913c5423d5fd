// DatabaseRowReader: the receiving end of a typed read of the database
// service (Database::Read). It sees each result row on "db_thread" while the
// statement steps, keeps what it needs in members of its own (typed values,
// not dictionaries), and is handed back to the caller with the answer on the
// logic thread, where the caller takes its results out.
//
// Owned by the read: "db_thread" uses it only during the read, the logic
// thread only after the answer, so it needs no lock.
#ifndef NEROVA_CORE_STORAGE_DATABASE_DATABASE_ROW_READER_H_
#define NEROVA_CORE_STORAGE_DATABASE_DATABASE_ROW_READER_H_

#include "core/storage/sqlite/sqlite_row.h"

class DatabaseRowReader {
 public:
  virtual ~DatabaseRowReader() = default;
  // "db_thread": one call per result row, in result order. What the row
  // points to is valid only during the call.
  virtual void OnRow(const SqliteRow& row) = 0;
};

#endif  // NEROVA_CORE_STORAGE_DATABASE_DATABASE_ROW_READER_H_
