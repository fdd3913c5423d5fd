// RegexProgram: a regular expression compiled by RegexCompiler into the
// instructions that RegexMatcher runs (a Thompson-style program: each step
// consumes one code point or follows an epsilon edge). Plain data; built
// once, then only read, on any thread that owns it.
#ifndef NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_PROGRAM_H_
#define NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_PROGRAM_H_

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct RegexProgram {
  struct Inst {
    enum class Op : uint8_t {
      kChar,             // consumes the code point x
      kAny,              // consumes any code point but a line terminator
      kClass,            // consumes a code point of classes[x]
      kSplit,            // goes on at x and, with lower priority, at y
      kJmp,              // goes on at x
      kSave,             // records the position in capture slot x
      kMatch,            // the whole expression matched
      kInputStart,       // "^": only at the start of the text
      kInputEnd,         // "$": only at the end of the text
      kWordBoundary,     // "\b"
      kNotWordBoundary,  // "\B"
    };
    Op op;
    uint32_t x = 0;
    uint32_t y = 0;
  };

  // A set of code points as sorted, disjoint, non-adjacent closed ranges.
  struct CharClass {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool negated = false;

    bool Contains(uint32_t c) const {
      auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                 [](uint32_t v, const std::pair<uint32_t, uint32_t>& r) { return v < r.first; });
      const bool in = it != ranges.begin() && c <= std::prev(it)->second;
      return in != negated;
    }
  };

  std::vector<Inst> insts;
  std::vector<CharClass> classes;
  // Capturing groups, the whole match not counted. Slots 2k and 2k + 1 hold
  // group k's start and end; slots 0 and 1 the whole match.
  uint32_t group_count = 0;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_PROGRAM_H_
