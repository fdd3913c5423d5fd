// DatabaseStatement: one SQL statement with "?" placeholders and the values
// bound to them, as the statement builders produce it and the database
// service runs it. |values| is a LIST: either the values of one run in
// placeholder order, or a list of such lists, one per row of a batch (the
// statement then runs once per row). A constant statement converts from its
// text alone. Plain value type; moved between threads with its task.
#ifndef NEROVA_CORE_STORAGE_SQL_DATABASE_STATEMENT_H_
#define NEROVA_CORE_STORAGE_SQL_DATABASE_STATEMENT_H_

#include <string>
#include <utility>

#include "core/foundation/value/value.h"

struct DatabaseStatement {
  DatabaseStatement() : values(base::Value::Type::LIST) {}
  // A statement without values (schema, pragma, a constant query).
  DatabaseStatement(std::string text) : sql(std::move(text)), values(base::Value::Type::LIST) {}  // NOLINT
  DatabaseStatement(const char* text) : sql(text), values(base::Value::Type::LIST) {}  // NOLINT
  DatabaseStatement(std::string text, base::Value bound) : sql(std::move(text)), values(std::move(bound)) {}

  DatabaseStatement(DatabaseStatement&&) = default;
  DatabaseStatement& operator=(DatabaseStatement&&) = default;
  // Copies clone the values, so a list of statements can be written inline.
  DatabaseStatement(const DatabaseStatement& other) : sql(other.sql), values(other.values.Clone()) {}
  DatabaseStatement& operator=(const DatabaseStatement& other) {
    sql = other.sql;
    values = other.values.Clone();
    return *this;
  }
  DatabaseStatement Clone() const { return DatabaseStatement(sql, values.Clone()); }

  // An empty text is a builder's failure.
  bool empty() const { return sql.empty(); }

  std::string sql;
  base::Value values;
};

#endif  // NEROVA_CORE_STORAGE_SQL_DATABASE_STATEMENT_H_
