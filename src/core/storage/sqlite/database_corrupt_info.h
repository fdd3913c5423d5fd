// The corruption record of one database file, shared by the database service
// and the store that opens the file: how often the file was found corrupt in
// a row (across launches) and the limit at which it is moved aside. The
// callbacks run on the database thread; the service posts their work to the
// logic thread.
#ifndef NEROVA_CORE_STORAGE_SQLITE_DATABASE_CORRUPT_INFO_H_
#define NEROVA_CORE_STORAGE_SQLITE_DATABASE_CORRUPT_INFO_H_

#include <cstdint>
#include <functional>
#include <string>

struct DatabaseCorruptInfo {
  bool is_main_database = true;
  uint64_t corrupt_count = 0;
  uint64_t corrupt_limit = 3;
  // After a corrupt open: (SQLite result, its message, file path, new count).
  std::function<void(int, const std::string&, const std::string&, uint64_t)> on_corrupt;
  // After a successful open while the count is not 0: the count goes back
  // to 0 (an open that found none has nothing to reset).
  std::function<void()> on_open_succeeded;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_DATABASE_CORRUPT_INFO_H_
