/*
 * Runs a compiled program over a text, once for a search or repeatedly for a replace-all, with a
 * RegexMatcher made for that call to hold the scratch space. One budget, sized from the text, is
 * handed by pointer from search to search, so each has what the earlier ones left. ReplaceAll
 * keeps two cursors, one for the text already copied out and one for the next search, and
 * AppendFormatted expands the format from the slots of the latest match.
 */
#include "core/services/words/regex/bounded_regex.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/services/words/regex/regex_compiler.h"

namespace {

// Appends |format| for one match (slots as RegexMatcher gives them) to
// *out. |previous_end| is where the text before the match starts.
void AppendFormatted(std::wstring_view text, std::wstring_view format, const std::vector<int64_t>& slots,
                     size_t previous_end, std::wstring* out) {
  const auto piece = [&](size_t group) -> std::wstring_view {
    // Slots 2n and 2n + 1 hold the start and end of group n. A number past the vector, or a slot
    // still at -1, gives an empty piece.
    if (2 * group + 1 >= slots.size() || slots[2 * group] < 0 || slots[2 * group + 1] < 0) return {};
    const auto begin = static_cast<size_t>(slots[2 * group]);
    return text.substr(begin, static_cast<size_t>(slots[2 * group + 1]) - begin);
  };
  const auto is_digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'$' || i + 1 == format.size()) {
      out->push_back(format[i]);
      continue;
    }
    const wchar_t next = format[i + 1];
    if (next == L'$') {
      out->push_back(L'$');
      ++i;
    } else if (next == L'&') {
      out->append(piece(0));
      ++i;
    } else if (next == L'`') {
      const auto start = static_cast<size_t>(slots[0]);
      out->append(text.substr(previous_end, start - previous_end));
      ++i;
    } else if (next == L'\'') {
      out->append(text.substr(static_cast<size_t>(slots[1])));
      ++i;
    } else if (is_digit(next)) {
      size_t group = static_cast<size_t>(next - L'0');
      ++i;
      // A second digit is taken whether or not such a group exists: with one group, "$12" asks for
      // group 12 and gives nothing, not group 1 followed by "2".
      if (i + 1 < format.size() && is_digit(format[i + 1])) {
        group = group * 10 + static_cast<size_t>(format[i + 1] - L'0');
        ++i;
      }
      out->append(piece(group));
    } else {
      out->push_back(L'$');
    }
  }
}

}  // namespace

std::unique_ptr<BoundedRegex> BoundedRegex::Compile(std::wstring_view pattern, std::string* error) {
  std::optional<RegexProgram> program = RegexCompiler::Compile(pattern, error);
  if (!program) return nullptr;
  return std::unique_ptr<BoundedRegex>(new BoundedRegex(std::move(*program)));
}

// The pattern "a" compiles to four instructions, so nine code points allow 4 x 10 x 4 + 4096 =
// 4256 steps.
uint64_t BoundedRegex::BudgetFor(size_t length) const {
  return kStepsPerUnit * (static_cast<uint64_t>(length) + 1) * program_.insts.size() + kSlackSteps;
}

RegexMatcher::Result BoundedRegex::Find(std::wstring_view text) const {
  RegexMatcher matcher(program_);
  uint64_t budget = BudgetFor(text.size());
  std::vector<int64_t> slots;
  return matcher.Search(text, 0, RegexMatcher::Options{}, &budget, &slots);
}

bool BoundedRegex::ReplaceAll(std::wstring_view text, std::wstring_view format, std::wstring* out) const {
  // Cleared before |text| and |format| are read, so neither may be a view of *out.
  out->clear();
  RegexMatcher matcher(program_);
  uint64_t budget = BudgetFor(text.size());
  std::vector<int64_t> slots;
  const RegexMatcher::Options anywhere{false, false, true};
  const RegexMatcher::Options non_empty_here{true, true, true};

  size_t copied = 0;  // text before this is in *out
  size_t from = 0;    // where the next search starts
  bool after_empty = false;
  RegexMatcher::Result result = RegexMatcher::Result::kNoMatch;
  // The end of the text is searched too, since an empty match can sit there. With "a*" and "-",
  // "baa" becomes "-b--": empty at 0, "aa" at 1, empty at 3.
  while (from <= text.size()) {
    if (after_empty) {
      // After an empty match: a non-empty one at the same place, else the
      // search moves on by one.
      result = matcher.Search(text, from, non_empty_here, &budget, &slots);
      if (result == RegexMatcher::Result::kOverBudget) break;
      if (result == RegexMatcher::Result::kNoMatch) {
        if (from == text.size()) break;
        ++from;
        after_empty = false;
        continue;
      }
    } else {
      result = matcher.Search(text, from, anywhere, &budget, &slots);
      if (result != RegexMatcher::Result::kMatch) break;
    }
    const auto start = static_cast<size_t>(slots[0]);
    const auto end = static_cast<size_t>(slots[1]);
    out->append(text.substr(copied, start - copied));
    AppendFormatted(text, format, slots, copied, out);
    copied = end;
    from = end;
    after_empty = start == end;
  }
  out->append(text.substr(copied));
  return result != RegexMatcher::Result::kOverBudget;
}
