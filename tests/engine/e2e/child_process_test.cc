// The pieces the end-to-end tests stand on: a child process read line by
// line with deadlines, and the line protocol's words and fields.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/line_command.h"

namespace e2e_test {
namespace {

using nerova::testing::ChildProcess;
using nerova::testing::LineCommand;
using std::chrono::milliseconds;

TEST(ChildProcessTest, WaitsMatchInAnyOrderAndConsumeOnlyTheLineTheyMatch) {
  ChildProcess child;
  std::vector<std::string> observed;
  child.SetLineObserver([&](const std::string& line) { observed.push_back(line); });
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "echo one; echo two; read x; echo got $x; printf tail"}));

  EXPECT_EQ(child.WaitForLine(std::regex("^two$"), milliseconds(5000)), "two");
  EXPECT_EQ(child.WaitForLine(std::regex("^one$"), milliseconds(5000)), "one");
  // Consumed: "one" is not found again, and nothing comes before input.
  EXPECT_EQ(child.WaitForLine(std::regex("^(one|got)"), milliseconds(50)), std::nullopt);

  ASSERT_TRUE(child.WriteLine("x"));
  EXPECT_EQ(child.WaitForLine(std::regex("^got"), milliseconds(5000)), "got x");
  // A last line without its line break counts once the output closes, and
  // a wait after the end answers at once.
  EXPECT_EQ(child.WaitForLine(std::regex("^tail$"), milliseconds(5000)), "tail");
  EXPECT_EQ(child.WaitForLine(std::regex("never"), milliseconds(60000)), std::nullopt);
  EXPECT_TRUE(child.output_closed());
  EXPECT_EQ(child.WaitForExit(milliseconds(5000)), 0);
  EXPECT_EQ(observed, std::vector<std::string>({"one", "two", "got x", "tail"}));
  EXPECT_EQ(child.lines(), observed);
}

// A wait given the pattern's text checks the literal start first: a prefix
// longer than what the pattern requires would skip a line it matches.
TEST(ChildProcessTest, TheLiteralStartOfAPatternIsOnlyWhatEveryMatchBeginsWith) {
  const struct {
    const char* pattern;
    const char* prefix;
  } cases[] = {
      {"^result send ", "result send "},
      {"^ready$", "ready"},
      {"^event message.*text=x", "event message"},
      {"^ab+c", "ab"},
      {"^ab?c", "a"},
      {"^ab*c", "a"},
      {"^ab{0,2}c", "a"},
      {"^a\\.b", "a"},
      {"^(one|got)", ""},
      {"^a|b", ""},
      {"^[ab]c", ""},
      {"result send ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChildProcess::AnchoredPrefix(c.pattern), c.prefix) << c.pattern;

  // Waiting by the pattern's text finds the same lines, in any order, among
  // many that share part of the start.
  ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "echo result sent; echo ac; echo b; echo result send x; echo abbc"}));
  EXPECT_EQ(child.WaitForLine(std::string("^result send "), milliseconds(5000)), "result send x");
  EXPECT_EQ(child.WaitForLine(std::string("^ab?c"), milliseconds(5000)), "ac");
  EXPECT_EQ(child.WaitForLine(std::string("^a|b"), milliseconds(5000)), "b");
  EXPECT_EQ(child.WaitForLine(std::string("^a|b"), milliseconds(5000)), "abbc");
  EXPECT_EQ(child.WaitForLine(std::string("^result"), milliseconds(5000)), "result sent");
  EXPECT_EQ(child.WaitForExit(milliseconds(5000)), 0);
}

TEST(ChildProcessTest, KillEndsAChildThatWouldRunOnAndWritingToItFailsAfterwards) {
  ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/cat", {}));
  EXPECT_EQ(child.WaitForExit(milliseconds(50)), std::nullopt);
  child.Kill();
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.WaitForExit(milliseconds(0)), 128 + 9);
  // The pipe's reader is gone: a write fails instead of raising SIGPIPE.
  EXPECT_FALSE(child.WriteLine("after the end"));
  EXPECT_FALSE(ChildProcess().Start("/nonexistent/program", {}));
}

TEST(ChildProcessTest, TheChildGetsNoDescriptorOfTheParentBeyondItsPipes) {
  // A descriptor open without close-on-exec, as Asio opens its sockets.
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "ls /proc/$$/fd"}));
  EXPECT_EQ(child.WaitForExit(milliseconds(5000)), 0);
  close(leaked);
  std::vector<std::string> fds = child.lines();
  EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(leaked)), 0) << ::testing::PrintToString(fds);
  EXPECT_EQ(std::count(fds.begin(), fds.end(), "1"), 1);
}

TEST(LineCommandTest, WordsOptionsAndFields) {
  const LineCommand c = LineCommand::Parse("  init  port=4000 key= device=a=b extra\r");
  EXPECT_EQ(c.name(), "init");
  EXPECT_EQ(c.words(), std::vector<std::string>({"port=4000", "key=", "device=a=b", "extra"}));
  EXPECT_EQ(c.Option("port"), "4000");
  EXPECT_EQ(c.Option("device"), "a=b");
  EXPECT_TRUE(c.HasOption("key"));
  EXPECT_EQ(c.Option("key", "fallback"), "");
  EXPECT_EQ(c.Option("home", "fallback"), "fallback");
  EXPECT_EQ(c.Word(3), "extra");
  EXPECT_EQ(c.Word(4), "");
  EXPECT_EQ(LineCommand::Parse("   ").name(), "");

  const struct {
    std::string value;
    std::string field;
  } kFields[] = {
      {"OK", "m=OK"},
      {"", "m=\"\""},
      {"two words", "m=\"two words\""},
      {"say \"hi\"\\", "m=\"say \\\"hi\\\"\\\\\""},
      {"line\nbreak\r\tend", "m=\"line\\nbreak\\r\\tend\""},
  };
  for (const auto& row : kFields) EXPECT_EQ(LineCommand::FormatField("m", row.value), row.field) << row.value;
}

}  // namespace
}  // namespace e2e_test
