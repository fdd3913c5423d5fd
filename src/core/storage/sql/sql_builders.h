// The SQL statement builders: the storages of every module describe a row as
// a base::Value dictionary (column name -> value) and a condition as a
// dictionary (terms joined by " and ") or a list of dictionaries (groups
// joined by " or "), and these functions turn them into statements.
//
// Every value is bound: no builder writes a value into SQL text. The first
// family returns a DatabaseStatement (text with "?" and its values); the
// "Advance" family returns the text and appends the values, in placeholder
// order, to a caller's LIST. Table and column names must be plain
// identifiers (letters, digits, "_"), as the schema's constants are; any
// other name fails the builder. A condition key is a column name, optionally
// followed by an operator word: "greate" >, "greate_and_equal" >=, "less" <,
// "less_and_equal" <=, "unequal" !=, "like" (with escape '\'), none ==.
// A "like" value is a pattern: escape the caller's literal text with
// DatabaseUtil::EscapeLikePattern. Values are scalars (the bound family also
// takes NONE, bound as NULL); a list or dictionary value fails the builder.
//
// Stateless; usable on any thread. A failure logs one error line and yields
// an empty text (values already appended to a parameter list stay there).
#ifndef NEROVA_CORE_STORAGE_SQL_SQL_BUILDERS_H_
#define NEROVA_CORE_STORAGE_SQL_SQL_BUILDERS_H_

#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/storage/sql/database_statement.h"

namespace DatabaseUtil {

// The SQL literal of a scalar value (numbers in decimal, "%f" for floating
// point, 'text' with quotes doubled, X'hex' for bytes); empty for other tags
// ("Unknown value type: %d") or a null value ("value is nullptr"). For logs
// and tests: statements bind their values instead.
std::string GetSqlFormatString(const base::Value* value);

// Prefixes "\", "%" and "_" with "\" so that |text| matches itself in a
// pattern used with escape '\'.
std::string EscapeLikePattern(const std::string& text);

// " where ..." with "?" terms; the values are cloned into |params| in
// placeholder order. A non-empty |extra| follows after " " (the caller's own
// keywords, such as an order or limit clause).
std::string CreateSqlCondition(const base::Value& condition, const std::string& extra, base::Value* params);

// insert into (or "insert or replace into" with |replace|) |table|. |data| is
// a dictionary (one row) or a list of dictionaries with the same columns in
// the same order (a batch: one row list each).
DatabaseStatement CreateInsertSql(const std::string& table, const base::Value& data, bool replace);
DatabaseStatement CreateUpdateSql(const std::string& table, const base::Value& fields, const base::Value& condition,
                                  const std::string& extra);
// |set_clause| is the caller's constant assignment text.
DatabaseStatement CreateUpdateSqlWithSetClause(const std::string& table, const std::string& set_clause,
                                               const base::Value& condition, const std::string& extra);
DatabaseStatement CreateDeleteSql(const std::string& table, const base::Value& condition, const std::string& extra);
// |columns| is a LIST of column names (empty or NONE for "*").
DatabaseStatement CreateSelectSql(const std::string& table, const base::Value& condition, const base::Value& columns,
                                  const std::string& extra);

// The bound family: values are moved out of the inputs into |params|.
// " where ..." with " ? " terms; a non-empty |extra| is a further predicate:
// " and " + extra after the terms (the or-groups in parentheses first), or
// " where " + extra alone.
std::string CreateCondition(base::Value& condition, const std::string& extra, base::Value* params);
// "insert or replace into" / "insert or ignore into"; one row list per row
// appended to |params|.
std::string CreateAdvanceInsertSql(const std::string& table, base::Value& data, bool replace, base::Value* params);
std::string CreateAdvanceUpdateSql(const std::string& table, base::Value& fields, base::Value& condition,
                                   const std::string& extra, base::Value* params);
std::string CreateAdvanceDeleteSql(const std::string& table, base::Value& condition, const std::string& extra,
                                   base::Value* params);
std::string CreateAdvanceSelectSql(const std::string& table, base::Value& condition, const base::Value& columns,
                                   const std::string& extra, base::Value* params);

// True for a plain identifier (letters, digits, "_"; not empty).
bool IsSqlIdentifier(const std::string& name);

}  // namespace DatabaseUtil

#endif  // NEROVA_CORE_STORAGE_SQL_SQL_BUILDERS_H_
