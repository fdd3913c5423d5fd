// RegexMatcher: runs a RegexProgram over a text of 32-bit code points as a
// Pike VM: all alternatives advance together, one text position at a time,
// each instruction at most once per position, so a search costs at most
// about 2 x (text length + 1) x (program size) steps whatever the pattern
// ("(a+)+$" included), and no recursion deepens with the text. Threads keep
// the priority order of a backtracking matcher, so the match found is the
// one an ECMAScript engine finds: leftmost, then by greedy or lazy
// preference and alternative order.
//
// Each search spends from a step budget that the caller holds; when it runs
// out the search stops with kOverBudget, so a caller bounds the work of a
// whole series of searches over one text.
//
// Holds scratch space for one program; one thread at a time, the program
// must outlive it.
#ifndef NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_MATCHER_H_
#define NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/services/words/regex/regex_program.h"

class RegexMatcher {
 public:
  enum class Result { kMatch, kNoMatch, kOverBudget };

  // Search options. |anchored|: the match must start at |start|.
  // |not_empty|: an empty match does not count. |groups|: also report the
  // capture groups (else only slots 0 and 1 are kept).
  struct Options {
    bool anchored = false;
    bool not_empty = false;
    bool groups = false;
  };

  explicit RegexMatcher(const RegexProgram& program);
  RegexMatcher(const RegexMatcher&) = delete;
  RegexMatcher& operator=(const RegexMatcher&) = delete;

  // Looks for the first match in |text| that starts at |start| or later.
  // "^", "$" and the word boundaries look at the whole text, so a search
  // from the middle sees the code point before |start|. On kMatch, *slots
  // holds 2 x (group count + 1) positions (or 2 without |options.groups|),
  // -1 for a group that did not take part. |*budget| is reduced by the
  // steps taken.
  Result Search(std::wstring_view text, size_t start, Options options, uint64_t* budget,
                std::vector<int64_t>* slots);

 private:
  struct Thread {
    uint32_t pc;
    uint32_t caps;  // index of its capture record
  };
  // The threads of one text position, in priority order; |mark| tells which
  // instructions the position has already visited.
  struct ThreadList {
    std::vector<Thread> threads;
    std::vector<uint32_t> mark;
    uint32_t generation = 0;
  };

  void Reset(ThreadList* list);
  // Adds the thread at |pc| and everything it reaches without consuming a
  // code point at |pos| (an explicit stack keeps the order of a recursive
  // walk).
  void AddThread(ThreadList* list, uint32_t pc, uint32_t caps, std::wstring_view text, size_t pos);
  bool IsWordAt(std::wstring_view text, size_t pos) const;
  bool Consumes(const RegexProgram::Inst& inst, uint32_t c) const;

  // Capture records: |width_| slots each, shared between threads and
  // copied before one of them writes (reference counted).
  uint32_t NewCaps();
  uint32_t Writable(uint32_t caps);
  void Ref(uint32_t caps) { ++refs_[caps]; }
  void Unref(uint32_t caps);
  int64_t* Slots(uint32_t caps) { return &slots_[static_cast<size_t>(caps) * width_]; }

  const RegexProgram& program_;
  uint32_t width_ = 2;
  uint64_t steps_ = 0;
  std::array<ThreadList, 2> lists_;
  std::vector<Thread> stack_;
  std::vector<int64_t> slots_;
  std::vector<uint32_t> refs_;
  std::vector<uint32_t> free_;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_REGEX_REGEX_MATCHER_H_
