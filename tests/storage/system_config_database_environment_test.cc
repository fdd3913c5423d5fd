// The database service on the product's environment: corrupt counts kept in
// the system configuration (and its file) across launches, thresholds from
// the server configuration, reports filed with the data report.
#include "core/storage/database/system_config_database_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// Runs the database service over a real configuration, a temporary directory and a recorder of
// reports, so a test can go through several launches in one process. A test calls Launch, then
// Init for a user, and Quit before the next Launch, so that what the configuration learned is in
// its file when the next one loads it. The environment holds a bare pointer to the configuration,
// so the service is always torn down first. The directory and the recorder belong to the fixture
// and outlast each launch, which lets files, counts and reports add up.
class SystemConfigDatabaseEnvironmentTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kAppId = 1400000000;

  // One launch of the library: the configuration loaded from its file, the
  // service on top of it.
  void Launch() {
    // The old service goes before its configuration is replaced, because its environment points
    // into that configuration.
    database_.reset();
    config_ = std::make_unique<SystemConfig>();
    config_->Init(kAppId, dir_.Child("config"), false);
    database_ = std::make_unique<Database>(std::make_shared<SystemConfigDatabaseEnvironment>(config_.get()));
  }

  // Ends the launch: the pending save of the configuration is written.
  void Quit() {
    database_.reset();
    // Moving the clock by the full save delay lets the delayed save run; without it the next
    // launch would load older counts.
    env_.FastForwardBy(base::Seconds(SystemConfig::kSaveDelaySeconds));
    EXPECT_FALSE(config_->IsSavePending());
  }

  // Turns the asynchronous Init into a blocking call: -1 marks "no answer yet", and the loop runs
  // until the callback overwrites it. If the wait fails, the test records a failure and -1 is
  // returned.
  int Init(const std::string& user) {
    int code = -1;
    database_->Init(dir_.Child("data"), kAppId, user,
                    base::BindOnce([](int* out, int c, const std::string&) { *out = c; }, &code));
    EXPECT_TRUE(env_.RunUntil([&code] { return code != -1; }));
    return code;
  }

  // Copies the recorded events of one type in the order they were filed, so an index into the
  // result is also the order of reporting.
  std::vector<nerova::testing::DataReportRecorder::IMEvent> Events(uint32_t type) const {
    std::vector<nerova::testing::DataReportRecorder::IMEvent> out;
    for (const auto& e : recorder_.im_events()) {
      if (e.event_type == type) out.push_back(e);
    }
    return out;
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  nerova::testing::DataReportRecorder recorder_;
  std::unique_ptr<SystemConfig> config_;
  // Declared after the configuration, so it is destroyed before it, even when a test ends without
  // Quit.
  std::unique_ptr<Database> database_;
};

TEST_F(SystemConfigDatabaseEnvironmentTest, DamagedFileIsCountedAcrossLaunchesAndMovedAsideAtTheConfiguredLimit) {
  Launch();
  // The service's limit, 4, as the server configuration delivers it.
  config_->SetServerConfig(1, R"({"db_file_corrupt_config":"{\"corrupt_count_limit\":4}"})", 3600);
  const std::string user_dir = Database::UserDirectory(dir_.Child("data"), kAppId, "erin");
  // The store is opened here directly, not through the service, so the test makes the user's
  // directory itself.
  ASSERT_TRUE(base::CreateDirectory(user_dir));
  {
    // The inner scope closes the store before the file is read, so the bytes damaged below are
    // those of a finished database.
    SqliteStore store;
    ASSERT_TRUE(store.Open(user_dir + "im.db", kAppId, "erin", nullptr, false));
    ASSERT_TRUE(store.Execute("create table t(a); insert into t values ('kept for inspection');", false));
  }
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(user_dir + "im.db", &bytes));
  // The first 100 bytes, SQLite's file header, stay intact: the file is still taken for a database
  // and fails as corrupt (code 11), not as "not a database" (code 26).
  for (size_t i = 100; i < 1024; ++i) bytes[i] = static_cast<char>(0x5A);
  ASSERT_TRUE(base::WriteFile(user_dir + "im.db", bytes));

  // First launch: the open and its one retry both find the file corrupt.
  EXPECT_EQ(Init("erin"), Database::kFailure);
  // Two failed opens take the count from 0 to 2, below the limit of 4, so the file must stay where
  // it is.
  ASSERT_TRUE(env_.RunUntil([&] { return config_->GetIMDBFileCorruptCount("erin") == 2; }));
  EXPECT_TRUE(base::PathExists(user_dir + "im.db"));
  EXPECT_FALSE(base::PathExists(user_dir + "im.db.corrupt"));
  Quit();

  // Second launch: the count comes back from the file and reaches the limit.
  Launch();
  EXPECT_EQ(config_->GetIMDBFileCorruptCount("erin"), 2u);
  // The two opens of this launch raise the count to 3 and then 4. The limit is not set again here:
  // with the default of 3 the reports below would not show 4, so it too came back from the saved
  // configuration. Init still fails in the launch that moves the file.
  EXPECT_EQ(Init("erin"), Database::kFailure);
  ASSERT_TRUE(env_.RunUntil([&] { return config_->GetIMDBFileCorruptCount("erin") == 4; }));
  EXPECT_FALSE(base::PathExists(user_dir + "im.db"));
  std::string moved;
  ASSERT_TRUE(base::ReadFileToString(user_dir + "im.db.corrupt", &moved));
  // The moved file equals the damaged bytes exactly, so the four failed opens changed nothing in
  // it.
  EXPECT_EQ(moved, bytes);
  Quit();

  // Third launch: a fresh database, and the count starts again.
  Launch();
  EXPECT_EQ(Init("erin"), Database::kSuccess);
  ASSERT_TRUE(env_.RunUntil([&] { return config_->GetIMDBFileCorruptCount("erin") == 0; }));
  // The message database has a count of its own, which damage to "im.db" leaves at 0.
  EXPECT_EQ(config_->GetMsgDBFileCorruptCount("erin"), 0u);

  const auto reports = Events(21);
  // Two reports from each of the first two launches and none from the third, which opened a new
  // file.
  ASSERT_EQ(reports.size(), 4u);
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].code, 11);
    EXPECT_FALSE(reports[i].message.empty());
    // Each report carries the count after its own failure: the third, i = 2, starts with
    // "corrupt_count:3".
    EXPECT_EQ(reports[i].extra_text, "corrupt_count:" + std::to_string(i + 1) +
                                         "|corrupt_limit:4|db_file_path:" + user_dir + "im.db");
    EXPECT_EQ(reports[i].value, 0u);
    EXPECT_EQ(reports[i].text, "");
    EXPECT_EQ(reports[i].flag, 0u);
    EXPECT_EQ(reports[i].level, 4u);
  }
}

TEST_F(SystemConfigDatabaseEnvironmentTest, ServerConfigurationValuesAndTheirDefaults) {
  SystemConfig config;
  SystemConfigDatabaseEnvironment environment(&config);
  // Nothing has been configured yet, so these are the built-in defaults.
  EXPECT_EQ(environment.GetCorruptLimit(), 3u);
  EXPECT_EQ(environment.GetMaxTaskExecutionMs(), 200u);
  EXPECT_EQ(environment.GetReportBlockIntervalSeconds(), 120u);
  EXPECT_FALSE(environment.GetSlimmingConfig().enabled);

  config.SetDBEncryptType(4);
  config.SetDBEncryptKey(std::string(16, 'k'));
  EXPECT_EQ(environment.GetEncryption().type, 4u);
  EXPECT_EQ(environment.GetEncryption().key, std::string(16, 'k'));

  // The first two values are JSON texts inside the JSON, hence the escaped quotes. Inside them 7.0
  // is taken as 7 and the number 1 turns slimming on, while the last two settings are plain texts
  // that are read as numbers.
  config.SetServerConfig(1,
                         R"({"db_file_corrupt_config":"{\"corrupt_count_limit\":7.0}",)"
                         R"("db_file_slimming_config":"{\"enabled\":1,\"threshhold\":\"5\",\"delay\":30}",)"
                         R"("db_thread_max_task_execution_time":"50","db_thread_report_block_interval":"10"})",
                         3600);
  EXPECT_EQ(environment.GetCorruptLimit(), 7u);
  DatabaseSlimmingConfig slimming = environment.GetSlimmingConfig();
  EXPECT_TRUE(slimming.enabled);
  EXPECT_EQ(slimming.threshold_mb, 1024u);  // a text is not a number
  EXPECT_EQ(slimming.delay_seconds, 30);
  EXPECT_EQ(environment.GetMaxTaskExecutionMs(), 50u);
  EXPECT_EQ(environment.GetReportBlockIntervalSeconds(), 10u);

  config.SetServerConfig(2, R"({"db_file_corrupt_config":"{\"corrupt_count_limit\":\"9\"}",)"
                            R"("db_file_slimming_config":"{\"enabled\":true}"})",
                         3600);
  // The text "9" is not taken as a number, and the limit falls back to 3 instead of keeping the
  // earlier 7. Likewise a JSON true does not enable slimming, where the number 1 did.
  EXPECT_EQ(environment.GetCorruptLimit(), 3u);
  EXPECT_FALSE(environment.GetSlimmingConfig().enabled);
}

TEST_F(SystemConfigDatabaseEnvironmentTest, SlowTaskThresholdFollowsServerConfigurationUpdates) {
  Launch();
  // The service starts under the default threshold of 200 ms, so the report below depends on the
  // later update reaching a running service.
  ASSERT_EQ(Init("fay"), Database::kSuccess);
  // A threshold of 1 ms, announced on the event bus as the server
  // configuration module does.
  config_->SetServerConfig(1, R"({"db_thread_max_task_execution_time":"1"})", 3600);
  NotifyCenter::GetInstance()->Post(10023);

  bool done = false;
  // Counting 20000 generated rows needs no table and is meant to take longer than 1 ms.
  database_->Select(DatabaseStatement("with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                      "20000) select count(*) as n from c;"),
                    base::BindOnce([](bool* d, int, const std::string&, base::Value) { *d = true; }, &done), false);
  // Waits for both the answer and the report, so the test does not depend on which comes first.
  ASSERT_TRUE(env_.RunUntil([&] { return done && !Events(17).empty(); }));
  const auto slow = Events(17);
  EXPECT_EQ(slow[0].code, 2);
  EXPECT_NE(slow[0].message.find("Task block|"), std::string::npos);
  EXPECT_NE(slow[0].message.find("with recursive"), std::string::npos);
  EXPECT_GE(slow[0].value, 1u);
  EXPECT_EQ(slow[0].level, 4u);
}

// A batch of thousands of one statement is named by its text once, with the
// count, and the report stays bounded whatever the batch holds.
TEST_F(SystemConfigDatabaseEnvironmentTest, SlowBatchIsDescribedByEachTextOnceWithItsCount) {
  Launch();
  ASSERT_EQ(Init("gus"), Database::kSuccess);
  config_->SetServerConfig(1, R"({"db_thread_max_task_execution_time":"1"})", 3600);
  NotifyCenter::GetInstance()->Post(10023);

  std::vector<DatabaseStatement> statements;
  // A temporary table keeps the probe out of the user's database file.
  statements.emplace_back("create temp table if not exists batch_probe(x integer);");
  for (int i = 0; i < 5000; ++i) statements.emplace_back("insert into batch_probe values (1);");
  statements.emplace_back("delete from batch_probe;");
  int code = -1;
  database_->Execute(std::move(statements), base::BindOnce([](int* out, int c, const std::string&) { *out = c; }, &code),
                     false);
  ASSERT_TRUE(env_.RunUntil([&] { return code != -1 && !Events(17).empty(); }));
  EXPECT_EQ(code, Database::kSuccess);
  const std::string text = Events(17)[0].message;
  EXPECT_NE(text.find("sql(cost "), std::string::npos);
  // The 5000 equal inserts become one text followed by "(x5000)"; the statements that run once
  // carry no count.
  EXPECT_NE(text.find("<create temp table if not exists batch_probe(x integer);|insert into batch_probe values "
                      "(1);(x5000)|delete from batch_probe;>"),
            std::string::npos)
      << text;
  // The inserts written out in full would take 5000 times 35 characters, 175000 in all, so this
  // bound fails if they are not folded together.
  EXPECT_LT(text.size(), 1000u);
}

}  // namespace
