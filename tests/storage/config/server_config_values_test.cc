/*
 * Feeds configuration texts to ServerConfigValues and checks what its getters give back for good,
 * malformed and missing members. Each case starts from a fresh object, calls Set with a version, a
 * JSON text and an interval, and then reads the members as numbers, strings, nested JSON or
 * switches. Members are expected to be JSON strings, even when they hold numbers or further JSON.
 * Set also derives the log level and the table of command limits, so these are checked after it.
 */
#include "core/storage/config/server_config_values.h"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/json/json_writer.h"

namespace {

// A configuration object whose members are the given texts.
std::string ConfigText(const std::map<std::string, std::string>& members) {
  imjson::Value object(imjson::ObjectValue);
  // Each value is stored as a JSON string, so "5" stays text and nested JSON is escaped by the
  // serializer.
  for (const auto& [key, text] : members) object[key] = imjson::Value(text);
  return imjson::Serialize(object);
}

// The whole text must be digits: " 5" and "0x10" give 0 instead of the part that could be read.
// The largest 64-bit value is kept, and one more gives 0 instead of wrapping or stopping at the
// maximum.
TEST(ServerConfigValuesTest, UInt64ReadsDecimalDigitsOnly) {
  ServerConfigValues values;
  ASSERT_TRUE(values.Set(1, ConfigText({{"octal_looking", "010"},
                                        {"eight", "08"},
                                        {"hex", "0x10"},
                                        {"empty", ""},
                                        {"letters", "abc"},
                                        {"negative", "-1"},
                                        {"spaced", " 5"},
                                        {"max", "18446744073709551615"},
                                        {"overflow", "18446744073709551616"}}),
                         60));
  struct Case {
    const char* key;
    uint64_t expected;
  } cases[] = {
      // Leading zeros are not an octal prefix: the text is decimal.
      {"octal_looking", 10}, {"eight", 8}, {"hex", 0}, {"empty", 0}, {"letters", 0},
      {"negative", 0}, {"spaced", 0}, {"max", UINT64_MAX}, {"overflow", 0}, {"absent", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(values.GetUInt64(c.key), c.expected) << c.key;
}

TEST(ServerConfigValuesTest, MembersOfTheWrongKindCountAsAbsent) {
  ServerConfigValues values;
  // "text" holds an object written inside a string, which GetValue parses. "object" holds a real
  // object and therefore reads as null.
  ASSERT_TRUE(values.Set(1, R"({"number":5,"object":{"a":"1"},"text":"{\"a\":1}"})", 0));
  EXPECT_EQ(values.GetUInt64("number"), 0u);
  EXPECT_EQ(values.GetString("number"), "");
  EXPECT_EQ(values.GetValue("object").GetType(), imjson::NullValue);
  imjson::Value parsed = values.GetValue("text");
  ASSERT_EQ(parsed.GetType(), imjson::ObjectValue);
  EXPECT_EQ(parsed["a"].ToInt(), 1);
  EXPECT_EQ(values.GetValue("absent").GetType(), imjson::NullValue);
}

// A level outside 1 to 7, an empty text or a text without digits falls back to 3.
TEST(ServerConfigValuesTest, FileLogLevelAcceptsOneToSeven) {
  struct Case {
    const char* text;
    uint32_t level;
  } cases[] = {{"0", 3}, {"8", 3}, {"abc", 3}, {"7", 7}, {"1", 1}, {"", 3}};
  for (const Case& c : cases) {
    ServerConfigValues values;
    ASSERT_TRUE(values.Set(1, ConfigText({{"file_log_level", c.text}}), 0));
    EXPECT_EQ(values.file_log_level(), c.level) << c.text;
  }
}

// A refused text still moves the version from 1 to 2 and the interval from 60 to 90. The object,
// its text and the level derived from it stay as they were, so a false return does not mean that
// nothing changed.
TEST(ServerConfigValuesTest, TextThatIsNotAnObjectKeepsTheOldObject) {
  ServerConfigValues values;
  ASSERT_TRUE(values.Set(1, ConfigText({{"file_log_level", "6"}}), 60));
  EXPECT_FALSE(values.Set(2, "[1,2]", 90));
  EXPECT_EQ(values.version(), 2u);
  EXPECT_EQ(values.json_text(), ConfigText({{"file_log_level", "6"}}));  // the text of the object in use
  EXPECT_EQ(values.expired_interval(), 90u);
  EXPECT_EQ(values.GetUInt64("file_log_level"), 6u);
  EXPECT_EQ(values.file_log_level(), 6u);
}

TEST(ServerConfigValuesTest, CommandLimitsTakeCompleteEntriesOnly) {
  ServerConfigValues values;
  std::string limits =
      R"([{"command":"a.b","interval":5,"count":20},)"
      R"({"command":"no.count","interval":5},)"
      R"({"command":"text.interval","interval":"5","count":1},)"
      R"({"command":7,"interval":5,"count":1},)"
      R"({"command":"a.b","interval":10,"count":2}])";
  ASSERT_TRUE(values.Set(1, ConfigText({{"command_frequency_limit", limits}}), 0));
  // Only "a.b" is left: one entry lacks its count, one has its interval as a string, and one has a
  // number as its command.
  EXPECT_EQ(values.command_limits().size(), 1u);
  CommandFrequencyLimit limit = values.GetCommandFrequencyLimit("a.b");
  EXPECT_TRUE(limit.IsValid());
  // A later entry for the same command updates it.
  EXPECT_EQ(limit.interval, 10u);
  EXPECT_EQ(limit.count, 2u);
  // An unknown command gives a limit that is not valid, so callers must check IsValid before using
  // the numbers.
  EXPECT_FALSE(values.GetCommandFrequencyLimit("no.count").IsValid());

  // A new configuration without the key clears the table.
  ASSERT_TRUE(values.Set(2, "{}", 0));
  EXPECT_TRUE(values.command_limits().empty());
}

// Only the string "0" turns a switch off. The JSON number 0 is of the wrong kind and counts as
// absent, and "off" is not a digit text, so both leave the switch on.
TEST(ServerConfigValuesTest, SwitchesAreOnUnlessADigitTextSaysZero) {
  ServerConfigValues values;
  ASSERT_TRUE(values.Set(1, R"({"zero":"0","one":"1","word":"off","number":0})", 0));
  EXPECT_FALSE(values.GetSwitch("zero"));
  EXPECT_TRUE(values.GetSwitch("one"));
  EXPECT_TRUE(values.GetSwitch("word"));
  EXPECT_TRUE(values.GetSwitch("number"));
  EXPECT_TRUE(values.GetSwitch("absent"));
}

}  // namespace
