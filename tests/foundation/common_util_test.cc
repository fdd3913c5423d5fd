/*
 * Checks the string, encoding, time, file, address and id helpers of CommonUtil, largely through
 * tables of inputs and expected results with malformed input among them. Results that depend on
 * time or chance are made repeatable with a fake clock and a seeded generator, and files live in a
 * temporary folder. The clock override and the logger's observer are process-wide, so each test
 * that changes them has to put them back before its local objects go away. For the logger,
 * LogCapture does this through its scope.
 */
#include "core/foundation/util/common_util.h"

#include <openssl/md5.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/foundation/time/time_util.h"
#include "platform/base/file_util.h"
#include "testing/support/simple_test_tick_clock.h"
#include "testing/support/temp_dir.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(CommonUtilTest, StringHelpers) {
  struct SplitCase {
    std::string text, delimiter;
    Pieces pieces;
  };
  // Empty text gives no pieces at all, while a leading or doubled delimiter gives an empty piece.
  // An empty delimiter leaves the text whole.
  const SplitCase splits[] = {
      {"a,,b,", ",", {"a", "", "b"}}, {"", ",", {}},          {"abc", ",", {"abc"}},
      {",a", ",", {"", "a"}},          {"a::b", "::", {"a", "b"}}, {"ab", "", {"ab"}},
  };
  for (const SplitCase& c : splits) {
    Pieces out;
    CommonUtil::SplitString(c.text, &out, c.delimiter);
    EXPECT_EQ(out, c.pieces) << c.text;
  }
  EXPECT_EQ(CommonUtil::JoinString({"a", "b", "c"}, "|"), "a|b|c");
  EXPECT_EQ(CommonUtil::JoinString({}, "|"), "");

  std::string s = "aXaXa";
  CommonUtil::ReplaceAll(&s, "a", "aa");  // the replacement is not searched again
  EXPECT_EQ(s, "aaXaaXaa");
  CommonUtil::ReplaceAll(&s, "", "z");  // must not loop
  EXPECT_EQ(s, "aaXaaXaa");

  std::string like = "50%_off";
  CommonUtil::EscapeSqlLike(&like);
  // The literal doubles each backslash; the value is 50\%\_off, one backslash before each marker.
  EXPECT_EQ(like, "50\\%\\_off");
  // The escape character is escaped too, before the markers.
  std::string with_escape = "a\\%b\\";
  CommonUtil::EscapeSqlLike(&with_escape);
  EXPECT_EQ(with_escape, "a\\\\\\%b\\\\");

  // Just spaces are trimmed; a tab stops the trimming and stays.
  EXPECT_EQ(CommonUtil::TrimString("  \ta b\t  "), "\ta b\t");
  EXPECT_EQ(CommonUtil::TrimString("   "), "");
  // Empty text passes, so a caller that needs a number must test for emptiness itself.
  EXPECT_TRUE(CommonUtil::IsDigits(""));
  EXPECT_TRUE(CommonUtil::IsDigits("0129"));
  EXPECT_FALSE(CommonUtil::IsDigits("12a"));
  // The last two bytes are one accented capital in UTF-8. They must stay as they are: lower-casing
  // works on ASCII letters, and changing single bytes would break the character.
  std::string lower = "AbC-Z\xC3\x89";
  CommonUtil::ToLower(&lower);
  EXPECT_EQ(lower, "abc-z\xC3\x89");
}

TEST(CommonUtilTest, HexRoundTripAndBadInput) {
  // The length is given because the first byte is zero and would end a C string. 7f and 80 lie on
  // either side of the sign bit.
  const std::string bytes("\x00\x01\x7f\x80\xfe\xff", 6);
  const std::string hex = CommonUtil::HexEncode(bytes.data(), bytes.size());
  EXPECT_EQ(hex, "00017f80feff");
  EXPECT_EQ(CommonUtil::HexEncode(nullptr, 0), "");

  struct Case {
    std::string hex;
    std::size_t capacity;
    std::size_t decoded;
  };
  const Case cases[] = {
      {"00017F80FEFF", 16, 6},  // upper case
      {"00017f80feff", 3, 3},   // capped by the capacity
      {"0001f", 16, 2},         // odd length: the last digit is ignored
      {"00zz11", 16, 1},        // stops at the bad pair
      {"", 16, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[16] = {};
    EXPECT_EQ(CommonUtil::HexDecode(c.hex, out, c.capacity), c.decoded) << c.hex;
    // Output is compared up to the decoded count, so "0001f" is checked against the two bytes 00
    // 01.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.decoded), bytes.substr(0, c.decoded))
        << c.hex;
  }
}

// The id is the key digest (the last character left out) of prefix, clock
// and random number; OpenSSL's MD5 over the same text is the reference.
TEST(CommonUtilTest, RandomStringIsTheDigestOfPrefixClockAndRandom) {
  base::SimpleTestTickClock clock;
  clock.SetNowTicks(base::TimeTicks() + base::Milliseconds(1234));
  SetSteadyClockForTesting(&clock);
  // Two generators with the same seed draw the same numbers, so the twin tells which number went
  // into the id.
  RandomGenerator random(7), twin(7);
  const std::string id = CommonUtil::GenerateRandomString("msg_", &random);
  // The fake clock is a local object, so the override is lifted as soon as the id is made; the ids
  // further down use the real clock.
  SetSteadyClockForTesting(nullptr);

  const std::string text = "msg_1234" + std::to_string(twin.NextUint32());
  unsigned char md5[MD5_DIGEST_LENGTH];
  // The size less one leaves out the last digit of the random number, as the id's digest does.
  MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size() - 1, md5);
  EXPECT_EQ(id, CommonUtil::HexEncode(md5, sizeof(md5)));

  // Without a generator passed in, two calls in a row must still differ.
  const std::string a = CommonUtil::GenerateRandomString("");
  const std::string b = CommonUtil::GenerateRandomString("");
  EXPECT_NE(a, b);
  for (const std::string& s : {id, a}) {
    // 16 digest bytes make 32 hex digits.
    EXPECT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
  }
}

TEST(CommonUtilTest, Base64RoundTripLineBreaksAndBadInput) {
  // Lengths 0 to 6 go through each padding length. The last vector holds a zero byte and needs the
  // slash from the end of the alphabet.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(CommonUtil::Base64Encode(plain, false), encoded);
    std::string back;
    ASSERT_TRUE(CommonUtil::Base64Decode(encoded, &back)) << encoded;
    EXPECT_EQ(back, plain);
  }

  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string wrapped = CommonUtil::Base64Encode(all, true);
  std::string back;
  ASSERT_TRUE(CommonUtil::Base64Decode(wrapped, &back));
  EXPECT_EQ(back, all);
  // Lines are 76 characters long and end in CR LF; the decoder has to skip these breaks.
  EXPECT_EQ(wrapped.substr(76, 2), "\r\n");

  const std::string e57 = CommonUtil::Base64Encode(std::string(57, 'x'), true);
  // 57 bytes encode to 57 / 3 * 4 = 76 characters, exactly one line. A full line gets its break
  // even when nothing follows: 76 + 2 = 78.
  EXPECT_EQ(e57.size(), 78u);
  EXPECT_EQ(e57.substr(76), "\r\n");
  const std::string e58 = CommonUtil::Base64Encode(std::string(58, 'x'), true);
  // The 58th byte starts a second line of four characters ending in the padding; a line that is
  // not full gets no break.
  EXPECT_EQ(e58.substr(e58.size() - 2), "==");
  EXPECT_EQ(CommonUtil::Base64Encode(std::string(58, 'x'), false).find('\r'), std::string::npos);

  // Missing, surplus or misplaced padding, a foreign character, and data after the padding are
  // each refused.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zg==Zg==", "Zm=v", "=Zm9"}) {
    // Old content in the output shows that a failed decode clears it.
    std::string out = "stale";
    EXPECT_FALSE(CommonUtil::Base64Decode(bad, &out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

TEST(CommonUtilTest, Utf8ValidationConversionAndCutting) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},  // é 中 😀
      {"\xC0\xAF", false},                              // overlong "/"
      {"\xE0\x80\xAF", false},                          // overlong
      {"\xED\xA0\x80", false},                          // surrogate
      {"\xF4\x90\x80\x80", false},                      // above U+10FFFF
      {"\xE4\xB8", false},                              // cut short
      {"\x80", false},                                  // stray continuation
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonUtil::IsValidUtf8(c.text), c.valid) << c.text;
    // Conversion never fails; valid text round-trips, bad text is replaced.
    std::string back = CommonUtil::WideToUtf8(CommonUtil::Utf8ToWide(c.text));
    if (c.valid) {
      EXPECT_EQ(back, c.text);
    } else {
      EXPECT_TRUE(CommonUtil::IsValidUtf8(back));
      // EF BF BD is U+FFFD, the replacement character.
      EXPECT_NE(back.find("\xEF\xBF\xBD"), std::string::npos);
    }
  }
  EXPECT_EQ(CommonUtil::Utf8ToWide("a\xC3\xA9"), std::wstring(L"a\u00e9"));
  // 0x110000 is one past the last code point, so it cannot be encoded and is replaced.
  EXPECT_EQ(CommonUtil::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");

  const std::string mixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // 1+2+3+4 bytes
  // The limit counts bytes, and a cut inside a character moves back to its start. With limit 5 the
  // three-byte character in bytes 4 to 6 does not fit, so 3 bytes remain; limit 9 drops the
  // four-byte one and leaves 6.
  const std::pair<std::size_t, std::string> cuts[] = {
      {0, ""},      {1, "a"},   {2, "a"},   {3, "a\xC3\xA9"}, {5, "a\xC3\xA9"},
      {6, "a\xC3\xA9\xE4\xB8\xAD"}, {9, "a\xC3\xA9\xE4\xB8\xAD"}, {10, mixed}, {99, mixed}};
  for (const auto& [max, expected] : cuts) {
    EXPECT_EQ(CommonUtil::TruncateUtf8(mixed, max), expected) << max;
  }
}

TEST(CommonUtilTest, TimeTexts) {
  struct tm tm_value = {};
  tm_value.tm_year = 2023 - 1900;
  // Months count from 0, so 7 is August.
  tm_value.tm_mon = 7;
  tm_value.tm_mday = 11;
  tm_value.tm_hour = 18;
  tm_value.tm_min = 3;
  tm_value.tm_sec = 5;
  // -1 lets mktime work out daylight saving time; a fixed 0 could move the result by an hour in
  // some zones.
  tm_value.tm_isdst = -1;
  // mktime reads the fields as local time and FormatTime writes local time, so the expected text
  // holds in whatever zone the machine runs.
  const int64_t t = mktime(&tm_value);
  EXPECT_EQ(CommonUtil::FormatTime(t, true), "2023-08-11 18:03:05");
  EXPECT_EQ(CommonUtil::FormatTime(t, false), "20230811180305");
}

TEST(CommonUtilTest, PathsAndFiles) {
  // A dot in a folder name is no extension, and of two extensions just the last counts. Both slash
  // directions separate folders.
  const std::pair<const char*, const char*> extensions[] = {
      {"a.b/c", ""}, {"dir/file.tar.gz", ".gz"}, {"x\\y.txt", ".txt"}, {"noext", ""}};
  for (auto [path, ext] : extensions) EXPECT_EQ(CommonUtil::GetFileExtension(path), ext) << path;
  // A path without a separator gives an empty name, not the path itself, though GetDirectoryName
  // answers "./" for it.
  const std::pair<const char*, const char*> names[] = {
      {"file.txt", ""}, {"/data/log/x.vrail", "x.vrail"}, {"c:\\a\\b.txt", "b.txt"}, {"", ""}};
  for (auto [path, name] : names) EXPECT_EQ(CommonUtil::GetFileName(path), name) << path;
  // The closing slash is kept, so a file name can be appended directly.
  EXPECT_EQ(CommonUtil::GetDirectoryName("/data/log/x.vrail"), "/data/log/");
  EXPECT_EQ(CommonUtil::GetDirectoryName("file.txt"), "./");

  nerova::testing::TempDir dir;
  const std::string nested = dir.Child("a/b/c");
  // The parents a and a/b do not exist yet and must be created too.
  EXPECT_TRUE(CommonUtil::CreateDirectory(nested));
  EXPECT_TRUE(base::DirectoryExists(nested));
  const std::string file = nested + "/f.bin";
  ASSERT_TRUE(base::WriteFile(file, "12345"));
  EXPECT_EQ(CommonUtil::GetFileSize(file), 5);
  // A missing file reports 0 rather than an error, so the size alone does not tell it from an
  // empty one.
  EXPECT_EQ(CommonUtil::GetFileSize(dir.Child("missing")), 0);
  EXPECT_EQ(CommonUtil::GetFileSize(""), 0);
  EXPECT_FALSE(CommonUtil::DeleteFile(nested));  // not empty
  EXPECT_TRUE(CommonUtil::DeleteFile(file));
  // The same call removes a folder once it is empty, which is why the file had to go first.
  EXPECT_TRUE(CommonUtil::DeleteFile(nested));
  EXPECT_FALSE(base::PathExists(nested));

  EXPECT_TRUE(CommonUtil::IsHttpSuccess(200));
  EXPECT_TRUE(CommonUtil::IsHttpSuccess(299));
  EXPECT_FALSE(CommonUtil::IsHttpSuccess(300));
  EXPECT_FALSE(CommonUtil::IsHttpSuccess(199));
}

TEST(CommonUtilTest, IPv4Helpers) {
  const char* literals[] = {"127.0.0.1", "10.1.2.3", "255.255.255.255", "0.0.0.0"};
  for (const char* literal : literals) {
    EXPECT_EQ(CommonUtil::IPv4ToString(CommonUtil::IPv4FromString(literal)), literal);
  }
  const uint8_t bytes[4] = {192, 168, 0, 1};
  uint32_t value;
  // The value holds the four address bytes in memory order, that is network order, so copying the
  // bytes gives the right expectation on a host of either endianness.
  std::memcpy(&value, bytes, 4);
  EXPECT_EQ(CommonUtil::IPv4FromString("192.168.0.1"), value);
  EXPECT_EQ(CommonUtil::IPv4ToString(value), "192.168.0.1");
  // From an IPv6 literal the first four bytes are taken: 20 01 0d b8 in hex is 32.1.13.184.
  EXPECT_EQ(CommonUtil::IPv4FromString("2001:db8::1"), CommonUtil::IPv4FromString("32.1.13.184"));
  for (const char* bad : {"", "host.example", "1.2.3", "1.2.3.256", "::g"}) {
    EXPECT_EQ(CommonUtil::IPv4FromString(bad), 0u) << bad;
  }
}

// Collects what the process-wide logger hands its observer during a test.
class LogCapture : public im::IMLogObserver {
 public:
  LogCapture() {
    Logger* logger = Logger::GetInstance();
    logger->SetConsoleLogEnabled(false);
    logger->SetLogLevel(kLogTest);
    logger->SetLogObserver(this);
  }
  ~LogCapture() override {
    Logger* logger = Logger::GetInstance();
    // The observer is detached first, so the logger no longer points at this object when it is
    // destroyed. Level 0 and console output are then set as fixed values, not as whatever was in
    // force before.
    logger->SetLogObserver(nullptr);
    logger->SetLogLevel(0);
    logger->SetConsoleLogEnabled(true);
  }
  void OnLog(int level, const std::string& line) override { text += line; }
  std::string text;
};

TEST(CommonUtilTest, BuffersFromAndToFiles) {
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("blob.bin");
  const std::string payload("ab\0cd", 5);
  {
    // This capture ends with the block. If it overlapped the one made further down, its destructor
    // would detach the later observer.
    LogCapture log;
    EXPECT_FALSE(CommonUtil::SaveBufferToFile("", im::basic::NQCopyOnWriteBuffer(payload.data(), 5)));
    // An empty buffer is refused and logged instead of producing an empty file.
    EXPECT_FALSE(CommonUtil::SaveBufferToFile(path, im::basic::NQCopyOnWriteBuffer()));
    EXPECT_NE(log.text.find("|filename is empty\n"), std::string::npos);
    EXPECT_NE(log.text.find("|buffer is empty\n"), std::string::npos);
  }
  ASSERT_TRUE(CommonUtil::SaveBufferToFile(path, im::basic::NQCopyOnWriteBuffer(payload.data(), 5)));
  const im::basic::NQCopyOnWriteBuffer back = CommonUtil::LoadBufferFromFile(path, 1024);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.cdata()), 5), payload);

  LogCapture log;
  // The file has 5 bytes and the limit is 4: nothing is loaded, not even a part.
  EXPECT_TRUE(CommonUtil::LoadBufferFromFile(path, 4).empty());  // larger than allowed
  ASSERT_TRUE(base::WriteFile(dir.Child("empty"), ""));
  EXPECT_TRUE(CommonUtil::LoadBufferFromFile(dir.Child("empty"), 1024).empty());
  EXPECT_TRUE(CommonUtil::LoadBufferFromFile(dir.Child("missing"), 1024).empty());
  // A log line is expected to carry the source file and function besides the message, so renaming
  // either one breaks these checks.
  EXPECT_NE(log.text.find("common_util.cpp"), std::string::npos);
  EXPECT_NE(log.text.find("LoadBufferFromFile"), std::string::npos);
  EXPECT_NE(log.text.find("|invalid file size: 5\n"), std::string::npos);
  EXPECT_NE(log.text.find("|invalid file size: 0\n"), std::string::npos);
}

TEST(CommonUtilTest, AddressesFromLiteralsAndNames) {
  EXPECT_EQ(CommonUtil::ParseIPAddress("10.0.0.1").ToString(), "10.0.0.1");
  EXPECT_TRUE(CommonUtil::ParseIPAddress("::1").IsIPv6());
  // A host name is not looked up here; it just gives an empty address.
  EXPECT_TRUE(CommonUtil::ParseIPAddress("example").empty());
  const net::IPEndPoint endpoint = CommonUtil::MakeIPEndPoint("127.0.0.1", 8080);
  EXPECT_EQ(endpoint.address().ToString(), "127.0.0.1");
  EXPECT_EQ(endpoint.port(), 8080);
  EXPECT_TRUE(CommonUtil::MakeIPEndPoint("1.2.3", 1).address().empty());

  const net::AddressList literal = CommonUtil::MakeAddressList("127.0.0.1", 443);
  ASSERT_EQ(literal.size(), 1u);
  EXPECT_EQ(literal.front().address().ToString(), "127.0.0.1");
  EXPECT_EQ(literal.front().port(), 443);
  const net::AddressList v6 = CommonUtil::MakeAddressList("::1", 80);
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_TRUE(v6.front().address().IsIPv6());

  // A host the resolver rejects at once gives the fallback 0.0.0.0:80.
  LogCapture log;
  const net::AddressList failed = CommonUtil::MakeAddressList("", 5000);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed.front().address().ToString(), "0.0.0.0");
  // The fallback drops the requested port 5000 too. The list is not empty after a failure, so
  // callers cannot detect it by size.
  EXPECT_EQ(failed.front().port(), 80);
  EXPECT_NE(log.text.find("|getaddrinfo failed: "), std::string::npos);
}

}  // namespace
