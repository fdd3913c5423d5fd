/*
 * Pins down the SQL that DatabaseUtil builds from base::Value dictionaries and lists, then runs
 * some of it on a real SqliteStore. There are two families: the CreateAdvance functions return the
 * text and fill a parameter list passed by the caller, while the others return a DatabaseStatement
 * holding both text and values. In either family the values must stand in the order of their
 * placeholders, because AdvanceExecute and AdvanceSelect receive them separately from the text. A
 * builder reports failure by an empty statement.
 */
#include "core/storage/sql/sql_builders.h"

#include <gtest/gtest.h>

#include "core/foundation/util/common_util.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;

// Elements of an initializer list are const, so values are cloned rather than moved. Entry order
// does not matter to the builders' output: {b, a} still gives columns a, b.
Value Dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value d(Value::Type::DICTIONARY);
  for (const auto& [k, v] : entries) d.SetKey(k, v.Clone());
  return d;
}

Value List(std::initializer_list<Value> items) {
  Value l(Value::Type::LIST);
  for (const Value& v : items) l.Append(v.Clone());
  return l;
}

Value S(const char* s) { return Value(s); }
Value I(int32_t i) { return Value(i); }

TEST(SqlBuildersTest, LiteralsOfEveryTag) {
  struct Case {
    Value value;
    std::string literal;
  };
  // A quote inside text is doubled, a blob becomes lowercase hex, and a double is written with six
  // decimals. Lists and dictionaries have no literal and give an empty string.
  Case cases[] = {
      {Value(true), "1"},
      {I(-5), "-5"},
      {Value(uint32_t{4000000000u}), "4000000000"},
      {Value(uint64_t{18446744073709551615ull}), "18446744073709551615"},
      {Value(1.5), "1.500000"},
      {S("it's"), "'it''s'"},
      {Value(Value::BlobStorage{0x01, 0xAB}), "X'01ab'"},
      {Value(Value::Type::LIST), ""},
      {Value(Value::Type::DICTIONARY), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DatabaseUtil::GetSqlFormatString(&c.value), c.literal);
  EXPECT_EQ(DatabaseUtil::GetSqlFormatString(nullptr), "");
  // The backslash is the escape character, so it must be escaped as well: 50%_a\b becomes
  // 50\%\_a\\b.
  EXPECT_EQ(DatabaseUtil::EscapeLikePattern("50%_a\\b"), "50\\%\\_a\\\\b");
}

TEST(SqlBuildersTest, BoundFamilyTextsAndParameters) {
  Value params(Value::Type::LIST);
  Value fields = Dict({{"status", I(2)}});
  Value cond = Dict({{"sid", S("a")}, {"type", I(1)}});
  EXPECT_EQ(DatabaseUtil::CreateAdvanceUpdateSql("message", fields, cond, "", &params),
            "update message set status = ?  where sid ==  ?  and type ==  ? ;");
  // Field values come first and condition values after them, as in the text: 2 for set, then "a"
  // and 1 for where.
  EXPECT_EQ(params, List({I(2), S("a"), I(1)}));

  // Several or-groups with an extra predicate: the predicate covers them all.
  Value p2(Value::Type::LIST);
  // The end of a key selects the operator: seqgreate means seq > and timeless means time <, not a
  // column called timeless. Dictionaries in a list are joined by or, the terms inside one
  // dictionary by and.
  Value groups = List({Dict({{"seqgreate", I(5)}}), Dict({{"timeless", I(9)}})});
  EXPECT_EQ(DatabaseUtil::CreateCondition(groups, "flag == 0", &p2),
            " where ((seq >  ? ) or (time <  ? )) and flag == 0");
  EXPECT_EQ(p2, List({I(5), I(9)}));

  struct Case {
    Value condition;
    std::string extra;
    std::string clause;
  };
  // The longer ending has to win: seqless_and_equal is seq <=, not a "less" on some other column.
  // An empty group adds no where at all, and an extra predicate without a condition still gets
  // one.
  Case cases[] = {
      {Dict({{"seqless_and_equal", I(1)}}), "", " where seq <=  ? "},
      {Dict({{"seqgreate_and_equal", I(1)}}), "", " where seq >=  ? "},
      {Dict({{"typeunequal", I(1)}}), "a = 1", " where type !=  ?  and a = 1"},
      {Dict({{"sidlike", S("x%")}}), "", " where sid like  ? escape '\\' "},
      {List({Dict({})}), "", ""},
      {Value(Value::Type::NONE), "a = 1", " where a = 1"},
  };
  for (Case& c : cases) {
    Value p(Value::Type::LIST);
    EXPECT_EQ(DatabaseUtil::CreateCondition(c.condition, c.extra, &p), c.clause);
  }

  Value rows = List({Dict({{"a", I(1)}, {"b", I(2)}}), Dict({{"b", I(4)}, {"a", I(3)}})});
  Value ip(Value::Type::LIST);
  EXPECT_EQ(DatabaseUtil::CreateAdvanceInsertSql("t", rows, false, &ip),
            "insert or ignore into t (a, b) values (?, ?);");
  // One inner list per row, since the text has a single group of placeholders. The second row was
  // given as b, a but is stored as {3, 4} to match columns a, b.
  EXPECT_EQ(ip, List({List({I(1), I(2)}), List({I(3), I(4)})}));

  // Both rows have two columns, but the names differ, so one column list cannot serve them and
  // nothing is built.
  Value unequal = List({Dict({{"a", I(1)}, {"b", I(2)}}), Dict({{"a", I(1)}, {"c", I(2)}})});
  Value up(Value::Type::LIST);
  EXPECT_EQ(DatabaseUtil::CreateAdvanceInsertSql("t", unequal, true, &up), "");
  Value empty(Value::Type::DICTIONARY);
  EXPECT_EQ(DatabaseUtil::CreateAdvanceInsertSql("t", empty, true, &up), "");
  Value cols = List({S("a"), S("b")});
  Value none(Value::Type::NONE);
  EXPECT_EQ(DatabaseUtil::CreateAdvanceSelectSql("t", none, cols, "", &up), "select a , b from t;");
}

TEST(SqlBuildersTest, FirstFamilyBindsWhatItUsedToWriteAsLiterals) {
  // False gives a plain insert here, whereas in CreateAdvanceInsertSql it gives "insert or
  // ignore".
  DatabaseStatement insert = DatabaseUtil::CreateInsertSql("t", Dict({{"b", I(2)}, {"a", S("it's")}}), false);
  EXPECT_EQ(insert.sql, "insert into t (a, b) values  (?, ?);");
  EXPECT_EQ(insert.values, List({S("it's"), I(2)}));

  DatabaseStatement update =
      DatabaseUtil::CreateUpdateSql("t", Dict({{"b", I(3)}}), Dict({{"a", S("x")}}), "");
  EXPECT_EQ(update.sql, "update t set b = ? where a == ?;");
  EXPECT_EQ(update.values, List({I(3), S("x")}));

  // An empty column list selects *, and with no condition the order by follows the table name
  // without a where.
  DatabaseStatement select = DatabaseUtil::CreateSelectSql("t", Value(Value::Type::NONE), Value(Value::Type::LIST),
                                                           "order by a");
  EXPECT_EQ(select.sql, "select * from t order by a;");
  // A condition with no terms means the whole table, so a caller that builds its condition
  // dynamically must make sure it is not empty.
  EXPECT_EQ(DatabaseUtil::CreateDeleteSql("t", List({Dict({})}), "").sql, "delete from t;");

  // Values that have no literal, and names that are not identifiers, fail.
  EXPECT_TRUE(DatabaseUtil::CreateUpdateSql("t", Dict({{"b", List({})}}), Value(), "").empty());
  EXPECT_TRUE(DatabaseUtil::CreateDeleteSql("t", Dict({{"a", Value(Value::Type::DICTIONARY)}}), "").empty());
  // Table and column names cannot be bound as parameters and go into the text itself, so a name
  // that is not an identifier fails the whole statement.
  EXPECT_TRUE(DatabaseUtil::CreateInsertSql("t; drop table t", Dict({{"a", I(1)}}), false).empty());
  EXPECT_TRUE(DatabaseUtil::CreateInsertSql("t", Dict({{"a) values (1); --", I(1)}}), false).empty());
  EXPECT_TRUE(DatabaseUtil::CreateDeleteSql("t", Dict({{"a = a or 1 =", I(1)}}), "").empty());
  EXPECT_TRUE(DatabaseUtil::CreateUpdateSql("t", Dict({}), Value(), "").empty());
}

// The statements run on a real database: hostile texts stay values.
TEST(SqlBuildersTest, StatementsRunWithTheirValues) {
  nerova::testing::TempDir dir;
  // Declared after the directory, so it is destroyed first and the database is closed before its
  // directory goes.
  SqliteStore store;
  ASSERT_TRUE(store.Open(dir.Child("b.db"), 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(a, b);", false));
  const char* hostile = "x'); drop table t; --";
  DatabaseStatement insert = DatabaseUtil::CreateInsertSql(
      "t", List({Dict({{"a", S(hostile)}, {"b", I(1)}}), Dict({{"a", S("50%_off")}, {"b", I(2)}})}), false);
  ASSERT_TRUE(store.AdvanceExecute(insert.sql, insert.values));

  Value params(Value::Type::LIST);
  // The key is column a plus "like". The pattern 50\%\_% takes the first % and the _ literally and
  // only the last % as a wildcard, so it finds "50%_off".
  Value cond = Dict({{"alike", Value("50\\%\\_%")}});
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql("t", cond, Value(), "", &params);
  Value rows(Value::Type::LIST);
  ASSERT_TRUE(store.AdvanceSelect(sql, params, &rows));
  ASSERT_EQ(rows.GetList().size(), 1u);
  EXPECT_EQ(rows.GetList()[0].FindUint64Key("b"), 2u);

  // An escaped prefix matches itself only, backslash included.
  DatabaseStatement more = DatabaseUtil::CreateInsertSql(
      "t", List({Dict({{"a", S("dir\\x_1")}, {"b", I(3)}}), Dict({{"a", S("dir\\xy1")}, {"b", I(4)}}),
                 Dict({{"a", S("dirx_1")}, {"b", I(5)}})}),
      false);
  ASSERT_TRUE(store.AdvanceExecute(more.sql, more.values));
  std::string prefix = "dir\\x_";
  // Turns dir\x_ into dir\\x\_ in place. With a bare _ the row dir\xy1 would match too, and with a
  // bare backslash the pattern would look for dirx instead.
  CommonUtil::EscapeSqlLike(&prefix);
  Value like_params(Value::Type::LIST);
  // The wildcard is added after escaping; added earlier, it would be escaped as well and match
  // only a literal %.
  Value like_cond = Dict({{"alike", Value(prefix + "%")}});
  std::string like_sql = DatabaseUtil::CreateAdvanceSelectSql("t", like_cond, Value(), "", &like_params);
  Value like_rows(Value::Type::LIST);
  ASSERT_TRUE(store.AdvanceSelect(like_sql, like_params, &like_rows));
  ASSERT_EQ(like_rows.GetList().size(), 1u);
  EXPECT_EQ(like_rows.GetList()[0].FindUint64Key("b"), 3u);

  DatabaseStatement select = DatabaseUtil::CreateSelectSql("t", Dict({{"a", S(hostile)}}), Value(), "");
  Value found(Value::Type::LIST);
  ASSERT_TRUE(store.AdvanceSelect(select.sql, select.values, &found));
  ASSERT_EQ(found.GetList().size(), 1u);
  EXPECT_EQ(*found.GetList()[0].FindStringKey("a"), hostile);
}

// A list or dictionary is no column value: bound, a list would read as a
// batch row and its items would fill the placeholders of other terms, so the
// statement would change rows that its condition does not name.
TEST(SqlBuildersTest, BoundFamilyRefusesListAndDictionaryValues) {
  nerova::testing::TempDir dir;
  SqliteStore store;
  ASSERT_TRUE(store.Open(dir.Child("b.db"), 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(a, b); insert into t values (1, 'x'), (2, 'y');", false));

  // Read as a batch row, {9, "y"} would fill both placeholders of the update below and set a to 9
  // where b is 'y', although the condition names 'x'.
  Value bads[] = {List({I(9), S("y")}), Dict({{"c", I(9)}})};
  for (const Value& bad : bads) {
    Value fields = Dict({{"a", bad.Clone()}});
    Value cond = Dict({{"b", S("x")}});
    Value params(Value::Type::LIST);
    std::string sql = DatabaseUtil::CreateAdvanceUpdateSql("t", fields, cond, "", &params);
    EXPECT_TRUE(sql.empty()) << sql;
    // The result is not checked; the rows read at the end show whether anything changed.
    store.AdvanceExecute(sql, params);

    Value row = Dict({{"a", bad.Clone()}, {"b", S("z")}});
    Value insert_params(Value::Type::LIST);
    // One bad value refuses the whole row, even though b is an ordinary text.
    EXPECT_TRUE(DatabaseUtil::CreateAdvanceInsertSql("t", row, false, &insert_params).empty());
    Value delete_cond = Dict({{"a", bad.Clone()}});
    Value delete_params(Value::Type::LIST);
    EXPECT_TRUE(DatabaseUtil::CreateAdvanceDeleteSql("t", delete_cond, "", &delete_params).empty());
  }
  store.CommitTransaction();
  Value rows(Value::Type::LIST);
  // Sorting by b puts the 'x' row first, so the untouched values of a are 1 and then 2.
  ASSERT_TRUE(store.Select("select a, b from t order by b;", &rows));
  ASSERT_EQ(rows.GetList().size(), 2u);
  EXPECT_EQ(rows.GetList()[0].FindUint64Key("a"), 1u);
  EXPECT_EQ(rows.GetList()[1].FindUint64Key("a"), 2u);
}

}  // namespace
