// BoundedRegex against the standard library's ECMAScript engine as a peer
// (std::wregex over the same code points), the patterns it must refuse, and
// the work bound on patterns that make a backtracking engine explode.
#include "core/services/words/regex/bounded_regex.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/services/words/regex/regex_compiler.h"

namespace {

struct PeerCase {
  const wchar_t* pattern;
  const wchar_t* text;
};

// Patterns and texts where both engines must agree on the search and on
// replace-all. Kept to ASCII classes: the peer classifies \w and \s by
// locale.
const PeerCase kPeerCases[] = {
    {L"b.d", L"abxd ABXD bed"},
    {L"a+", L"caaandy aa"},
    {L"a*", L"aab"},
    {L"x*", L"ab"},
    {L"(\\d+)-(\\d+)", L"tel 12-345 and 6-7"},
    {L"colou?r", L"color colour colouur"},
    {L"\\bcat\\b", L"cat concat cat!"},
    {L"\\Bcat", L"concat cat"},
    {L"[^a-c]+", L"abcdefabc"},
    {L"[\\w.]+@\\w+", L"mail a.b@c now"},
    {L"a{2,3}", L"aaaaaaa"},
    {L"a{2,3}?", L"aaaaaaa"},
    {L"a{2,}", L"a aa aaaaa"},
    {L"(?:ab)+", L"ababab abx"},
    {L"a|ab", L"abab"},
    {L"ab|a", L"abab"},
    {L"^a", L"aaa"},
    {L"a$", L"aaa"},
    {L"\\s+", L"a \t b\r\nc"},
    {L"[\\s\\S]", L"xy"},
    {L".", L"a\nb"},
    {L"a.*?b", L"aXbYb"},
    {L"a.*b", L"aXbYb"},
    {L"(a|b)*c", L"abac"},
    {L"[-a]+", L"x-a-y"},
    {L"\\x41\\u0042", L"xABy"},
    {L"\\$\\.", L"a$.b"},
    {L"(\\w+) (\\w+)", L"hello world, big cat"},
    {L"(a)?b", L"b ab"},
    {L"[a-z]{2}\\d?", L"ab1cd ef2"},
    {L"\u4f60.", L"\u8bf4\u4f60\u597d\u4f60\u4eec"},
    {L"", L"abc"},
};

TEST(BoundedRegexTest, AgreesWithTheStandardEngine) {
  const wchar_t* formats[] = {L"<$&>", L"[$1|$2]", L"$$", L"{$`}", L"($')", L"$0$9$x"};
  for (const PeerCase& c : kPeerCases) {
    SCOPED_TRACE(testing::Message() << "pattern #" << (&c - kPeerCases));
    std::string error;
    std::unique_ptr<BoundedRegex> regex = BoundedRegex::Compile(c.pattern, &error);
    ASSERT_NE(regex, nullptr) << error;
    const std::wregex peer(c.pattern, std::regex::ECMAScript);
    const bool found = std::regex_search(std::wstring(c.text), peer);
    EXPECT_EQ(regex->Find(c.text), found ? RegexMatcher::Result::kMatch : RegexMatcher::Result::kNoMatch);
    for (const wchar_t* format : formats) {
      std::wstring ours;
      EXPECT_TRUE(regex->ReplaceAll(c.text, format, &ours));
      EXPECT_EQ(ours, std::regex_replace(std::wstring(c.text), peer, format)) << "format " << (&format - formats);
    }
  }
}

TEST(BoundedRegexTest, MatchesBeyondTheAsciiRange) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* text;
    const wchar_t* replaced;  // every match by "*"
  };
  const Case cases[] = {
      {L"\\s", L"a\u3000b\u00a0c", L"a*b*c"},
      {L"[^\\w]", L"x\u4f60y", L"x*y"},
      {L".", L"\u2028\U0001F600", L"\u2028*"},
      {L"[\u4e00-\u9fff]+", L"ok\u4f60\u597dok", L"ok*ok"},
      {L"\\u4F60", L"\u4f60", L"*"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<BoundedRegex> regex = BoundedRegex::Compile(c.pattern, nullptr);
    ASSERT_NE(regex, nullptr);
    std::wstring out;
    EXPECT_TRUE(regex->ReplaceAll(c.text, L"*", &out));
    EXPECT_EQ(out, c.replaced);
  }
}

TEST(BoundedRegexTest, RefusesWhatItCannotRunWithinItsBound) {
  const std::wstring deep = std::wstring(RegexCompiler::kMaxDepth + 1, L'(') + L"a" +
                            std::wstring(RegexCompiler::kMaxDepth + 1, L')');
  std::wstring many_groups;
  for (uint32_t i = 0; i <= RegexCompiler::kMaxGroups; ++i) many_groups += L"(a)";
  const struct {
    std::wstring pattern;
    const char* reason;
  } cases[] = {
      {L"(a)\\1", "backreference"},
      {L"a(?=b)", "lookahead"},
      {L"a(?!b)", "lookahead"},
      {L"a{1001}", "repeat count too large"},
      {L"(a{1000}){1000}", "program too large"},
      {L"((a{100}){100}){100}", "program too large"},
      {deep, "nesting too deep"},
      {many_groups, "too many groups"},
      {L"(a", "missing )"},
      {L"a)", "unmatched )"},
      {L"[a", "missing ]"},
      {L"[z-a]", "bad class range"},
      {L"a**", "nothing to repeat"},
      {L"*a", "nothing to repeat"},
      {L"^*", "nothing to repeat"},
      {L"a{2,1}", "bad repeat range"},
      {L"a{x}", "bad brace"},
      {L"\\q", "unknown escape"},
      {L"\\x4", "bad hex escape"},
      {L"a\\", "trailing backslash"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(BoundedRegex::Compile(c.pattern, &error), nullptr) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
}

// Patterns that take exponential time in a backtracking engine finish here
// within the budget of one call: the search reports no match rather than
// running out.
TEST(BoundedRegexTest, PathologicalPatternsStayWithinTheirBound) {
  const std::wstring text = std::wstring(5000, L'a') + L"b";
  for (const wchar_t* pattern : {L"(a+)+$", L"(a|a)*c", L"(a*)*c", L"(?:a|aa)+$", L"(a{1,10}){1,10}$"}) {
    std::unique_ptr<BoundedRegex> regex = BoundedRegex::Compile(pattern, nullptr);
    ASSERT_NE(regex, nullptr);
    EXPECT_EQ(regex->Find(text), RegexMatcher::Result::kNoMatch);
    std::wstring out;
    EXPECT_TRUE(regex->ReplaceAll(text, L"x", &out));
    EXPECT_TRUE(out == text);
  }
  // A search series that rescans the rest of the text for every match is
  // stopped by its budget: the matches found so far are replaced and the
  // rest is left as it was.
  const std::wstring run(20000, L'a');
  std::unique_ptr<BoundedRegex> rescanning = BoundedRegex::Compile(L"a.*b|a", nullptr);
  ASSERT_NE(rescanning, nullptr);
  std::wstring out;
  EXPECT_FALSE(rescanning->ReplaceAll(run, L"x", &out));
  const size_t replaced = out.find(L'a');
  ASSERT_NE(replaced, std::wstring::npos);
  EXPECT_GT(replaced, 0u);
  EXPECT_TRUE(out == std::wstring(replaced, L'x') + std::wstring(run.size() - replaced, L'a'));
}

}  // namespace
