// SqliteStore::Read and the statements it keeps prepared: rows in the types
// SQLite holds, kept statements left ready (reset, unbound) between uses,
// the bound on how many are kept, and a kept statement after the schema
// changed under it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/storage/sqlite/sqlite_row.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;

Value Values(std::initializer_list<Value> items) {
  Value list(Value::Type::LIST);
  for (const Value& item : items) list.Append(item.Clone());
  return list;
}

class SqliteStoreReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.Open(dir_.Child("r.db"), 1, "u", nullptr, false));
    ASSERT_TRUE(store_.Execute("create table t(k integer primary key, i, s, b, f);", false));
    Value rows(Value::Type::LIST);
    rows.Append(Values({Value(uint64_t{1}), Value(uint64_t{0xFFFFFFFFFFFFFFFEull}), Value(std::string("a\0b", 3)),
                        Value(Value::BlobStorage{1, 2, 3}), Value(1.5)}));
    rows.Append(Values({Value(uint64_t{2}), Value(Value::Type::NONE), Value(std::string()),
                        Value(Value::BlobStorage{}), Value(Value::Type::NONE)}));
    ASSERT_TRUE(store_.AdvanceExecute("insert into t(k, i, s, b, f) values (?, ?, ?, ?, ?);", rows));
  }

  // Column k of each row |sql| reads with |values|.
  std::optional<std::vector<uint64_t>> Keys(const std::string& sql, Value values) {
    std::vector<uint64_t> keys;
    const bool ok = store_.Read(sql, values, [&keys](const SqliteRow& row) { keys.push_back(*row.Integer(0)); });
    if (!ok) return std::nullopt;
    return keys;
  }

  nerova::testing::TempDir dir_;
  SqliteStore store_;
};

TEST_F(SqliteStoreReadTest, RowsComeInTheTypesSqliteHolds) {
  int rows = 0;
  ASSERT_TRUE(store_.Read("select k, i, s, b, f from t where k >= ? order by k;", Values({Value(1)}),
                          [&rows](const SqliteRow& row) {
                            ++rows;
                            ASSERT_EQ(row.ColumnCount(), 5);
                            EXPECT_EQ(row.ColumnName(2), "s");
                            EXPECT_EQ(row.ColumnIndex("b"), 3);
                            EXPECT_EQ(row.ColumnIndex("missing"), -1);
                            EXPECT_EQ(row.Integer(-1), std::nullopt);
                            EXPECT_EQ(row.Integer(5), std::nullopt);
                            const uint64_t k = *row.Integer(0);
                            if (k == 1) {
                              EXPECT_EQ(row.Integer(1), 0xFFFFFFFFFFFFFFFEull);  // the 64 bits, unsigned
                              EXPECT_EQ(row.Text(2), std::string_view("a\0b", 3));
                              auto blob = row.Blob(3);
                              ASSERT_TRUE(blob);
                              EXPECT_EQ(std::vector<uint8_t>(blob->begin(), blob->end()),
                                        (std::vector<uint8_t>{1, 2, 3}));
                              // A value of another type is nothing, not a conversion.
                              EXPECT_EQ(row.Integer(2), std::nullopt);
                              EXPECT_EQ(row.Text(3), std::nullopt);
                              EXPECT_EQ(row.Blob(2), std::nullopt);
                              EXPECT_EQ(row.Integer(4), std::nullopt);
                              // A column fetched once and read by its type gives the same values.
                              EXPECT_EQ(row.ColumnAt(-1).type(), SQLITE_NULL);
                              ASSERT_EQ(row.ColumnAt(1).type(), SQLITE_INTEGER);
                              EXPECT_EQ(row.ColumnAt(1).Integer(), 0xFFFFFFFFFFFFFFFEull);
                              ASSERT_EQ(row.ColumnAt(2).type(), SQLITE_TEXT);
                              EXPECT_EQ(row.ColumnAt(2).Text(), std::string_view("a\0b", 3));
                              const SqliteRow::Column blob_column = row.ColumnAt(3);
                              ASSERT_EQ(blob_column.type(), SQLITE_BLOB);
                              std::span<const uint8_t> at = blob_column.Blob();
                              EXPECT_EQ(std::vector<uint8_t>(at.begin(), at.end()), (std::vector<uint8_t>{1, 2, 3}));
                              EXPECT_EQ(row.ColumnAt(4).type(), SQLITE_FLOAT);  // read by none of the three
                            } else {
                              EXPECT_EQ(row.Integer(1), std::nullopt);  // NULL
                              EXPECT_EQ(row.Text(2), std::string_view());
                              auto blob = row.Blob(3);
                              ASSERT_TRUE(blob);  // an empty blob is still a blob
                              EXPECT_TRUE(blob->empty());
                              EXPECT_EQ(row.Blob(4), std::nullopt);
                              EXPECT_EQ(row.ColumnAt(1).type(), SQLITE_NULL);
                              ASSERT_EQ(row.ColumnAt(2).type(), SQLITE_TEXT);
                              EXPECT_EQ(row.ColumnAt(2).Text(), std::string_view());
                              ASSERT_EQ(row.ColumnAt(3).type(), SQLITE_BLOB);
                              EXPECT_TRUE(row.ColumnAt(3).Blob().empty());
                            }
                          }));
  EXPECT_EQ(rows, 2);
}

TEST_F(SqliteStoreReadTest, KeptStatementsAreReusedReadyAndUnbound) {
  const std::string sql = "select k from t where k >= ? order by k;";
  EXPECT_EQ(Keys(sql, Values({Value(1)})), (std::vector<uint64_t>{1, 2}));
  // The same text again: the kept statement, with the new value bound.
  EXPECT_EQ(Keys(sql, Values({Value(2)})), (std::vector<uint64_t>{2}));
  // A run that binds nothing sees NULL, not the previous run's value.
  EXPECT_EQ(Keys(sql, Value(Value::Type::LIST)), (std::vector<uint64_t>{}));
  // AdvanceSelect keeps its statements in the same place.
  Value rows(Value::Type::LIST);
  ASSERT_TRUE(store_.AdvanceSelect(sql, Values({Value(1)}), &rows));
  EXPECT_EQ(rows.GetList().size(), 2u);
  EXPECT_EQ(store_.cached_statement_count(), 2u);  // the insert and the select
  // A read without a visitor still runs; the kept statements hold nothing
  // open that vacuum would wait for.
  ASSERT_TRUE(store_.Read(sql, Values({Value(1)}), nullptr));
  EXPECT_TRUE(store_.Execute("vacuum;", false));
}

TEST_F(SqliteStoreReadTest, FailuresAreReportedAndNothingBadIsKept) {
  const size_t kept = store_.cached_statement_count();
  EXPECT_EQ(Keys("select k from missing_table;", Value(Value::Type::LIST)), std::nullopt);
  EXPECT_EQ(store_.cached_statement_count(), kept);
  // Fails while stepping (integer overflow), after preparing.
  EXPECT_EQ(Keys("select abs(?) as k;", Values({Value(uint64_t{1} << 63)})), std::nullopt);  // binds as INT64_MIN
  EXPECT_EQ(Keys("select abs(?) as k;", Values({Value(int32_t{-4})})), (std::vector<uint64_t>{4}));
  SqliteStore closed;
  EXPECT_FALSE(closed.Read("select 1;", Value(Value::Type::LIST), nullptr));
}

TEST_F(SqliteStoreReadTest, KeptStatementsAreBoundedAndFollowSchemaChanges) {
  const std::string star = "select * from t where k = ?;";
  int columns = 0;
  auto count_columns = [&columns](const SqliteRow& row) { columns = row.ColumnCount(); };
  ASSERT_TRUE(store_.Read(star, Values({Value(1)}), count_columns));
  EXPECT_EQ(columns, 5);
  ASSERT_TRUE(store_.Execute("alter table t add column z;", false));
  ASSERT_TRUE(store_.Read(star, Values({Value(1)}), count_columns));
  EXPECT_EQ(columns, 6);

  for (size_t i = 0; i < SqliteStore::kCachedStatements + 5; ++i) {
    ASSERT_EQ(Keys("select k from t where k = " + std::to_string(i % 3) + ";", Value(Value::Type::LIST)).has_value(),
              true);
    ASSERT_TRUE(Keys("select " + std::to_string(i) + " as k;", Value(Value::Type::LIST)));
    EXPECT_LE(store_.cached_statement_count(), SqliteStore::kCachedStatements);
  }
  // Closing finalizes them; the file opens and reads again.
  store_.Close();
  EXPECT_EQ(store_.cached_statement_count(), 0u);
  ASSERT_TRUE(store_.Open(dir_.Child("r.db"), 1, "u", nullptr, false));
  EXPECT_EQ(Keys(star, Values({Value(2)})), (std::vector<uint64_t>{2}));
}

}  // namespace
