// SqliteRow: the current result row of a statement that is being stepped,
// read column by column in the types SQLite holds, without copying. A row
// reader of the database service is handed one per row; what it keeps past
// that call it must copy (texts and blobs point into SQLite's memory, valid
// only until the statement steps again).
//
// Database thread only, for the length of one row call; the store that
// steps the statement owns it.
#ifndef NEROVA_CORE_STORAGE_SQLITE_SQLITE_ROW_H_
#define NEROVA_CORE_STORAGE_SQLITE_SQLITE_ROW_H_

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class SqliteRow {
 public:
  explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
  SqliteRow(const SqliteRow&) = delete;
  SqliteRow& operator=(const SqliteRow&) = delete;

  int ColumnCount() const { return sqlite3_column_count(stmt_); }
  // The result name of column |index|; empty when SQLite has none.
  std::string_view ColumnName(int index) const;
  // The position of the column named |name|, or -1 when the result has
  // none (the first one when two share the name).
  int ColumnIndex(std::string_view name) const;

  // The value of column |index| when it holds that type, else nothing (a
  // NULL, or a position of -1, is nothing for all three). Integers come as
  // the 64 bits SQLite stores, unsigned.
  std::optional<uint64_t> Integer(int index) const;
  std::optional<std::string_view> Text(int index) const;
  // An empty blob is an empty span, not nothing.
  std::optional<std::span<const uint8_t>> Blob(int index) const;

  // For a reader that found its columns once per statement (each position
  // -1 or below ColumnCount(), which these do not check again): the type of
  // column |index| (SQLITE_NULL for -1), and its value once that type is
  // seen. A text or blob read this way is what Text and Blob would give.
  int TypeAt(int index) const { return index < 0 ? SQLITE_NULL : sqlite3_column_type(stmt_, index); }
  uint64_t IntegerAt(int index) const { return static_cast<uint64_t>(sqlite3_column_int64(stmt_, index)); }
  std::string_view TextAt(int index) const;
  std::span<const uint8_t> BlobAt(int index) const;

 private:
  bool Holds(int index, int type) const;

  sqlite3_stmt* const stmt_;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_SQLITE_ROW_H_
