/*
 * Drives a Logger on temporary folders to pin down which lines reach the console, the observer and
 * the file, what becomes of lines logged before a folder is set, how old files are pruned and how
 * observers are swapped while other threads log. The fixture gives the logger a file level that
 * tests can change and an observer that records. File contents are checked by flushing the
 * appender and then decoding the file it names.
 */
#include "core/foundation/log/logger.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/util/common_util.h"
#include "foundation/log_test_util.h"
#include "platform/base/file_util.h"
#include "testing/support/temp_dir.h"

namespace {

using logtest::ReadText;
using logtest::SplitLines;

// FileLevel takes no argument, so its level lives in a global. SetUp puts it back to 3 because
// LevelGates leaves it at 7.
int g_file_level = 3;
int FileLevel() { return g_file_level; }

// Keeps lines in arrival order. The lock covers appends from several logging threads, but the
// tests read lines without it, so they may do so only while no other thread is logging to this
// observer.
class RecordingObserver : public im::IMLogObserver {
 public:
  void OnLog(int level, const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.emplace_back(level, line);
  }
  std::vector<std::pair<int, std::string>> lines;

 private:
  std::mutex mutex_;
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_file_level = 3;
    logger_.SetFileLevelSource(&FileLevel);
    logger_.SetConsoleLogEnabled(false);
    logger_.SetLogObserver(&observer_);
  }
  void TearDown() override {
    logger_.SetLogObserver(nullptr);
    logger_.CloseAppender();
  }
  // The text of this opening's log file, after writing out the buffer.
  std::string FileText() {
    logger_.FlushAppender();
    return ReadText(logger_.appender_for_testing()->CurrentLogFilePath());
  }

  // Members are destroyed in reverse order, so the logger goes first, while the observer and the
  // folder still exist.
  nerova::testing::TempDir dir_;
  RecordingObserver observer_;
  Logger logger_;
};

TEST_F(LoggerTest, LevelGates) {
  struct Case {
    int log_level, file_level, level;
    bool console, observer, file;
  };
  // A log level of 0 silences console and observer; otherwise they get lines at or above it. The
  // file takes lines at or above the file level, and also those that pass the log level. So {5, 3,
  // 4} reaches the file alone, while {2, 3, 2} reaches it although 2 is below the file level of 3.
  const Case cases[] = {
      {0, 3, 1, false, false, false}, {0, 3, 2, false, false, false},
      {0, 3, 3, false, false, true},  {0, 3, 6, false, false, true},
      {5, 3, 4, false, false, true},  {5, 3, 6, true, true, true},
      {2, 3, 2, true, true, true},    {2, 3, 1, false, false, false},
      {6, 7, 5, false, false, false}, {6, 7, 6, true, true, true},
  };
  logger_.SetLogDir(dir_.path());
  logger_.SetConsoleLogEnabled(true);
  int n = 0;
  for (const Case& c : cases) {
    logger_.SetLogLevel(c.log_level);
    g_file_level = c.file_level;
    observer_.lines.clear();
    // FileText returns the lines of earlier cases too, so the number keeps a case from matching
    // another one's line.
    const std::string message = "gate case " + std::to_string(n++) + "|end";
    EXPECT_EQ(logger_.ShouldLog(c.level), c.console || c.file) << message;
    ::testing::internal::CaptureStdout();
    logger_.LogLine(c.level, "gate_test.cc", "Gate", 1, message);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find(message) != std::string::npos, c.console) << message;
    EXPECT_EQ(observer_.lines.size(), c.observer ? 1u : 0u) << message;
    if (c.observer && !observer_.lines.empty()) {
      EXPECT_EQ(observer_.lines[0].first, c.level);
      EXPECT_EQ(observer_.lines[0].second, console);
    }
    EXPECT_EQ(FileText().find(message + "\n") != std::string::npos, c.file) << message;
  }
  // Console switched off: the observer still gets the line.
  logger_.SetConsoleLogEnabled(false);
  logger_.SetLogLevel(2);
  observer_.lines.clear();
  ::testing::internal::CaptureStdout();
  logger_.LogLine(4, "f.cc", "F", 1, "quiet console");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(observer_.lines.size(), 1u);
}

TEST_F(LoggerTest, EarlyLinesKeepTheNewestHundredBeforeTheBanner) {
  // No folder is set yet, so these lines wait in the early list. Of 150 lines the newest 100
  // survive, which are 50 to 149.
  for (int i = 0; i < 150; ++i) logger_.LogLine(4, "f.cc", "F", 1, "early " + std::to_string(i));
  logger_.SetLogDir(dir_.path());
  logger_.LogLine(4, "f.cc", "F", 1, "live line");
  const std::string text = FileText();
  std::vector<int> seen;
  for (const std::string& line : SplitLines(text)) {
    const std::size_t at = line.find("|early ");
    // Skips the 7 characters of "|early " to reach the number.
    if (at != std::string::npos) seen.push_back(std::stoi(line.substr(at + 7)));
  }
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], 50 + i);
  const std::size_t banner = text.find("KEV: ======  SDK Version: 7.4.4643\n");
  ASSERT_NE(banner, std::string::npos);
  EXPECT_LT(text.find("|early 149\n"), banner);
  EXPECT_LT(banner, text.find("|live line\n"));
  EXPECT_NE(text.find("KEV: ======  Log Path:    " + dir_.path() + "\n"), std::string::npos);
  EXPECT_NE(text.find("KEV: " + std::string(74, '=') + "\n"), std::string::npos);
}

TEST_F(LoggerTest, SameFolderTwiceWritesOneBannerAndReopeningWritesAnother) {
  logger_.SetLogDir(dir_.path());
  logger_.SetLogDir(dir_.path());
  EXPECT_EQ(Count(FileText(), "SDK Version: "), 1);
  logger_.CloseAppender();
  logger_.LogLine(4, "f.cc", "F", 1, "while closed");
  EXPECT_EQ(logger_.early_line_count_for_testing(), 1u);
  logger_.SetLogDir(dir_.path());
  const std::string text = FileText();
  // Both banners turn up in one file, so reopening the folder appends to the day's file instead of
  // starting it afresh.
  EXPECT_EQ(Count(text, "SDK Version: "), 2);
  EXPECT_NE(text.find("|while closed\n"), std::string::npos);
}

TEST_F(LoggerTest, KeepsAtMostSevenOldLogFiles) {
  std::vector<std::string> logs;
  for (int day = 1; day <= 10; ++day) {
    char name[64];
    snprintf(name, sizeof(name), "nerova_C_202301%02d.vrail", day);
    logs.push_back(dir_.Child(name));
    base::WriteFile(logs.back(), "x");
  }
  const std::string other = dir_.Child("other_20230101.vrail");
  const std::string zip = dir_.Child("nerova_1_2.zip");
  base::WriteFile(other, "x");
  base::WriteFile(zip, "x");
  logger_.SetLogDir(dir_.path());
  // Ten old files less the seven kept leaves three to delete, the oldest ones at indexes 0 to 2.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(base::PathExists(logs[i]), i >= 3) << logs[i];
  EXPECT_TRUE(base::PathExists(other));
  EXPECT_TRUE(base::PathExists(zip));
  std::set<std::string> listed;
  logger_.FlushAppender();
  logger_.ListLogFiles(&listed);
  EXPECT_EQ(listed.size(), 8u);  // seven old ones and today's
  // The set sorts by path and the dates have a fixed width, so the first entry is the oldest file
  // left, that of day 4.
  EXPECT_EQ(*listed.begin(), logs[3]);
}

class LoopingObserver : public im::IMLogObserver {
 public:
  explicit LoopingObserver(Logger* logger) : logger_(logger) {}
  void OnLog(int level, const std::string& line) override {
    ++calls;
    // Logs at the level it was called with, so the nested line passes the same gates and would
    // call back here without end if the logger did not stop it.
    logger_->LogLine(level, "observer.cc", "OnLog", 1, "logged from the observer");
  }
  int calls = 0;

 private:
  Logger* logger_;
};

TEST_F(LoggerTest, AnObserverThatLogsDoesNotRecurse) {
  LoopingObserver looping(&logger_);
  logger_.SetLogObserver(&looping);
  logger_.SetLogLevel(3);
  logger_.SetLogDir(dir_.path());
  // The banner may already have reached the observer, so only calls after this point are compared.
  const int calls_after_banner = looping.calls;
  logger_.LogLine(4, "f.cc", "F", 1, "outer line");
  EXPECT_EQ(looping.calls, calls_after_banner + 1);
  const std::string text = FileText();
  EXPECT_NE(text.find("|outer line\n"), std::string::npos);
  EXPECT_NE(text.find("|logged from the observer\n"), std::string::npos);
}

// Holds its first call until released.
class BlockingObserver : public im::IMLogObserver {
 public:
  void OnLog(int, const std::string&) override {
    entered.count_down();
    release.wait();
    // Set after the wait, so the test sees true only if the held call got past its release before
    // SetLogObserver returned.
    returned.store(true);
  }
  std::latch entered{1};
  std::latch release{1};
  std::atomic<bool> returned{false};
};

TEST_F(LoggerTest, ChangingTheObserverWaitsForTheCallsIntoTheOldOne) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "cleared");
    BlockingObserver blocking;
    RecordingObserver next;
    logger_.SetLogLevel(3);
    logger_.SetLogObserver(&blocking);
    std::thread writer([this] { logger_.LogLine(4, "f.cc", "F", 1, "held line"); });
    blocking.entered.wait();
    std::promise<void> waiting;
    std::future<void> waiting_seen = waiting.get_future();
    // The hook reports that SetLogObserver has begun to wait. A promise can be fulfilled only
    // once, so each round makes its own.
    logger_.SetObserverWaitHookForTesting([&waiting] { waiting.set_value(); });
    // The held call ends only once the change waits for it.
    std::thread releaser([&] {
      // The time limit keeps a failure from hanging the test: if the change never waits, this
      // check fails, but the held call is still released and the writer can be joined.
      EXPECT_EQ(waiting_seen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
      blocking.release.count_down();
    });
    logger_.SetLogObserver(replace ? &next : nullptr);
    EXPECT_TRUE(blocking.returned.load());
    releaser.join();
    writer.join();
    // The hook refers to this round's promise, so it must be gone before the promise is destroyed.
    logger_.SetObserverWaitHookForTesting(nullptr);
    logger_.LogLine(4, "f.cc", "F", 1, "after the change");
    EXPECT_EQ(next.lines.size(), replace ? 1u : 0u);
  }
}

TEST_F(LoggerTest, AnObserverFreedRightAfterItsReplacementIsNeverCalledAgain) {
  logger_.SetLogLevel(3);
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([this, &stop] {
      while (!stop.load()) logger_.LogLine(4, "f.cc", "F", 1, "busy line");
    });
  }
  // Each observer is freed at the end of its round while three threads keep logging. A late call
  // would touch freed memory, which shows as a crash or a sanitizer report, since nothing here is
  // compared.
  for (int i = 0; i < 300; ++i) {
    auto observer = std::make_unique<RecordingObserver>();
    logger_.SetLogObserver(observer.get());
    logger_.SetLogObserver(i % 2 ? nullptr : &observer_);
  }
  stop.store(true);
  for (std::thread& writer : writers) writer.join();
}

// Unregisters itself from inside its own call.
class SelfRemovingObserver : public im::IMLogObserver {
 public:
  explicit SelfRemovingObserver(Logger* logger) : logger_(logger) {}
  void OnLog(int, const std::string&) override {
    ++calls;
    // Changing the observer waits for calls into the old one, but this call is itself such a call;
    // waiting for it would deadlock.
    logger_->SetLogObserver(nullptr);
  }
  int calls = 0;

 private:
  Logger* logger_;
};

TEST_F(LoggerTest, AnObserverMayUnregisterItselfFromItsOwnCall) {
  SelfRemovingObserver observer(&logger_);
  logger_.SetLogLevel(3);
  logger_.SetLogObserver(&observer);
  logger_.LogLine(4, "f.cc", "F", 1, "first");
  logger_.LogLine(4, "f.cc", "F", 1, "second");
  EXPECT_EQ(observer.calls, 1);
}

TEST_F(LoggerTest, NoLineIsStrandedWhileTheFolderChanges) {
  nerova::testing::TempDir other;
  logger_.SetLogDir(dir_.path());
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &stop] {
      for (int i = 0; !stop.load(); ++i) {
        logger_.LogLine(4, "f.cc", "F", 1, "T" + std::to_string(t) + " n:" + std::to_string(i));
      }
    });
  }
  // Even rounds pick the other folder, so round 0 already leaves dir_ and each call is a real
  // change. Round 9 ends in dir_, so the logger is no longer using the other folder when that is
  // deleted on return.
  for (int round = 0; round < 10; ++round) logger_.SetLogDir(round % 2 ? dir_.path() : other.path());
  stop = true;
  for (auto& th : threads) th.join();
  // Open again at the end: nothing may wait in the early list.
  EXPECT_EQ(logger_.early_line_count_for_testing(), 0u);
}

// The log folder the logger makes is the user's alone, as the appender
// promises for its folder: log files are created with the default mode, so
// a folder others can enter would show them every line.
TEST_F(LoggerTest, MakesTheLogFolderPrivate) {
  const std::string folder = dir_.Child("app/logs");
  logger_.SetLogDir(folder);
  logger_.LogLine(kLogError, "f.cc", "F", 1, "a line");
  EXPECT_EQ(Count(FileText(), "a line"), 1);
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LoggerTest, ListLogFilesWithoutAFolder) {
  std::set<std::string> files;
  logger_.ListLogFiles(&files);
  EXPECT_TRUE(files.empty());
}

}  // namespace
