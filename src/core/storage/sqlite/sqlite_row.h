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

  // One column of the current row for a reader that found its columns once
  // per statement (each position -1 or below ColumnCount(), which this does
  // not check again): the column is fetched from the statement once, then
  // its type and value are read from it directly, without the statement's
  // checks on every call. Position -1 is a NULL column. Valid as the row is.
  class Column {
   public:
    explicit Column(sqlite3_value* value) : value_(value), type_(value ? sqlite3_value_type(value) : SQLITE_NULL) {}
    int type() const { return type_; }
    // REQUIRES: type() is that of the read (a text or blob read this way is
    // what Text and Blob would give).
    uint64_t Integer() const { return static_cast<uint64_t>(sqlite3_value_int64(value_)); }
    std::string_view Text() const;
    std::span<const uint8_t> Blob() const;

   private:
    sqlite3_value* const value_;
    const int type_;
  };
  // The statement runs on one connection of one thread (opened without
  // SQLite's own locking), so the column's value needs no lock of SQLite's.
  Column ColumnAt(int index) const { return Column(index < 0 ? nullptr : sqlite3_column_value(stmt_, index)); }

 private:
  bool Holds(int index, int type) const;

  sqlite3_stmt* const stmt_;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_SQLITE_ROW_H_
