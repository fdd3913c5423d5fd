/*
 * Gives typed access to the current result row of a SQLite statement, and to single values through
 * Column. Row getters check the stored type first and return nullopt on a mismatch; Column getters
 * let SQLite convert. Text and blobs are views into SQLite's memory, so copy them before the
 * statement is stepped, reset or finalized.
 */
#include "core/storage/sqlite/sqlite_row.h"

std::string_view SqliteRow::ColumnName(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? std::string_view(name) : std::string_view();
}

// Exact, case-sensitive match; the leftmost wins among duplicates. The -1 for no match can go
// straight to the getters, which answer nullopt.
int SqliteRow::ColumnIndex(std::string_view name) const {
  const int count = ColumnCount();
  for (int i = 0; i < count; ++i) {
    if (ColumnName(i) == name) return i;
  }
  return -1;
}

// The range test comes first, so SQLite is never asked about a column outside the row.
bool SqliteRow::Holds(int index, int type) const {
  return index >= 0 && index < ColumnCount() && sqlite3_column_type(stmt_, index) == type;
}

std::optional<uint64_t> SqliteRow::Integer(int index) const {
  if (!Holds(index, SQLITE_INTEGER)) return std::nullopt;
  // Negative values wrap: -1 becomes 18446744073709551615, and a cast back to int64_t restores it.
  return static_cast<uint64_t>(sqlite3_column_int64(stmt_, index));
}

std::optional<std::string_view> SqliteRow::Text(int index) const {
  if (!Holds(index, SQLITE_TEXT)) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // By byte length: a text may hold NUL bytes.
  const int size = sqlite3_column_bytes(stmt_, index);
  // An empty text gives an engaged optional with an empty view, unlike NULL, which gives nullopt.
  if (text == nullptr || size <= 0) return std::string_view();
  return std::string_view(text, static_cast<size_t>(size));
}

std::optional<std::span<const uint8_t>> SqliteRow::Blob(int index) const {
  if (!Holds(index, SQLITE_BLOB)) return std::nullopt;
  const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  if (blob == nullptr || size <= 0) return std::span<const uint8_t>();
  return std::span<const uint8_t>(blob, static_cast<size_t>(size));
}

std::string_view SqliteRow::Column::Text() const {
  // Fetched before the length, since the conversion decides the byte count: integer 42 becomes
  // "42", size 2.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value_));
  const int size = sqlite3_value_bytes(value_);
  if (text == nullptr || size <= 0) return std::string_view();
  return std::string_view(text, static_cast<size_t>(size));
}

std::span<const uint8_t> SqliteRow::Column::Blob() const {
  const auto* blob = static_cast<const uint8_t*>(sqlite3_value_blob(value_));
  const int size = sqlite3_value_bytes(value_);
  if (blob == nullptr || size <= 0) return std::span<const uint8_t>();
  return std::span<const uint8_t>(blob, static_cast<size_t>(size));
}
