// UserConfig's key/value store on a real SQLite file with the "userconfig"
// table of the main database schema.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/storage/config/user_config.h"
#include "core/storage/config/user_config_database.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// Serves the requests from a store on this thread and answers through a
// posted task, as the database service answers on the logic thread.
class StoreDatabase : public UserConfigDatabase {
 public:
  // The store is borrowed, not owned, and has to outlive this object.
  explicit StoreDatabase(SqliteStore* store) : store_(store) {}

  // The statement runs at once, but the callback waits for the task loop, so a test sees the
  // answer only after running it. With fail set, the && stops before the store is touched, and the
  // reader gets 7010 as for a real SQL error.
  void AdvanceSelect(const std::string& sql, base::Value values, SelectCallback callback) override {
    last_sql = sql;
    base::Value rows(base::Value::Type::LIST);
    bool ok = !fail && store_->AdvanceSelect(sql, values, &rows);
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce(std::move(callback), ok ? 0 : 7010,
                                  std::string(ok ? "succ" : "exec sql failed!"), std::move(rows)));
  }

  // Follows the same path as AdvanceSelect, without rows: the write is in the store when this
  // returns, its answer comes later.
  void AdvanceExecuteOne(const std::string& sql, base::Value values,
                         ExecuteCallback callback) override {
    last_sql = sql;
    bool ok = !fail && store_->AdvanceExecute(sql, values);
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE,
        base::BindOnce(std::move(callback), ok ? 0 : 7010, std::string(ok ? "succ" : "exec sql failed!")));
  }

  bool fail = false;
  // Holds the latest statement, read or write, even when fail is set. Still empty means that no
  // request came this far.
  std::string last_sql;

 private:
  SqliteStore* store_;
};

// Serves both kinds of read; the member of the other kind keeps its zero or empty value. The codes
// seen here are 0 for success, 7010 for a database error and 7011 for not found.
struct ConfigAnswer {
  int32_t code = -1;
  std::string message;
  uint64_t number = 0;
  std::string text;
};

class UserConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.Open(dir_.Child("im.db"), 1400000000u, "alice", nullptr, false));
    // The userconfig table has to exist before the first request, and this call creates it along
    // with the other main tables.
    ASSERT_TRUE(DatabaseUtil::CreateTables(&store_));
    config_.SetDatabase(&database_);
  }

  // The callback writes through a pointer to a local, so the loop has to run before the return. An
  // answer that does not come shows as nullopt instead of a default value.
  std::optional<ConfigAnswer> ReadNumber(const std::string& key) {
    std::optional<ConfigAnswer> answer;
    config_.ReadNumberValue(key, base::BindOnce(
                                     [](std::optional<ConfigAnswer>* out, int32_t code,
                                        const std::string& message, uint64_t value) {
                                       *out = ConfigAnswer{code, message, value, {}};
                                     },
                                     &answer));
    env_.RunUntilIdle();
    return answer;
  }

  std::optional<ConfigAnswer> ReadString(const std::string& key) {
    std::optional<ConfigAnswer> answer;
    config_.ReadStringValue(key, base::BindOnce(
                                     [](std::optional<ConfigAnswer>* out, int32_t code,
                                        const std::string& message, const std::string& value) {
                                       *out = ConfigAnswer{code, message, 0, value};
                                     },
                                     &answer));
    env_.RunUntilIdle();
    return answer;
  }

  // The order matters: database_ takes the address of store_, and config_, which points to
  // database_, is destroyed before both.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  SqliteStore store_;
  StoreDatabase database_{&store_};
  UserConfig config_;
};

TEST_F(UserConfigStoreTest, NumbersAndTextsRoundTrip) {
  config_.SetNumberValue("conversation_last_timestamp", 5);
  // Six bytes with a zero in the middle; the explicit length keeps the part after the zero, and
  // the read must return it too.
  config_.SetStringValue("synchronize_c2c_cookie", std::string("co\0kie", 6));
  env_.RunUntilIdle();
  // Checked before the first read, which would replace last_sql with its select.
  EXPECT_EQ(database_.last_sql, "insert or replace into userconfig (key, value) values (?, ?);");

  auto number = ReadNumber("conversation_last_timestamp");
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->code, 0);
  EXPECT_EQ(number->message, "");
  EXPECT_EQ(number->number, 5u);
  auto text = ReadString("synchronize_c2c_cookie");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->code, 0);
  EXPECT_EQ(text->text, std::string("co\0kie", 6));

  // Replace, not a second row.
  config_.SetNumberValue("conversation_last_timestamp", UINT64_MAX);
  env_.RunUntilIdle();
  EXPECT_EQ(ReadNumber("conversation_last_timestamp")->number, UINT64_MAX);
  base::Value rows(base::Value::Type::LIST);
  ASSERT_TRUE(store_.Select("select count(*) as n from userconfig;", &rows));
  // Three writes to two keys leave two rows: the second timestamp took the place of the first.
  EXPECT_EQ(rows.GetList()[0].FindInt64Key("n"), 2);
}

TEST_F(UserConfigStoreTest, ShortNumberBlobReadsInTheLowBytes) {
  // Inserted past SetNumberValue to get a blob of three bytes. The lowest byte comes first, so {1,
  // 0, 0} reads as 1; read the other way round it would be 65536.
  base::Value values(base::Value::Type::LIST);
  values.Append(base::Value("user_receive_message_option_sequece"));
  values.Append(base::Value(base::Value::BlobStorage{1, 0, 0}));
  ASSERT_TRUE(store_.AdvanceExecute("insert into userconfig (key, value) values (?, ?);", values));
  EXPECT_EQ(ReadNumber("user_receive_message_option_sequece")->number, 1u);
}

TEST_F(UserConfigStoreTest, MissingAndEmptyValuesAreNotFound) {
  auto absent = ReadNumber("never_written");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->code, 7011);
  EXPECT_EQ(absent->message, "not found");
  // A reader cannot tell an empty text from a key that was not written: both give 7011.
  config_.SetStringValue("conversation_group_list", "");
  env_.RunUntilIdle();
  auto empty = ReadString("conversation_group_list");
  EXPECT_EQ(empty->code, 7011);
  EXPECT_EQ(empty->message, "not found");
}

TEST_F(UserConfigStoreTest, TextSizeLimit) {
  // The limit itself is still allowed. One byte more reads as not found, and the setter gives its
  // caller no error.
  config_.SetStringValue("big", std::string(UserConfig::kMaxStringValueSize, 'x'));
  config_.SetStringValue("too_big", std::string(UserConfig::kMaxStringValueSize + 1, 'x'));
  env_.RunUntilIdle();
  EXPECT_EQ(ReadString("big")->text.size(), UserConfig::kMaxStringValueSize);
  EXPECT_EQ(ReadString("too_big")->code, 7011);
}

TEST_F(UserConfigStoreTest, EmptyKeyOrCallbackDoesNothing) {
  bool called = false;
  config_.ReadNumberValue("", base::BindOnce([](bool* c, int32_t, const std::string&, uint64_t) { *c = true; },
                                             &called));
  config_.ReadStringValue("key", UserConfig::ReadStringCallback());
  config_.SetNumberValue("", 1);
  // Running the loop gives a wrongly posted answer the chance to arrive, so the two checks below
  // mean something.
  env_.RunUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(database_.last_sql, "");
}

TEST_F(UserConfigStoreTest, DatabaseErrorsReachTheReader) {
  database_.fail = true;
  auto answer = ReadString("conversation_group_list");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->code, 7010);
  EXPECT_EQ(answer->message, "exec sql failed!");

  // Detached from any database, the reader hears "not inited", later.
  UserConfig detached;
  // The null has to be set explicitly, because a new UserConfig is served by the process-wide
  // database service.
  detached.SetDatabase(nullptr);
  std::optional<int32_t> code;
  detached.ReadNumberValue("k", base::BindOnce([](std::optional<int32_t>* out, int32_t c, const std::string&,
                                                  uint64_t) { *out = c; },
                                               &code));
  // The answer must not come from inside the call, so a caller can finish its own step before the
  // callback runs.
  EXPECT_FALSE(code.has_value());
  env_.RunUntilIdle();
  EXPECT_EQ(code, 7010);
}

TEST_F(UserConfigStoreTest, RepliesAfterTheObjectIsGoneAreDropped) {
  bool called = false;
  {
    // The store has already answered and the reply is queued when this object dies, so the loop
    // below delivers it to an owner that is gone.
    UserConfig short_lived;
    short_lived.SetDatabase(&database_);
    short_lived.ReadNumberValue("k", base::BindOnce([](bool* c, int32_t, const std::string&, uint64_t) { *c = true; },
                                                    &called));
  }
  env_.RunUntilIdle();
  EXPECT_FALSE(called);
}

}  // namespace
