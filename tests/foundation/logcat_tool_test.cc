// Runs the nerova-logcat tool on a log file written by the appender, with a
// damaged tail, and checks what a support engineer would read.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/foundation/log/log_appender.h"
#include "platform/base/file_util.h"
#include "testing/support/temp_dir.h"

namespace {

std::string ToolPath() {
  const char* dir = std::getenv("NEROVA_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/tools/logcat/nerova-logcat";
}

// Runs |command|, returns its standard output and sets |*status|.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  *status = pclose(pipe);
  return out;
}

TEST(LogcatToolTest, PrintsLinesAndSurvivesADamagedTail) {
  if (!base::PathExists(ToolPath())) GTEST_SKIP() << "nerova-logcat not built";
  nerova::testing::TempDir dir;
  std::string path;
  {
    LogAppender appender;
    appender.Open(0, dir.path().c_str(), "nerova", true);
    appender.Write("first block line");
    appender.Flush();
    appender.Write("second block line");
    appender.Flush();
    path = appender.CurrentLogFilePath();
    appender.Close();
  }
  std::string data;
  ASSERT_TRUE(base::ReadFileToString(path, &data));
  // Damage: cut the file inside its last block and add junk.
  ASSERT_TRUE(base::WriteFile(path, data.substr(0, data.size() - 7) + "\x05junk"));

  int status = -1;
  const std::string out = RunCommand(ToolPath() + " '" + path + "' 2>/dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(out.find("first block line\n"), std::string::npos) << out;
  EXPECT_NE(out.find("second block line\n"), std::string::npos) << out;
  EXPECT_NE(out.find("log appender mode:0, use mmap:1\n"), std::string::npos) << out;

  RunCommand(ToolPath() + " '" + dir.Child("missing") + "' 2>/dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  RunCommand(ToolPath() + " 2>/dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
