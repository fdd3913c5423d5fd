/*
 * Pins the exact text of formatted messages, source locations and whole log lines. The expected
 * line is built from the same process and thread ids that LogLayout sees, since both run on the
 * test's thread; the time varies, so it is matched by pattern only.
 */
#include "core/foundation/log/log_layout.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/foundation/log/format_string.h"

namespace {

TEST(FormatStringTest, StackHeapAndOverflowLimits) {
  EXPECT_EQ(FormatString(nullptr), "");
  EXPECT_EQ(FormatString("code:%d|msg:%s", 7, "x"), "code:7|msg:x");
  struct Case {
    std::size_t length;
    bool fits;
  };
  // 1023 fits the stack buffer, 1024 takes the heap pass; 32767 is the most
  // the heap pass keeps.
  for (Case c : {Case{0, true}, Case{1023, true}, Case{1024, true}, Case{32767, true},
                 Case{32768, false}, Case{100000, false}}) {
    const std::string text(c.length, 'a');
    const std::string out = FormatString("%s", text.c_str());
    if (c.fits) {
      EXPECT_EQ(out, text) << c.length;
    } else {
      // The message gives the full length that was asked for, such as 32768, not the size of a
      // buffer.
      EXPECT_EQ(out, "FormatString failed because of log line too large: " + std::to_string(c.length));
    }
  }
}

TEST(LogLayoutTest, LocationRules) {
  const struct {
    const char* file;
    int line;
    const char* location;
  } cases[] = {
      {"common_util.cpp", 1174, "common_util.cpp:1174"},
      {"/src/a/common_util.cpp", 0, "common_util.cpp"},
      {"a/b\\c.cc", 12, "c.cc:12"},     // slash before backslash: the part after "\"
      {"a\\b/c.cc", 12, "c.cc:12"},
      {"", 3, ":3"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLocation(c.file, c.line), c.location) << c.file;
}

TEST(LogLayoutTest, LineShapeToTheCharacter) {
  const std::string line =
      LogLayout(5, "src/common_util.cpp", "MakeAddressList", 1174, "getaddrinfo failed: x", true);
  const std::string ids = std::to_string(getpid()) + "-" + std::to_string(syscall(SYS_gettid));
  std::string ids_padded = ids;
  // The ids are padded to 16 columns but never cut: max keeps resize from shortening a longer
  // pair.
  ids_padded.resize(std::max<std::size_t>(16, ids.size()), ' ');
  std::string location = "common_util.cpp:1174";
  location.resize(40, ' ');
  std::string function = "MakeAddressList";
  function.resize(40, ' ');
  const std::regex time_re(R"(KEV: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  ASSERT_GE(line.size(), 28u);
  // The prefix is 29 characters: 5 for "KEV: ", 10 for the date, a blank, 12 for the time and a
  // blank. The level letter is therefore at index 29.
  EXPECT_TRUE(std::regex_match(line.substr(0, 29), time_re)) << line;
  EXPECT_EQ(line.substr(29), "W " + ids_padded + "|-" + location + function +
                                 "|getaddrinfo failed: x\n");

  // A 45-character location is not cut; the function follows it directly.
  const std::string long_file(40, 'f');
  const std::string long_line = LogLayout(4, long_file, "Fn", 12345, "m", true);
  EXPECT_NE(long_line.find("|-" + long_file + ":12345Fn"), std::string::npos);

  // A level outside 1..7 has no letter: two blanks before the ids.
  const std::string no_letter = LogLayout(9, "f.cc", "F", 1, "m", true);
  // Index 28 is the blank that ends the time. With no letter only the separator blank follows, so
  // the ids start at index 30 instead of 31.
  EXPECT_EQ(no_letter.substr(28, 2 + ids.size()), "  " + ids);
  // With false as the last argument the message gets its newline but no prefix.
  EXPECT_EQ(LogLayout(4, "f.cc", "F", 1, "only", false), "only\n");
}

}  // namespace
