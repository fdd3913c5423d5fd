/*
 * Tests the upload of zipped logs, from the pushed configuration that arms the logger's timer to
 * the removal of files once the answer is in. QormHelper is shared by the whole process, so
 * RecordingSink installs itself there for the length of a test and keeps the callbacks of every
 * task for the test to run. The tests named after QormHelper call it directly; those on the
 * fixture drive a Logger through ServerConfig and a LogUploadBridge. Results arrive as posted
 * tasks, so a test must run the environment's loop before it looks at them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/time/time_util.h"
#include "core/network/config/server_config.h"
#include "core/services/qorm/log_upload_bridge.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

// Whole seconds of this value are 1700000000; the 123 ms must drop out where a time is kept in
// seconds.
uint64_t FixedWallClockMs() { return 1'700'000'000'123; }

struct Result {
  // The code starts at -1 because 0 means success, so an unfilled record cannot pass for an
  // uploaded file.
  uint64_t task_id = 0;
  int32_t code = -1;
  std::string error;
};

// Records what QormHelper hands over; the test answers the tasks.
class RecordingSink : public QormHelper::LogUploadSink {
 public:
  struct Task {
    uint64_t id;
    std::string path;
    // Probed at the moment of hand-over, since the zip is deleted once a successful answer has
    // been handled.
    bool file_existed;
    QormHelper::ProgressCallback progress;
    QormHelper::LogUploadResultCallback done;
  };

  // The shared helper is given the address of this object, so the destructor has to withdraw it
  // before the object dies.
  RecordingSink() { QormHelper::GetInstance()->SetLogUploadSink(this); }
  ~RecordingSink() override { QormHelper::GetInstance()->SetLogUploadSink(nullptr); }

  void StartLogUpload(uint64_t task_id, const std::string& path, QormHelper::ProgressCallback progress,
                      QormHelper::LogUploadResultCallback done) override {
    tasks.push_back({task_id, path, base::PathExists(path), std::move(progress), std::move(done)});
  }
  void CancelLogUpload(uint64_t task_id) override { cancelled.push_back(task_id); }

  std::vector<Task> tasks;
  std::vector<uint64_t> cancelled;
};

// The callback holds only a pointer, so the vector must outlive any answer still pending. The last
// string of the answer is dropped.
QormHelper::LogUploadResultCallback RecordInto(std::vector<Result>* results) {
  return base::BindOnce(
      [](std::vector<Result>* results, uint64_t id, int32_t code, const std::string& error,
         const std::string&) { results->push_back({id, code, error}); },
      results);
}

TEST(QormHelperTest, WithoutObjectStorageTheLogUploadFailsLater) {
  base::test::TaskEnvironment env;
  // InstallServices (run by an earlier test) installs the object-storage
  // sink: take it away.
  QormHelper::GetInstance()->SetLogUploadSink(nullptr);
  std::vector<Result> results;
  QormHelper::GetInstance()->UploadLogFile("/tmp/none.zip", QormHelper::ProgressCallback(),
                                           RecordInto(&results));
  EXPECT_TRUE(results.empty());  // never inside the call
  // The failure is a posted task, which is why the vector is empty above and holds one entry after
  // the loop has run.
  env.RunUntilIdle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GT(results[0].task_id, QormHelper::kFirstLogUploadId);
  EXPECT_EQ(results[0].code, QormHelper::kErrorUploadFailed);
  EXPECT_EQ(results[0].error, QormHelper::kNoObjectStorage);
}

TEST(QormHelperTest, ANewerLogUploadReplacesTheRunningOne) {
  base::test::TaskEnvironment env;
  RecordingSink sink;
  std::vector<Result> first, second;
  std::vector<uint64_t> progress;
  QormHelper* qorm = QormHelper::GetInstance();
  qorm->UploadLogFile("a.zip", QormHelper::ProgressCallback(), RecordInto(&first));
  qorm->UploadLogFile("b.zip",
                      base::BindRepeating([](std::vector<uint64_t>* seen, uint64_t, uint64_t done,
                                             uint64_t) { seen->push_back(done); },
                                          &progress),
                      RecordInto(&second));
  // Both tasks reach the sink inside the UploadLogFile calls, before the loop runs. Ids go up by
  // one, and starting the second task cancels the first.
  ASSERT_EQ(sink.tasks.size(), 2u);
  EXPECT_EQ(sink.tasks[1].id, sink.tasks[0].id + 1);
  EXPECT_EQ(sink.cancelled, std::vector<uint64_t>{sink.tasks[0].id});
  env.RunUntilIdle();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].code, QormHelper::kErrorUploadFailed);
  EXPECT_EQ(first[0].error, QormHelper::kReplacedByNewerUpload);

  // A late answer for the replaced task is ignored; the current one's
  // progress and result come back to this thread from the sink's thread.
  std::move(sink.tasks[0].done).Run(sink.tasks[0].id, 0, "", "");
  // Runs both callbacks off the main thread. After the join the second upload still has no result,
  // which shows that the answer waits as a task for this thread's loop.
  std::thread worker([&sink] {
    sink.tasks[1].progress.Run(sink.tasks[1].id, 5, 10);
    std::move(sink.tasks[1].done).Run(sink.tasks[1].id, 0, "", "{}");
  });
  worker.join();
  EXPECT_TRUE(second.empty());
  env.RunUntilIdle();
  // Still one entry: the replacement already answered the first upload, so the late success adds
  // nothing.
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(progress, std::vector<uint64_t>{5});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].task_id, sink.tasks[1].id);
  EXPECT_EQ(second[0].code, 0);
}

// The whole road: a pushed configuration turns auto-upload on, the logger's
// timer fires 30 s later, the zip goes through the bridge and QormHelper,
// and the result decides what is deleted.
class LogUploadRoadTest : public ::testing::Test {
 protected:
  LogUploadRoadTest() {
    // The clock is process-wide and is fixed before the log directory is set, so the upload time
    // can be compared exactly below.
    SetSystemClockForTesting(&FixedWallClockMs);
    // Reports success without writing, so changes to either configuration object leave no file
    // behind.
    auto no_file = [](const std::string&, std::string_view) { return true; };
    SystemConfig::GetInstance()->SetFileWriter(no_file);
    config_.SetFileWriter(no_file);
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->user_id = "alice";
    ticket->tiny_id = 144115;
    config_.SetLoginUserTicket(ticket);

    // A log from another day, so that the upload has to deal with more than the file the logger
    // itself is writing; together they make the two files expected below.
    EXPECT_TRUE(base::WriteFile(dir_.Child("nerova_C_20230810.vrail"), "an older day"));
    logger_.SetConsoleLogEnabled(false);
    logger_.SetLogDir(dir_.path());
    logger_.FlushAppender();
    logger_.ListLogFiles(&files_);
    EXPECT_EQ(files_.size(), 2u);
    // The logger owns the bridge, and the bridge is given the address of config_, so config_ has
    // to outlive the logger.
    logger_.SetLogUploadDelegate(std::make_unique<LogUploadBridge>(&config_, QormHelper::GetInstance()));
    // Unretained adds no ownership: server_config_ must not process a push after logger_ is gone.
    server_config_.SetLogUploadStarter(
        base::BindRepeating(&Logger::StartUploadLogFileTimer, base::Unretained(&logger_)));
  }
  ~LogUploadRoadTest() override {
    // The appender is closed while the temporary directory still exists. The shared SystemConfig
    // and the clock outlive the fixture, so both are put back for the tests that follow.
    logger_.CloseAppender();
    SystemConfig::GetInstance()->SetSDKLogAutoUpload(false);
    SetSystemClockForTesting(nullptr);
  }

  // A control message that turns auto-upload on, then the 30 s of the timer.
  void PushAutoUploadAndWait() {
    // Field 1 holds a message whose own field 1 is true, which gives the four bytes 0a 02 08 01.
    PbFieldWriter writer;
    writer.AddMessage(1)->AddBool(1, true);
    std::vector<uint8_t> bytes(writer.ByteSize());
    writer.SerializeToArray(bytes.data());
    server_config_.ProcessServerConfigPushed(NQCopyOnWriteBuffer(bytes.data(), bytes.size()));
    // The timer must already be running here, or moving the time forward would fire nothing and
    // the tests that expect no upload would pass for the wrong reason.
    EXPECT_TRUE(logger_.IsUploadTimerRunning());
    env_.FastForwardBy(base::Seconds(Logger::kUploadDelaySeconds));
  }

  // Members are destroyed in reverse order: logger_ goes first, while the configurations, the
  // directory and the task environment it works with are still there.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  SystemConfig config_;
  ServerConfig server_config_;
  std::set<std::string> files_;
  Logger logger_;
};

TEST_F(LogUploadRoadTest, AnUploadedZipTakesTheLogsWithIt) {
  RecordingSink sink;
  PushAutoUploadAndWait();
  ASSERT_EQ(sink.tasks.size(), 1u);
  // The reference stays good while the callback is moved out of the same element, because no
  // further task is added to the vector.
  const RecordingSink::Task& task = sink.tasks[0];
  EXPECT_TRUE(task.file_existed);
  // A search from the back limited to position 0 is a prefix test: the name must begin with the
  // tiny_id from the ticket, 144115.
  EXPECT_EQ(task.path.rfind(dir_.path() + "/nerova_144115_", 0), 0u) << task.path;
  // 1700000000123 / 1000 gives 1700000000, moved by the server offset. The time is stored before
  // the sink has answered.
  EXPECT_EQ(config_.GetLogLastUploadTime(), FixedWallClockMs() / 1000 + GetServerTimeOffset());

  std::move(sink.tasks[0].done).Run(task.id, 0, "", "");
  env_.RunUntilIdle();
  EXPECT_FALSE(dir_.HoldsNameEndingWith(".zip"));
  for (const std::string& file : files_) EXPECT_FALSE(base::PathExists(file)) << file;
}

TEST_F(LogUploadRoadTest, NothingIsUploadedForAUserWhoseSessionEnded) {
  RecordingSink sink;
  // The timer still starts and fires without a ticket; the upload is given up only after that,
  // before the sink is reached.
  config_.ClearLoginUserTicket();
  PushAutoUploadAndWait();
  EXPECT_TRUE(sink.tasks.empty());

  // The engine's login source has the last word, whatever ticket the
  // configuration still holds.
  SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
  ticket->user_id = "alice";
  ticket->tiny_id = 144115;
  config_.SetLoginUserTicket(ticket);
  logger_.SetLogUploadDelegate(std::make_unique<LogUploadBridge>(
      &config_, QormHelper::GetInstance(), []() -> std::optional<uint64_t> { return std::nullopt; }));
  PushAutoUploadAndWait();
  EXPECT_TRUE(sink.tasks.empty());
  for (const std::string& file : files_) EXPECT_TRUE(base::PathExists(file)) << file;
}

TEST_F(LogUploadRoadTest, WithoutObjectStorageTheLogsStay) {
  PushAutoUploadAndWait();
  env_.RunUntilIdle();
  // A failed upload still counts for the upload time. It costs only the zip: the set of logs is
  // the same as before.
  EXPECT_NE(config_.GetLogLastUploadTime(), 0u);
  for (const std::string& file : files_) EXPECT_TRUE(base::PathExists(file)) << file;
  std::set<std::string> left;
  logger_.ListLogFiles(&left);
  EXPECT_EQ(left, files_);
  EXPECT_FALSE(dir_.HoldsNameEndingWith(".zip"));
}

}  // namespace
