// BoundedRegex: one compiled ECMAScript regular expression over texts of
// 32-bit code points (see RegexCompiler for the syntax), with a search and a
// replace-all whose work is bounded by the text: each call may take at most
// kStepsPerUnit x (text length + 1) x (program size) + kSlackSteps steps of
// the matcher. A single search never needs that much; only a replace-all
// whose searches keep rescanning the same stretch (for example "a.*b|a" over
// a long run of "a") can run out, and it then stops where it is.
//
// Created on the logic thread by the fuzzy word filter, which owns it; the
// searches are const but use scratch space of their own, so one object may
// serve one thread at a time.
#ifndef NEROVA_CORE_SERVICES_WORDS_REGEX_BOUNDED_REGEX_H_
#define NEROVA_CORE_SERVICES_WORDS_REGEX_BOUNDED_REGEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/services/words/regex/regex_matcher.h"
#include "core/services/words/regex/regex_program.h"

class BoundedRegex {
 public:
  static constexpr uint64_t kStepsPerUnit = 4;
  static constexpr uint64_t kSlackSteps = 4096;

  // Null, with the reason in *error when given, for a pattern that
  // RegexCompiler refuses.
  static std::unique_ptr<BoundedRegex> Compile(std::wstring_view pattern, std::string* error);

  BoundedRegex(const BoundedRegex&) = delete;
  BoundedRegex& operator=(const BoundedRegex&) = delete;

  // Whether the expression occurs anywhere in |text|.
  RegexMatcher::Result Find(std::wstring_view text) const;

  // Replaces every match in |text|, left to right, by |format| into *out,
  // as ECMAScript's replace-all does: after an empty match the next one
  // must be non-empty at the same place or start further on. In |format|,
  // "$&" and "$0" stand for the match, "$1" to "$99" for a group (two
  // digits when two follow; a group that does not exist or did not take
  // part gives nothing), "$`" and "$'" for the text before (since the
  // previous match) and after it, "$$" for "$"; any other "$" is kept.
  // False when the step budget ran out: the text after the last finished
  // match is then left unreplaced. *out is a whole text either way.
  bool ReplaceAll(std::wstring_view text, std::wstring_view format, std::wstring* out) const;

  // The step budget of one call over a text of |length| code points.
  uint64_t BudgetFor(size_t length) const;
  size_t program_size() const { return program_.insts.size(); }

 private:
  explicit BoundedRegex(RegexProgram program) : program_(std::move(program)) {}

  RegexProgram program_;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_REGEX_BOUNDED_REGEX_H_
