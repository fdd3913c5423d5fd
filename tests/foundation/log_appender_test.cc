#include "core/foundation/log/log_appender.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <ctime>
#include <map>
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

// The lines of |text| that are not the appender's own markers and notes.
std::vector<std::string> PayloadLines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

std::vector<std::string> LogFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* d = opendir(folder.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (CommonUtil::GetFileExtension(e->d_name) == ".vrail") files.push_back(folder + "/" + e->d_name);
    }
    closedir(d);
  }
  return files;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(LogAppenderTest, LinesFromManyThreadsArriveInOrderPerThread) {
  nerova::testing::TempDir dir;
  LogAppender appender;
  appender.Open(0, dir.path().c_str(), "nerova", true);
  // The threads write in rounds of 9600 lines and the buffer is flushed
  // between rounds. A round wakes the writer about twice. When the writer
  // falls behind (a loaded machine), the appender stores a "writer is late"
  // warning in place of each line once the buffer is four-fifths full (about
  // 9,300 of these lines), and refuses lines without a trace once it is full
  // (about 11,300): a round can reach the first but not the second.
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  constexpr int kLinesPerRound = 1200;
  constexpr int kLines = kRounds * kLinesPerRound;
  auto flush = [&appender]() noexcept { appender.Flush(); };
  std::barrier round_end(kThreads, flush);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&appender, &round_end, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "T" + std::to_string(t) + " n:" + std::to_string(i) +
                                 "|some key:some value|another:" + std::string(i % 50, 'z');
        appender.Write(line.c_str());
        if ((i + 1) % kLinesPerRound == 0) round_end.arrive_and_wait();
      }
    });
  }
  for (auto& th : threads) th.join();
  appender.Flush();
  const std::string path = appender.CurrentLogFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(Contains(path, "/nerova_C_"));
  EXPECT_EQ(CommonUtil::GetFileExtension(path), ".vrail");

  // Each thread's lines keep their order; a gap is a line replaced by a
  // warning, so lines and warnings together make up everything logged.
  const std::string text = ReadText(path);
  std::map<int, int> next;
  int total = 0;
  for (const std::string& line : PayloadLines(text, "T")) {
    const int t = std::stoi(line.substr(1));
    const int n = std::stoi(line.substr(line.find("n:") + 2));
    EXPECT_GE(n, next[t]) << "thread " << t;
    next[t] = n + 1;
    ++total;
  }
  const std::string late = "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5, len: ";
  const int replaced = static_cast<int>(PayloadLines(text, late).size());
  EXPECT_EQ(total + replaced, kThreads * kLines) << "replaced:" << replaced;
  EXPECT_TRUE(Contains(text, "log appender mode:0, use mmap:1"));
  appender.Close();
  // The close marker is the last line, and the cache file holds nothing now.
  const std::vector<std::string> lines = SplitLines(ReadText(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(0, 10), "$$$$$$$$$$");
  std::string cache;
  ASSERT_TRUE(base::ReadFileToString(dir.Child("nerova_C.mmap2"), &cache));
  EXPECT_EQ(cache, std::string(LogAppender::kBufferBlockLength, '\0'));
}

TEST(LogAppenderTest, KilledProcessLosesNoLineAndTheNextStartRecoversThem) {
  nerova::testing::TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogAppender appender;
    appender.Open(0, dir.path().c_str(), "nerova", true);
    for (int i = 0; i < 200; ++i) appender.Write(("before kill " + std::to_string(i)).c_str());
    raise(SIGKILL);  // no flush, no close, no exit handlers
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  LogAppender appender;
  appender.Open(0, dir.path().c_str(), "nerova", true);
  appender.Write("after restart");
  appender.Close();

  // Close forgot this opening's file name; the folder holds just one log.
  const std::vector<std::string> candidates = LogFilesIn(dir.path());
  ASSERT_EQ(candidates.size(), 1u);
  const std::string text = ReadText(candidates[0]);
  const std::size_t begin = text.find("~~~~~ begin of mmap ~~~~~\n");
  const std::size_t end = text.find("~~~~~ end of mmap ~~~~~[0,0][");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string recovered = text.substr(begin, end - begin);
  const std::vector<std::string> lines = PayloadLines(recovered, "before kill ");
  ASSERT_EQ(lines.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(lines[i], "before kill " + std::to_string(i));
  // The new opening's lines follow the recovered block.
  EXPECT_GT(text.find("after restart"), end);
  EXPECT_EQ(text.find("before kill", end), std::string::npos);
}

TEST(LogAppenderTest, CacheFileOfTheWrongSizeIsRebuilt) {
  nerova::testing::TempDir dir;
  for (std::size_t size : {std::size_t{1000}, std::size_t{300000}}) {
    // A stale file that starts like a block claiming most of 300000 bytes.
    std::string stale(size, 'g');
    stale[0] = '\x05';
    ASSERT_TRUE(base::WriteFile(dir.Child("nerova_C.mmap2"), stale));
    LogAppender appender;
    appender.Open(0, dir.path().c_str(), "nerova", true);
    EXPECT_TRUE(appender.uses_mmap());
    EXPECT_EQ(base::GetFileSize(dir.Child("nerova_C.mmap2")), 153600);
    appender.Write("fresh line");
    appender.Flush();
    const std::string text = ReadText(appender.CurrentLogFilePath());
    EXPECT_FALSE(Contains(text, "begin of mmap")) << size;
    EXPECT_TRUE(Contains(text, "fresh line\n")) << size;
    appender.Close();
  }
}

// A plain block in the cache file (a note, or a run without compression)
// is taken up as such; it must not turn the rest of a compressing opening
// into bare text that no block reader finds.
TEST(LogAppenderTest, PlainBlockLeftInTheCacheFileKeepsTheOpeningCompressed) {
  nerova::testing::TempDir dir;
  const std::string note = "left by the last run\n";
  std::string cache(LogAppender::kBufferBlockLength, '\0');
  cache[0] = '\x03';
  cache[5] = static_cast<char>(note.size());
  cache.replace(13, note.size(), note);
  ASSERT_TRUE(base::WriteFile(dir.Child("nerova_C.mmap2"), cache));

  LogAppender appender;
  appender.Open(0, dir.path().c_str(), "nerova", true);
  appender.Write("after restart");
  appender.Close();
  const std::vector<std::string> files = LogFilesIn(dir.path());
  ASSERT_EQ(files.size(), 1u);
  const std::vector<LogBlock> blocks = logtest::ReadBlocks(files[0]);
  std::string text;
  int compressed = 0;
  for (const LogBlock& block : blocks) {
    EXPECT_FALSE(block.damaged);
    text += block.text;
    if (block.kind == LogBlock::Kind::kCompressed) ++compressed;
  }
  EXPECT_TRUE(Contains(text, note));
  EXPECT_TRUE(Contains(text, "after restart\n"));
  EXPECT_GE(compressed, 1);
}

TEST(LogAppenderTest, OpeningDeletesLogFilesOlderThanTenDays) {
  nerova::testing::TempDir dir;
  const time_t now = time(nullptr);
  const time_t eleven_days_ago = now - 11 * 86400;
  const time_t nine_days_ago = now - 9 * 86400;
  auto make = [&](const std::string& name, time_t when) {
    const std::string path = dir.Child(name);
    base::WriteFile(path, "x");
    struct utimbuf times = {when, when};
    utime(path.c_str(), &times);
    return path;
  };
  const std::string old_log = make("nerova_C_20200101.vrail", eleven_days_ago);
  const std::string old_zip = make("nerova_1_2.zip", eleven_days_ago);
  const std::string recent_log = make("nerova_C_20200102.vrail", nine_days_ago);
  const std::string old_other = make("notes.txt", eleven_days_ago);
  ASSERT_TRUE(base::CreateDirectory(dir.Child("old")));
  const std::string sub_log = dir.Child("old/a.vrail");
  const std::string sub_other = dir.Child("old/keep.db");
  base::WriteFile(sub_log, "x");
  base::WriteFile(sub_other, "x");
  struct utimbuf times = {eleven_days_ago, eleven_days_ago};
  utime(dir.Child("old").c_str(), &times);

  LogAppender appender;
  appender.Open(0, dir.path().c_str(), "nerova", true);
  appender.Close();
  EXPECT_FALSE(base::PathExists(old_log));
  EXPECT_TRUE(base::PathExists(old_zip));
  EXPECT_TRUE(base::PathExists(recent_log));
  EXPECT_TRUE(base::PathExists(old_other));
  EXPECT_FALSE(base::PathExists(sub_log));
  EXPECT_TRUE(base::PathExists(sub_other));
}

// Clocks the test moves by hand.
std::atomic<int64_t> g_wall{0};
std::atomic<uint64_t> g_steady{0};

TEST(LogAppenderTest, ClockJumpAndClockGoingBack) {
  nerova::testing::TempDir dir;
  g_wall = time(nullptr);
  g_steady = 1000000;
  LogAppender appender;
  appender.SetClockForTesting({[] { return g_wall.load(); }, [] { return g_steady.load(); }});
  appender.Open(0, dir.path().c_str(), "nerova", true);
  appender.Write("first");
  appender.Flush();
  const std::string path = appender.CurrentLogFilePath();

  // The wall clock runs 1000 s ahead while the monotonic clock moves 10 s.
  g_wall += 1000;
  g_steady += 10000;
  appender.Write("after jump");
  appender.Flush();
  EXPECT_TRUE(Contains(ReadText(path), "[F][ last log file:" + path + " from "));
  EXPECT_TRUE(Contains(ReadText(path), "time_diff:1000, tick_diff:10000\n"));

  // The wall clock goes back an hour: lines go on into the same file.
  g_wall -= 3600;
  g_steady += 1000;
  appender.Write("after going back");
  appender.Flush();
  EXPECT_TRUE(Contains(ReadText(path), "after going back\n"));
  EXPECT_EQ(appender.CurrentLogFilePath(), path);
  appender.Close();
}

// Going back to the last file is for lines of the same folder: an opening
// on another folder while the wall clock is behind the last write writes its
// own file there.
TEST(LogAppenderTest, ClockBehindTheLastWriteOfAnotherFolder) {
  nerova::testing::TempDir first;
  nerova::testing::TempDir second;
  g_wall = time(nullptr);
  g_steady = 1000000;
  LogAppender appender;
  appender.SetClockForTesting({[] { return g_wall.load(); }, [] { return g_steady.load(); }});
  appender.Open(0, first.path().c_str(), "nerova", true);
  appender.Write("in the first folder");
  appender.Flush();
  const std::string first_path = appender.CurrentLogFilePath();
  appender.Close();

  g_wall -= 60;
  g_steady += 1000;
  appender.Open(0, second.path().c_str(), "nerova", true);
  appender.Write("in the second folder");
  appender.Flush();
  const std::string second_path = appender.CurrentLogFilePath();
  EXPECT_EQ(second_path.rfind(second.path() + "/", 0), 0u);
  EXPECT_TRUE(Contains(ReadText(second_path), "in the second folder\n"));
  EXPECT_FALSE(Contains(ReadText(first_path), "in the second folder"));
  appender.Close();
}

TEST(LogAppenderTest, LongLinesAreCutAndSecondOpenOnlyLeavesANote) {
  nerova::testing::TempDir dir;
  LogAppender appender;
  appender.Open(0, dir.path().c_str(), "nerova", true);
  appender.Open(0, dir.path().c_str(), "nerova", true);
  const std::string huge(20000, 'L');
  appender.Write(huge.c_str());
  appender.Flush();
  const std::string text = ReadText(appender.CurrentLogFilePath());
  EXPECT_TRUE(Contains(text, "\n" + std::string(16254, 'L') + "\n"));
  EXPECT_FALSE(Contains(text, std::string(16255, 'L')));
  EXPECT_TRUE(Contains(text, "appender has already been opened. dir:" + dir.path() + " nameprefix:nerova"));
  appender.Close();
}

TEST(LogAppenderTest, WithoutAFolderNothingReachesTheDisk) {
  LogAppender appender;
  appender.Open(0, "", "nerova", true);
  EXPECT_FALSE(appender.uses_mmap());
  appender.Write("nowhere");
  appender.Flush();
  EXPECT_EQ(appender.CurrentLogFilePath(), "");
  appender.Close();
}

}  // namespace
