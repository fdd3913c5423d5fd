/*
 * Turns dictionaries of columns and values into SQL text with "?" marks, plus the list of values
 * behind those marks. A builder that takes a table checks its name, renders the columns or
 * assignments, then the where clause, and joins the pieces. Both families run through the same
 * helpers, steered by |literal|: the first works on clones of its inputs, the bound one moves the
 * values out. Values are matched to marks by position alone, so the pieces must be built in the
 * order in which they stand in the text. Table names and dictionary keys cannot be bound, which is
 * why they pass IsSqlIdentifier first.
 */
#include "core/storage/sql/sql_builders.h"

#include <cinttypes>
#include <cstdio>

#include "core/foundation/util/common_util.h"
#include "core/storage/sqlite/storage_log.h"

namespace DatabaseUtil {
namespace {

using base::Value;

// |word| is the suffix of a condition key; |op| is the SQL text placed between column and
// placeholder, and it brings its own spaces.
struct OperatorWord {
  const char* word;
  const char* op;
};

// Tested in this order; the first word whose first occurrence ends the key
// wins.
constexpr OperatorWord kOperatorWords[] = {
    {"greate", " > "},       {"greate_and_equal", " >= "}, {"less", " < "},
    {"less_and_equal", " <= "}, {"unequal", " != "},       {"like", " like "},
};

// Splits a condition key into its column and operator text. False (logged)
// when the column is not a plain identifier.
bool SplitConditionKey(const std::string& key, std::string* column, std::string* op, bool* is_like) {
  *column = key;
  *op = " == ";
  *is_like = false;
  // The word follows the column without a separator. For "seqgreate_and_equal", "greate" is found
  // at 3 but ends at 9 of 19, so the loop goes on; "greate_and_equal" ends at 3 + 16 = 19 and
  // leaves column "seq" with " >= ".
  for (const OperatorWord& w : kOperatorWords) {
    const std::string word = w.word;
    size_t pos = key.find(word);
    if (pos != std::string::npos && pos + word.size() == key.size()) {
      *column = key.substr(0, pos);
      *op = w.op;
      *is_like = word == "like";
      break;
    }
  }
  // Checked after the split, so a key that is only an operator word, such as "like", leaves an
  // empty column and fails here.
  if (!IsSqlIdentifier(*column)) {
    STORAGE_LOG(kLogError, "invalid column name|key:%s", key.c_str());
    return false;
  }
  return true;
}

// Relies on the declared order of Value::Type: whatever lies between BOOLEAN and BINARY counts as
// a scalar, so a type added in that range is accepted by all builders.
bool IsScalar(const Value& v) {
  return v.type() >= Value::Type::BOOLEAN && v.type() <= Value::Type::BINARY;
}

// A value the family can carry: a scalar for the first family; for the bound
// one also NONE (bound as NULL), but never a list, which the store would run
// as a batch row with its items in the placeholders of other terms, nor a
// dictionary, which would be stored as NULL.
bool IsColumnValue(const Value& v, bool literal) {
  return IsScalar(v) || (!literal && v.is_none());
}

// The name becomes part of the statement text, so each builder that takes a table calls this
// before it touches its other inputs.
bool CheckTable(const std::string& table) {
  if (IsSqlIdentifier(table)) return true;
  STORAGE_LOG(kLogError, "invalid table name|table:%s", table.c_str());
  return false;
}

// The groups of a condition, each its terms joined by " and ". |literal|
// selects the first family's placeholders and checks; otherwise values are
// moved out of |condition|.
bool BuildGroups(Value& condition, bool literal, Value* params, std::vector<std::string>* groups) {
  // Renders one dictionary as one group. An empty dictionary adds no group, so within a list it is
  // passed over and does not widen the condition to all rows.
  auto build_one = [&](Value& dict, const char* bad_value_error) -> bool {
    std::string group;
    for (const auto& [key, value] : dict.GetDict()) {
      std::string column, op;
      bool is_like = false;
      if (!SplitConditionKey(key, &column, &op, &is_like)) return false;
      if (!IsColumnValue(*value, literal)) {
        STORAGE_LOG(kLogError, "Unknown value type: %d", static_cast<int>(value->type()));
        STORAGE_LOG(kLogError, "%s", bad_value_error);
        return false;
      }
      if (!group.empty()) group += " and ";
      group += column + op + (literal ? "?" : " ? ");
      // SQLite has no default escape character for "like", so the clause names the one that
      // EscapeLikePattern writes. The bound placeholder already ends in a space, hence the two
      // spellings.
      if (is_like) group += literal ? " escape '\\'" : "escape '\\' ";
      // Must stay in the same pass as the "?" above: the n-th value belongs to the n-th mark. In
      // the bound family the caller's dictionary has given up its values afterwards, even when a
      // later term fails.
      params->Append(literal ? value->Clone() : std::move(*value));
    }
    if (!group.empty()) groups->push_back(std::move(group));
    return true;
  };
  if (condition.is_dict()) return build_one(condition, "condition: GetSqlFormatString failed!");
  if (condition.is_list()) {
    for (Value& item : condition.GetList()) {
      if (!item.is_dict()) {
        STORAGE_LOG(kLogError, "condition: value is not dict value");
        return false;
      }
      if (!build_one(item, "condition:  GetSqlFormatString failed!")) return false;
    }
  }
  // A condition of another type, such as NONE, succeeds without groups, as an empty list or
  // dictionary does. With no |extra| the statement then covers the whole table.
  return true;
}

// A single group needs no parentheses; several become "(a == ?) or (b == ?)". No groups give an
// empty text, which both clause functions rule out before they call this.
std::string JoinGroups(const std::vector<std::string>& groups) {
  if (groups.size() == 1) return groups[0];
  std::string out;
  for (const std::string& g : groups) {
    if (!out.empty()) out += " or ";
    out += "(" + g + ")";
  }
  return out;
}

bool ColumnList(const Value& columns, std::string* out) {
  out->clear();
  // Anything but a list leaves |out| empty, which the select builders render as "*".
  if (!columns.is_list()) return true;
  for (const Value& c : columns.GetList()) {
    if (!c.is_string() || !IsSqlIdentifier(c.GetString())) {
      STORAGE_LOG(kLogError, "invalid column name in select list");
      return false;
    }
    if (!out->empty()) *out += " , ";
    *out += c.GetString();
  }
  return true;
}

// Columns and one row of values of a dictionary row, in key order.
bool RowOf(Value& row, bool literal, std::vector<std::string>* columns, Value* values, const char* bad_value_error) {
  for (auto& [key, value] : row.GetDict()) {
    // Row keys are whole column names; operator words have no meaning here and would be taken as
    // part of the name.
    if (!IsSqlIdentifier(key)) {
      STORAGE_LOG(kLogError, "invalid column name|key:%s", key.c_str());
      return false;
    }
    if (!IsColumnValue(*value, literal)) {
      STORAGE_LOG(kLogError, "Unknown value type: %d", static_cast<int>(value->type()));
      STORAGE_LOG(kLogError, "%s", bad_value_error);
      return false;
    }
    // Name and value are appended together, so entry i of |columns| always describes entry i of
    // |values|.
    columns->push_back(key);
    values->Append(literal ? value->Clone() : std::move(*value));
  }
  return true;
}

// Rows of an insert: one row list per dictionary, all with the columns of the
// first in the same order.
bool InsertRows(Value& data, bool literal, std::vector<std::string>* columns, Value* rows) {
  const char* not_dict = literal ? "insert sql: value is not dict value" : "value is not dict value";
  const char* bad_value = "insert sql: GetSqlFormatString failed!";
  auto add = [&](Value& dict) -> bool {
    std::vector<std::string> cols;
    Value row(Value::Type::LIST);
    if (!RowOf(dict, literal, &cols, &row, bad_value)) return false;
    // Both lists are tested because a first row may be an empty dictionary: it leaves |columns|
    // empty but counts as a row. For [{}, {a: 1}] the second row is therefore compared with the
    // empty column list and refused, not taken as the model.
    if (columns->empty() && rows->GetList().empty()) {
      *columns = std::move(cols);
    } else if (cols != *columns) {
      // One statement text serves all rows, so each must fill the same placeholders: {a, b}
      // followed by {a} fails.
      STORAGE_LOG(kLogError, "insert field is not equal");
      return false;
    }
    rows->Append(std::move(row));
    return true;
  };
  if (data.is_dict()) return add(data);
  if (data.is_list()) {
    for (Value& item : data.GetList()) {
      if (!item.is_dict()) {
        STORAGE_LOG(kLogError, "%s", not_dict);
        return false;
      }
      if (!add(item)) return false;
    }
    // An empty list also ends here, with no rows and no columns; the callers turn that into a
    // failure by testing |columns|.
    return true;
  }
  STORAGE_LOG(kLogError, "value is not list or dict value");
  return false;
}

// Three columns give "?, ?, ?". Zero would still give one "?", so callers refuse an empty column
// list first. Writing the bound as i + 1 < n keeps n = 0 from wrapping around.
std::string Placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i + 1 < n; ++i) out += "?, ";
  return out + "?";
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// The assignments "column = ?" of an update; values appended to |params|.
bool Assignments(Value& fields, bool literal, Value* params, std::string* out) {
  if (!fields.is_dict()) {
    STORAGE_LOG(kLogError, "update sql: value is not dict value");
    return false;
  }
  std::vector<std::string> columns;
  Value values(Value::Type::LIST);
  if (!RowOf(fields, literal, &columns, &values, "update sql: GetSqlFormatString failed!")) return false;
  // An update needs at least one assignment after "set" to be valid SQL.
  if (columns.empty()) {
    STORAGE_LOG(kLogError, "update fields is empty");
    return false;
  }
  out->clear();
  for (const std::string& c : columns) {
    if (!out->empty()) *out += ", ";
    *out += c + (literal ? " = ?" : " = ? ");
  }
  // The values wait in a local list until all checks have passed, so a failure in this function
  // leaves |params| as it was.
  for (Value& v : values.GetList()) params->Append(std::move(v));
  return true;
}

// The first family's clause: " where " groups, then " " + extra.
bool LiteralClause(const Value& condition, const std::string& extra, Value* params, std::string* clause) {
  std::vector<std::string> groups;
  // The first family never changes its input: work on a copy.
  Value copy = condition.Clone();
  if (!BuildGroups(copy, true, params, &groups)) return false;
  *clause = groups.empty() ? std::string() : " where " + JoinGroups(groups);
  // Added with or without groups: {uid: "a"} and "limit 1" give " where uid == ? limit 1", while
  // an empty condition gives just " limit 1".
  if (!extra.empty()) *clause += " " + extra;
  return true;
}

// The bound family's clause; |extra| is a further predicate.
bool BoundClause(Value& condition, const std::string& extra, Value* params, std::string* clause) {
  std::vector<std::string> groups;
  if (!BuildGroups(condition, false, params, &groups)) return false;
  // |extra| is inserted as it stands, so one that contains "or" must bring its own parentheses.
  // With groups a and b and extra c the result is " where ((a) or (b)) and c".
  if (groups.empty()) {
    *clause = extra.empty() ? std::string() : " where " + extra;
  } else if (extra.empty()) {
    *clause = " where " + JoinGroups(groups);
  } else if (groups.size() > 1) {
    // The extra predicate applies to every or-group, so the groups go in
    // parentheses of their own ("a or b and c" would bind c to b alone).
    *clause = " where (" + JoinGroups(groups) + ") and " + extra;
  } else {
    *clause = " where " + groups[0] + " and " + extra;
  }
  return true;
}

}  // namespace

// Compares ASCII ranges directly, so the locale plays no part. Spaces, quotes, dots and non-ASCII
// bytes are refused; a leading digit or an SQL keyword passes, since only the characters are
// looked at.
bool IsSqlIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

std::string GetSqlFormatString(const Value* value) {
  if (!value) {
    STORAGE_LOG(kLogError, "value is nullptr");
    return std::string();
  }
  char buf[64];
  switch (value->type()) {
    case Value::Type::BOOLEAN:
      return value->GetBool() ? "1" : "0";
    case Value::Type::INT32:
    case Value::Type::INT64:
      return std::to_string(value->GetInt64());
    case Value::Type::UINT32:
      return std::to_string(value->GetUint32());
    case Value::Type::UINT64:
      return std::to_string(value->GetUint64());
    case Value::Type::FLOAT:
      std::snprintf(buf, sizeof(buf), "%f", static_cast<double>(value->GetFloat()));
      return buf;
    case Value::Type::DOUBLE:
      std::snprintf(buf, sizeof(buf), "%f", value->GetDouble());
      return buf;
    case Value::Type::STRING: {
      std::string text = value->GetString();
      // Doubling is how SQL writes a quote inside a text literal: it's becomes 'it''s'.
      CommonUtil::ReplaceAll(&text, "'", "''");
      return "'" + text + "'";
    }
    case Value::Type::BINARY: {
      const auto& b = value->GetBlob();
      return "X'" + CommonUtil::HexEncode(b.data(), b.size()) + "'";
    }
    default:
      STORAGE_LOG(kLogError, "Unknown value type: %d", static_cast<int>(value->type()));
      return std::string();
  }
}

std::string EscapeLikePattern(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The backslash is escaped as well because it is the escape character itself. "50%_a" becomes
    // "50\%\_a"; wildcards that are meant as such must be added by the caller after this call.
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// An empty result stands for a failure as well as for an empty condition without |extra|; only the
// failure writes to the log.
std::string CreateSqlCondition(const Value& condition, const std::string& extra, Value* params) {
  std::string clause;
  return LiteralClause(condition, extra, params, &clause) ? clause : std::string();
}

DatabaseStatement CreateInsertSql(const std::string& table, const Value& data, bool replace) {
  if (!CheckTable(table)) return DatabaseStatement();
  std::vector<std::string> columns;
  Value rows(Value::Type::LIST);
  Value copy = data.Clone();
  if (!InsertRows(copy, true, &columns, &rows)) return DatabaseStatement();
  // Catches {}, [] and [{}]. Past this point |rows| holds at least one row, which the dictionary
  // case below relies on when it takes element 0.
  if (columns.empty()) {
    STORAGE_LOG(kLogError, "insert fields is empty");
    return DatabaseStatement();
  }
  std::string sql = std::string(replace ? "insert or replace into " : "insert into ") + table + " (" +
                    Join(columns, ", ") + ") values " + " (" + Placeholders(columns.size()) + ");";
  // One dictionary runs once with its values; a list runs once per row.
  if (data.is_dict()) return DatabaseStatement(std::move(sql), std::move(rows.GetList()[0]));
  return DatabaseStatement(std::move(sql), std::move(rows));
}

DatabaseStatement CreateUpdateSql(const std::string& table, const Value& fields, const Value& condition,
                                  const std::string& extra) {
  if (!CheckTable(table)) return DatabaseStatement();
  Value params(Value::Type::LIST);
  Value copy = fields.Clone();
  std::string set, clause;
  // The assignments come before the clause, as in the text: setting a = 5 where id is 7 gives
  // "update t set a = ? where id == ?;" with the values [5, 7].
  if (!Assignments(copy, true, &params, &set)) return DatabaseStatement();
  if (!LiteralClause(condition, extra, &params, &clause)) return DatabaseStatement();
  return DatabaseStatement("update " + table + " set " + set + clause + ";", std::move(params));
}

// |set_clause| goes into the text unchecked and must hold no "?": |params| carries the condition's
// values only, so a mark there would take the first of them.
DatabaseStatement CreateUpdateSqlWithSetClause(const std::string& table, const std::string& set_clause,
                                               const Value& condition, const std::string& extra) {
  if (!CheckTable(table)) return DatabaseStatement();
  if (set_clause.empty()) {
    STORAGE_LOG(kLogError, "update sql: value is not dict value");
    return DatabaseStatement();
  }
  Value params(Value::Type::LIST);
  std::string clause;
  if (!LiteralClause(condition, extra, &params, &clause)) return DatabaseStatement();
  return DatabaseStatement("update " + table + " set " + set_clause + clause + ";", std::move(params));
}

// A condition without terms and an empty |extra| give "delete from t;", which clears the table. A
// malformed condition yields an empty statement instead, never a wider delete.
DatabaseStatement CreateDeleteSql(const std::string& table, const Value& condition, const std::string& extra) {
  if (!CheckTable(table)) return DatabaseStatement();
  Value params(Value::Type::LIST);
  std::string clause;
  if (!LiteralClause(condition, extra, &params, &clause)) return DatabaseStatement();
  return DatabaseStatement("delete from " + table + clause + ";", std::move(params));
}

DatabaseStatement CreateSelectSql(const std::string& table, const Value& condition, const Value& columns,
                                  const std::string& extra) {
  if (!CheckTable(table)) return DatabaseStatement();
  std::string list, clause;
  if (!ColumnList(columns, &list)) return DatabaseStatement();
  Value params(Value::Type::LIST);
  if (!LiteralClause(condition, extra, &params, &clause)) return DatabaseStatement();
  // Columns a and b give "select a , b from t".
  std::string head = list.empty() ? "select * from " + table : "select " + list + " from " + table;
  return DatabaseStatement(head + clause + ";", std::move(params));
}

std::string CreateCondition(Value& condition, const std::string& extra, Value* params) {
  std::string clause;
  return BoundClause(condition, extra, params, &clause) ? clause : std::string();
}

// Without |replace| a row that breaks a uniqueness constraint is skipped silently, whereas the
// plain insert of CreateInsertSql reports an error. A single dictionary also arrives in |params|
// as a nested row list, not as bare values.
std::string CreateAdvanceInsertSql(const std::string& table, Value& data, bool replace, Value* params) {
  if (!CheckTable(table)) return std::string();
  std::vector<std::string> columns;
  Value rows(Value::Type::LIST);
  bool ok = InsertRows(data, false, &columns, &rows);
  // Runs before |ok| is tested, so rows finished ahead of a failing one still reach |params|.
  // Callers must go by the returned text.
  for (Value& row : rows.GetList()) params->Append(std::move(row));
  if (!ok) return std::string();
  if (columns.empty()) {
    STORAGE_LOG(kLogError, "insert fields is empty");
    return std::string();
  }
  return std::string(replace ? "insert or replace into " : "insert or ignore into ") + table + " (" +
         Join(columns, ", ") + ") values (" + Placeholders(columns.size()) + ");";
}

std::string CreateAdvanceUpdateSql(const std::string& table, Value& fields, Value& condition,
                                   const std::string& extra, Value* params) {
  if (!CheckTable(table)) return std::string();
  std::string set, clause;
  if (!Assignments(fields, false, params, &set)) return std::string();
  // When this fails, the values of |fields| have already moved into |params|, so another attempt
  // needs fresh inputs and a fresh list.
  if (!BoundClause(condition, extra, params, &clause)) return std::string();
  return "update " + table + " set " + set + clause + ";";
}

std::string CreateAdvanceDeleteSql(const std::string& table, Value& condition, const std::string& extra,
                                   Value* params) {
  if (!CheckTable(table)) return std::string();
  std::string clause;
  if (!BoundClause(condition, extra, params, &clause)) return std::string();
  return "delete from " + table + clause + ";";
}

std::string CreateAdvanceSelectSql(const std::string& table, Value& condition, const Value& columns,
                                   const std::string& extra, Value* params) {
  if (!CheckTable(table)) return std::string();
  std::string list, clause;
  // The column list is checked before the clause is built, so a bad column name leaves |condition|
  // and |params| untouched.
  if (!ColumnList(columns, &list)) return std::string();
  if (!BoundClause(condition, extra, params, &clause)) return std::string();
  std::string head = list.empty() ? "select * from " + table : "select " + list + " from " + table;
  return head + clause + ";";
}

}  // namespace DatabaseUtil
