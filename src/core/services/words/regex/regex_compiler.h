// RegexCompiler: compiles a regular expression in ECMAScript syntax, over
// 32-bit code points, into a RegexProgram that RegexMatcher runs in time
// linear in the text (at most one visit per instruction and text position).
//
// Supported: literals and escapes (\f \n \r \t \v \0 \cX \xHH \uHHHH and
// escaped punctuation), ".", classes ("[...]", "[^...]", ranges, \d \D \s \S
// \w \W inside and outside classes, \b as backspace inside), groups "(...)"
// and "(?:...)", alternation, the quantifiers * + ? {n} {n,} {n,m} with their
// lazy forms, and the assertions ^ $ \b \B. "^" and "$" hold only at the
// ends of the whole text (no multiline mode); matching is case-sensitive.
//
// Refused, because a matcher bounded by the text length cannot run them:
// back-references (\1 to \9...) and lookahead ((?= and (?!). Also refused:
// malformed patterns, unknown letter escapes, repeat counts above
// kMaxRepeat, more than kMaxGroups groups, nesting deeper than kMaxDepth,
// and programs above kMaxInstructions (which also bounds the work per text
// position).
//
// Stateless; any thread.
#ifndef NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_COMPILER_H_
#define NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_COMPILER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/services/words/regex/regex_program.h"

class RegexCompiler {
 public:
  static constexpr size_t kMaxInstructions = 5000;
  static constexpr uint32_t kMaxRepeat = 1000;
  static constexpr uint32_t kMaxGroups = 99;
  static constexpr int kMaxDepth = 64;

  RegexCompiler() = delete;

  // The program of |pattern|, or nullopt with a short reason in *error
  // (when given) such as "backreference" or "program too large".
  static std::optional<RegexProgram> Compile(std::wstring_view pattern, std::string* error);
};

#endif  // NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_COMPILER_H_
