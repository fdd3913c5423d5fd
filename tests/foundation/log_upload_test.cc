#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/log/log_upload_delegate.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "platform/base/file_util.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint64_t kTinyId = 144115;

uint64_t FixedWallClockMs() { return 1'700'000'000'123; }

// What the fake delegate stores and records; owned by the test, so it
// outlives the logger that owns the delegate.
struct UploadState {
  struct Upload {
    std::string zip_path;
    bool zip_existed = false;
    uint32_t last_upload_time_then = 0;
    LogUploadDelegate::UploadDoneCallback done;
  };
  uint32_t last_upload_time = 0;
  std::optional<uint64_t> tiny_id = kTinyId;
  std::vector<Upload> uploads;
};

class FakeUploadDelegate : public LogUploadDelegate {
 public:
  explicit FakeUploadDelegate(UploadState* state) : state_(state) {}
  uint32_t GetLogLastUploadTime() override { return state_->last_upload_time; }
  void SetLogLastUploadTime(uint32_t seconds) override { state_->last_upload_time = seconds; }
  std::optional<uint64_t> GetLoginTinyId() override { return state_->tiny_id; }
  void UploadLogFile(const std::string& zip_path, UploadDoneCallback done) override {
    state_->uploads.push_back(
        {zip_path, base::PathExists(zip_path), state_->last_upload_time, std::move(done)});
  }

 private:
  UploadState* state_;
};

// A logger with its own log folder and a fake delegate.
struct Rig {
  Rig() {
    logger.SetConsoleLogEnabled(false);
    logger.SetLogUploadDelegate(std::make_unique<FakeUploadDelegate>(&state));
  }
  ~Rig() { logger.CloseAppender(); }

  // Opens the log folder beside an older day's file; returns the listed
  // files (the older one and the current one).
  std::set<std::string> OpenLogs() {
    EXPECT_TRUE(base::WriteFile(dir.Child("nerova_C_20230810.vrail"), "an older day"));
    logger.SetLogDir(dir.path());
    logger.FlushAppender();
    std::set<std::string> files;
    logger.ListLogFiles(&files);
    EXPECT_EQ(files.size(), 2u);
    return files;
  }

  nerova::testing::TempDir dir;
  UploadState state;
  Logger logger;
};

class LogUploadTest : public ::testing::Test {
 protected:
  LogUploadTest() {
    SetSystemClockForTesting(&FixedWallClockMs);
    now_ = static_cast<uint32_t>(GetServerTimeSeconds());
  }
  ~LogUploadTest() override { SetSystemClockForTesting(nullptr); }

  base::test::TaskEnvironment env_;
  uint32_t now_ = 0;
};

TEST_F(LogUploadTest, TimerCallsWithin30SecondsMakeOneUpload30SecondsAfterTheLast) {
  Rig rig;
  rig.OpenLogs();
  rig.logger.StartUploadLogFileTimer();
  env_.FastForwardBy(base::Seconds(10));
  rig.logger.StartUploadLogFileTimer();
  env_.FastForwardBy(base::Seconds(29));
  EXPECT_TRUE(rig.state.uploads.empty());
  EXPECT_TRUE(rig.logger.IsUploadTimerRunning());
  env_.FastForwardBy(base::Seconds(1));
  EXPECT_EQ(rig.state.uploads.size(), 1u);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(rig.state.uploads.size(), 1u);
  EXPECT_FALSE(rig.logger.IsUploadTimerRunning());
}

// Calls every 20 s, each inside the 30 s delay: the attempt still comes 60 s
// after the first call, not only once the calls stop.
TEST_F(LogUploadTest, CallsThatKeepComingDoNotPostponeTheUploadForEver) {
  Rig rig;
  rig.OpenLogs();
  std::vector<int64_t> uploaded_at;
  for (int64_t second = 0; second < 300; second += 20) {
    rig.logger.StartUploadLogFileTimer();
    env_.FastForwardBy(base::Seconds(20));
    if (rig.state.uploads.size() > uploaded_at.size()) uploaded_at.push_back(second + 20);
  }
  EXPECT_EQ(uploaded_at, std::vector<int64_t>{Logger::kUploadMaxWaitSeconds});
}

TEST_F(LogUploadTest, AnAttemptRunsOnlyWhenDueWithALoginAndFiles) {
  struct Case {
    const char* name;
    uint32_t last_upload_time;
    bool login;
    bool files;
    bool uploads;
  };
  const Case cases[] = {
      {"exactly 7200 s since the last", now_ - 7200, true, true, true},
      {"7199 s since the last", now_ - 7199, true, true, false},
      {"never uploaded", 0, true, true, true},
      // In 32 bits this would wrap to 7199 and be due on every attempt.
      {"a stored time near 2^32", std::numeric_limits<uint32_t>::max() - 100, true, true, false},
      {"no login", 0, false, true, false},
      {"no log files", 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.state.last_upload_time = c.last_upload_time;
    if (!c.login) rig.state.tiny_id.reset();
    if (c.files) rig.OpenLogs();
    rig.logger.UploadLogFile();
    if (!c.uploads) {
      EXPECT_TRUE(rig.state.uploads.empty());
      EXPECT_EQ(rig.state.last_upload_time, c.last_upload_time);
      EXPECT_FALSE(rig.dir.HoldsNameEndingWith(".zip"));
      continue;
    }
    ASSERT_EQ(rig.state.uploads.size(), 1u);
    EXPECT_EQ(rig.state.last_upload_time, now_);
    EXPECT_TRUE(rig.state.uploads[0].zip_existed);
    EXPECT_EQ(rig.state.uploads[0].zip_path.rfind(rig.dir.path() + "/nerova_144115_", 0), 0u);
  }
}

TEST_F(LogUploadTest, ResultDecidesWhetherTheLogsGoAndTheZipAlwaysGoes) {
  for (const int32_t code : {0, 6008}) {
    SCOPED_TRACE(code);
    Rig rig;
    const std::set<std::string> files = rig.OpenLogs();
    rig.logger.UploadLogFile();
    ASSERT_EQ(rig.state.uploads.size(), 1u);
    UploadState::Upload& upload = rig.state.uploads[0];
    // Recorded before the transfer started, not when its result came.
    EXPECT_EQ(upload.last_upload_time_then, now_);

    std::move(upload.done).Run(code);
    EXPECT_FALSE(base::PathExists(upload.zip_path));
    for (const std::string& file : files) EXPECT_EQ(base::PathExists(file), code != 0) << file;
    EXPECT_EQ(rig.state.last_upload_time, now_);
  }
}

// A process that ends during an upload leaves its archive behind, and each
// later attempt would add another: the next attempt deletes the leftovers of
// this logger's naming, but not an archive whose transfer is still running.
TEST_F(LogUploadTest, LeftoverArchivesGoBeforePackingButNotOneUnderWay) {
  Rig rig;
  rig.OpenLogs();
  const std::string leftover = rig.dir.Child("nerova_144115_20230810000000_20230810010000.zip");
  const std::string foreign = rig.dir.Child("notes.zip");
  ASSERT_TRUE(base::WriteFile(leftover, "an upload that never finished"));
  ASSERT_TRUE(base::WriteFile(foreign, "not ours"));

  rig.logger.UploadLogFile();
  ASSERT_EQ(rig.state.uploads.size(), 1u);
  EXPECT_FALSE(base::PathExists(leftover));
  EXPECT_TRUE(base::PathExists(foreign));

  // Due again while the first transfer is still under way.
  rig.state.last_upload_time = now_ - 7200;
  rig.logger.UploadLogFile();
  ASSERT_EQ(rig.state.uploads.size(), 2u);
  ASSERT_NE(rig.state.uploads[0].zip_path, rig.state.uploads[1].zip_path);
  EXPECT_TRUE(base::PathExists(rig.state.uploads[0].zip_path));
  EXPECT_TRUE(base::PathExists(rig.state.uploads[1].zip_path));

  for (UploadState::Upload& upload : rig.state.uploads) {
    std::move(upload.done).Run(6008);
    EXPECT_FALSE(base::PathExists(upload.zip_path));
  }
}

// The result of a transfer that outlives its logger is dropped.
TEST_F(LogUploadTest, AResultAfterTheLoggerIsGoneIsDropped) {
  LogUploadDelegate::UploadDoneCallback done;
  {
    Rig rig;
    rig.OpenLogs();
    rig.logger.UploadLogFile();
    ASSERT_EQ(rig.state.uploads.size(), 1u);
    done = std::move(rig.state.uploads[0].done);
  }
  std::move(done).Run(0);
}

}  // namespace
