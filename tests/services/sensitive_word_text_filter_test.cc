// FilterText and IsSceneEnabled over filters built from word lists: the
// blocking (7015) and replacing rules of precise and fuzzy words, in one
// table, plus the rules that depend on the server configuration and on the
// filter's life (scenes, Clear).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/services/words/sensitive_word_filter.h"
#include "core/services/words/sensitive_word_precise_filter.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/system_config.h"

namespace {

// Entries made here all carry id 1 unless the caller passes another, so a test that checks word_id
// must give its own ids.
SensitiveWordEntry Precise(const std::string& word, int32_t action = SensitiveWordEntry::kBlock,
                           const std::string& replacement = "", uint64_t id = 1) {
  return SensitiveWordEntry{id, SensitiveWordEntry::kPrecise, word, action, replacement};
}

SensitiveWordEntry Fuzzy(const std::string& word, int32_t action = SensitiveWordEntry::kBlock,
                         const std::string& replacement = "", uint64_t id = 2) {
  return SensitiveWordEntry{id, SensitiveWordEntry::kFuzzy, word, action, replacement};
}

// Sets the server configuration for one test and empties it afterwards.
class ServerConfigJson {
 public:
  // The configuration belongs to a process-wide singleton, not to one filter. Declare this object
  // before the filter in a test, so that the setting is in place both when the words are set and
  // when text is matched.
  explicit ServerConfigJson(const std::string& json) { Set(json); }
  // Without this reset a switched-off whole-word rule would leak into later tests of the same
  // process, such as the large-list comparison, which needs the rule on.
  ~ServerConfigJson() { Set("{}"); }

 private:
  static void Set(const std::string& json) {
    SystemConfig* config = SystemConfig::GetInstance();
    // The stub reports success without storing anything, so the test leaves no configuration
    // behind on disk.
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    // The version rises before each call: the first object sets 5001 and its destructor 5002, so
    // the reset is newer than the configuration it replaces.
    config->SetServerConfig(++version_, json, 0);
  }
  // Shared by all objects of the class, so versions go on rising from one test to the next instead
  // of repeating.
  static inline uint64_t version_ = 5000;
};

// One row of the table. In the rows that expect 7015 the result equals the input: a blocked text
// is not rewritten, not even by a replacing word that also matches.
struct Case {
  const char* name;
  std::vector<SensitiveWordEntry> words;
  std::string text;
  int32_t code;
  std::string result;  // the text afterwards
};

TEST(SensitiveWordTextFilterTest, BlocksAndReplaces) {
  // Some rows need tracing. In "xabcx" the shortest word at position 1 is "ab"; it touches letters
  // and is skipped, and "abc" is not tried from there. "-----" holds matches at 0 and 2, and the
  // fifth dash has no partner, giving "XX-". "bad" becomes "good" through the precise word, and
  // only then does "go+d" match and wrap it as "[good]".
  const Case cases[] = {
      {"a whole word blocks", {Precise("ab"), Precise("abc")}, "x ab!", 7015, "x ab!"},
      {"a word touching letters is not whole", {Precise("ab"), Precise("abc")}, "xabcx", 0, "xabcx"},
      {"whole word inside a longer word", {Precise("cat")}, "concatenate", 0, "concatenate"},
      {"whole word, case ignored", {Precise("cat")}, "CAT!", 7015, "CAT!"},
      {"whole word between spaces", {Precise("cat")}, "the cat sat", 7015, "the cat sat"},
      {"one-letter words have no whole-word rule", {Precise("a")}, "cat", 7015, "cat"},
      {"a shortest word that is not whole hides a longer one", {Precise("ca"), Precise("cat")}, "cat", 0, "cat"},
      {"replacement keeps the case around it", {Precise("bad", 2, "***")}, "Bad BAD bad", 0, "*** *** ***"},
      {"replacements of other lengths", {Precise("bad", 2, "x"), Precise("good", 2, "great")}, "bad good", 0,
       "x great"},
      {"matches do not overlap", {Precise("--", 2, "X")}, "-----", 0, "XX-"},
      {"precise action 3 leaves its matches", {Precise("foo", 3)}, "foo", 0, "foo"},
      {"the first replacement of a word wins", {Precise("bad", 2, "1"), Precise("BAD", 2, "2")}, "bad", 0, "1"},
      {"code points beyond ASCII", {Precise("\xe5\x9d\x8f\xe8\x9b\x8b", 2, "**")},
       "\xe4\xbd\xa0\xe6\x98\xaf\xe5\x9d\x8f\xe8\x9b\x8b\xe5\x90\x97", 0, "\xe4\xbd\xa0\xe6\x98\xaf**\xe5\x90\x97"},
      {"fuzzy pattern blocks as written", {Fuzzy("b.d")}, "abxd", 7015, "abxd"},
      {"fuzzy pattern is case-sensitive", {Fuzzy("b.d")}, "ABXD", 0, "ABXD"},
      {"fuzzy action 3 removes its matches", {Fuzzy("o+", 3)}, "foo boo", 0, "f b"},
      {"fuzzy replacement with a group", {Fuzzy("(\\d{3})\\d{4}", 2, "$1****")}, "call 1234567", 0,
       "call 123****"},
      {"fuzzy runs on the precise result", {Precise("bad", 2, "good"), Fuzzy("go+d", 2, "[$&]")}, "bad", 0,
       "[good]"},
      {"a refused pattern does not stop the others", {Fuzzy("(a)\\1"), Fuzzy("x+y")}, "aa xxy", 7015, "aa xxy"},
      {"an invalid pattern is skipped", {Fuzzy("(a"), Fuzzy("a", 2, "b")}, "aa", 0, "bb"},
      {"a blocking word wins over replacements", {Precise("bad", 2, "x"), Precise("evil")}, "bad evil", 7015,
       "bad evil"},
      {"other match types are dropped", {SensitiveWordEntry{3, 3, "bad", 1, ""}}, "bad", 0, "bad"},
      {"no words", {}, "anything", 0, "anything"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh filter for each row keeps the words of one case out of the next.
    SensitiveWordFilter filter;
    filter.SetWords(c.words, 0xff);
    // FilterText edits the string in place, so it works on a copy and the row stays constant.
    std::string text = c.text;
    EXPECT_EQ(filter.FilterText(&text), c.code);
    EXPECT_EQ(text, c.result);
  }
}

// The whole-word rule is switched off here, since it would drop "ab" next to "x". In "xABcdab" the
// match "ab" at 1 ends the search there, so "abc" is not reported; the scan resumes at 3, finds
// "cd", then "ab" at 5.
TEST(SensitiveWordTextFilterTest, ReportsTheShortestMatchAtEachPosition) {
  ServerConfigJson config(R"({"disable_check_sensitive_word_matched_completely":"1"})");
  SensitiveWordPreciseFilter filter;
  filter.SetWords({Precise("ab", 1, "", 7), Precise("abc", 1, "", 8), Precise("cd", 1, "", 9)});
  const std::vector<PreciseMatch> matches = filter.FindMatches("xABcdab");
  ASSERT_EQ(matches.size(), 3u);
  // The word is reported in lower case although the text has "AB".
  EXPECT_EQ(matches[0].word, L"ab");
  EXPECT_EQ(matches[0].word_id, 7u);
  EXPECT_EQ(matches[0].start, 1u);
  EXPECT_EQ(matches[0].length, 2u);
  EXPECT_EQ(matches[1].word, L"cd");
  EXPECT_EQ(matches[1].start, 3u);
  EXPECT_EQ(matches[2].start, 5u);
}

// The matching rule as written: from each position the shortest word that
// starts there, skipped when it is a whole word touching a letter; used as
// the reference for the automaton on lists large enough to leave its dense
// rows, with code points beyond ASCII and upper-case text.
std::vector<std::pair<uint32_t, uint32_t>> ReferenceMatches(const std::set<std::wstring>& words, size_t longest,
                                                            const std::wstring& text) {
  // Only ASCII a to z count as letters. The accented and Chinese characters of the test alphabet
  // do not, so a word may touch them and still be whole.
  const auto lower = [](wchar_t c) { return c >= L'a' && c <= L'z'; };
  std::vector<std::pair<uint32_t, uint32_t>> matches;
  // The body moves p itself: by one after a miss, by the length of the word after a match.
  for (size_t p = 0; p < text.size();) {
    size_t length = 0;
    // The loop stops at the first length that is in the list, which makes the result the shortest
    // word. The bound p + l keeps the candidate inside the text.
    for (size_t l = 1; l <= longest && p + l <= text.size() && length == 0; ++l) {
      if (words.count(text.substr(p, l)) != 0) length = l;
    }
    // The rule applies only to words of two or more characters that both start and end with a
    // letter. A one-letter word, or one with another character at either end, matches wherever it
    // stands.
    const bool whole_word_flag = length >= 2 && lower(text[p]) && lower(text[p + length - 1]);
    if (length == 0 || (whole_word_flag && ((p > 0 && lower(text[p - 1])) ||
                                             (p + length < text.size() && lower(text[p + length]))))) {
      // A rejected word moves the scan on by one character; longer words from the same position
      // are not tried.
      ++p;
      continue;
    }
    matches.emplace_back(static_cast<uint32_t>(p), static_cast<uint32_t>(length));
    // Jumping past the match is what keeps matches from overlapping.
    p += length;
  }
  return matches;
}

TEST(SensitiveWordTextFilterTest, MatchesLikeTheRuleOnLargeLists) {
  const std::wstring alphabet = L"abc\u00e9\u4f60";
  // The fixed seed gives the same words and texts on each run, so a failing round can be repeated.
  std::mt19937 rng(5);
  std::set<std::wstring> words;
  std::vector<SensitiveWordEntry> entries;
  size_t longest = 0;
  while (words.size() < 20000) {
    std::wstring word;
    for (size_t n = 1 + rng() % 16; n > 0; --n) word += alphabet[rng() % alphabet.size()];
    // Duplicates are common among short words over five characters. They are skipped, so the loop
    // ends with exactly 20000 distinct words.
    if (!words.insert(word).second) continue;
    longest = std::max(longest, word.size());
    // The set has just grown by this word, so its size serves as a unique id that starts at 1.
    entries.push_back(Precise(CommonUtil::WideToUtf8(word), 1, "", words.size()));
  }
  SensitiveWordPreciseFilter filter;
  filter.SetWords(entries);
  const std::wstring text_alphabet = alphabet + L"AB ";
  for (int round = 0; round < 5; ++round) {
    std::wstring text;
    for (int i = 0; i < 3000; ++i) text += text_alphabet[rng() % text_alphabet.size()];
    std::wstring lowered = text;
    // The reference compares exact characters, so it gets lowered text, while the filter gets the
    // original and must fold case itself. The length does not change, so positions stay
    // comparable.
    for (wchar_t& c : lowered) c = (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
    std::vector<std::pair<uint32_t, uint32_t>> ours;
    // The filter takes UTF-8, but its start and length are compared with indexes into the wide
    // string: they count characters, not bytes.
    for (const PreciseMatch& m : filter.FindMatches(CommonUtil::WideToUtf8(text))) ours.emplace_back(m.start, m.length);
    EXPECT_EQ(ours, ReferenceMatches(words, longest, lowered)) << "round " << round;
  }
}

// Both texts pass with code 0 in the table above, because their words touch letters. With the
// switch set, the same words block.
TEST(SensitiveWordTextFilterTest, ServerConfigurationTurnsTheWholeWordRuleOff) {
  ServerConfigJson config(R"({"disable_check_sensitive_word_matched_completely":"1"})");
  SensitiveWordFilter filter;
  filter.SetWords({Precise("cat"), Precise("ab"), Precise("abc")}, 0xff);
  for (std::string text : {"concatenate", "xabcx"}) EXPECT_EQ(filter.FilterText(&text), 7015) << text;
}

TEST(SensitiveWordTextFilterTest, ScenesAndClear) {
  SensitiveWordFilter filter;
  // The second argument is a bit mask, and a scene is enabled when all its bits are in it. With 5
  // (binary 101), scene 4 passes, but scene 3 (binary 011) fails because bit 2 is missing. Scene 0
  // asks for no bits and passes even after Clear.
  filter.SetWords({Precise("bad", 2, "x")}, 5);
  EXPECT_TRUE(filter.IsSceneEnabled(0));
  EXPECT_TRUE(filter.IsSceneEnabled(1));
  EXPECT_TRUE(filter.IsSceneEnabled(4));
  EXPECT_TRUE(filter.IsSceneEnabled(5));
  EXPECT_FALSE(filter.IsSceneEnabled(2));
  EXPECT_FALSE(filter.IsSceneEnabled(3));

  filter.Clear();
  EXPECT_FALSE(filter.IsSceneEnabled(1));
  EXPECT_TRUE(filter.IsSceneEnabled(0));
  std::string text = "bad";
  EXPECT_EQ(filter.FilterText(&text), 0);
  EXPECT_EQ(text, "bad");
  EXPECT_EQ(filter.FilterText(nullptr), 0);
}

}  // namespace
