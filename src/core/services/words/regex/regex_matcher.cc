/*
 * Runs a program by moving a list of threads along the text one code point at a time, without
 * backtracking. The order of the list is the order of preference; AddThread keeps it while
 * following jumps, splits, saves and assertions up to instructions that wait for a code point or
 * report a match. Slots live in reference-counted blocks that threads share, so a path that drops
 * a thread must give its reference back. Search empties this state first, so one matcher can serve
 * several searches in turn.
 */
#include "core/services/words/regex/regex_matcher.h"

#include <algorithm>
#include <utility>

namespace {

bool IsLineTerminator(uint32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

bool IsWordChar(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

RegexMatcher::RegexMatcher(const RegexProgram& program) : program_(program) {
  for (ThreadList& list : lists_) list.mark.assign(program.insts.size(), 0);
}

// Raising the generation makes the old marks stale without touching them. When it wraps to 0 they
// are cleared, since an old mark could equal a reused number.
void RegexMatcher::Reset(ThreadList* list) {
  list->threads.clear();
  if (++list->generation == 0) {
    std::fill(list->mark.begin(), list->mark.end(), 0);
    list->generation = 1;
  }
}

uint32_t RegexMatcher::NewCaps() {
  uint32_t caps;
  if (!free_.empty()) {
    caps = free_.back();
    free_.pop_back();
  } else {
    caps = static_cast<uint32_t>(refs_.size());
    refs_.push_back(0);
    // This can move the blocks, so a pointer taken from Slots earlier is no longer valid.
    slots_.resize(slots_.size() + width_);
  }
  refs_[caps] = 1;
  std::fill_n(Slots(caps), width_, -1);
  return caps;
}

// A shared block is copied before it is changed, or a save would show up in the other branch of a
// split. The old block had at least two references, so losing one does not free it.
uint32_t RegexMatcher::Writable(uint32_t caps) {
  if (refs_[caps] == 1) return caps;
  const uint32_t copy = NewCaps();
  std::copy_n(Slots(caps), width_, Slots(copy));
  --refs_[caps];
  return copy;
}

void RegexMatcher::Unref(uint32_t caps) {
  if (--refs_[caps] == 0) free_.push_back(caps);
}

bool RegexMatcher::IsWordAt(std::wstring_view text, size_t pos) const {
  return pos < text.size() && IsWordChar(static_cast<uint32_t>(text[pos]));
}

bool RegexMatcher::Consumes(const RegexProgram::Inst& inst, uint32_t c) const {
  switch (inst.op) {
    case RegexProgram::Inst::Op::kChar:
      return c == inst.x;
    case RegexProgram::Inst::Op::kAny:
      return !IsLineTerminator(c);
    case RegexProgram::Inst::Op::kClass:
      return program_.classes[inst.x].Contains(c);
    default:
      return false;
  }
}

void RegexMatcher::AddThread(ThreadList* list, uint32_t pc, uint32_t caps, std::wstring_view text, size_t pos) {
  stack_.clear();
  stack_.push_back(Thread{pc, caps});
  while (!stack_.empty()) {
    const Thread t = stack_.back();
    stack_.pop_back();
    // The first thread to reach an instruction at this position has the higher priority, so later
    // ones are dropped. This also ends loops that consume nothing, as in "(a*)*".
    if (list->mark[t.pc] == list->generation) {
      Unref(t.caps);
      continue;
    }
    list->mark[t.pc] = list->generation;
    ++steps_;
    const RegexProgram::Inst& inst = program_.insts[t.pc];
    bool pass = true;
    switch (inst.op) {
      case RegexProgram::Inst::Op::kJmp:
        stack_.push_back(Thread{inst.x, t.caps});
        continue;
      case RegexProgram::Inst::Op::kSplit:
        // The preferred branch goes on top, so it is explored first.
        Ref(t.caps);
        stack_.push_back(Thread{inst.y, t.caps});
        stack_.push_back(Thread{inst.x, t.caps});
        continue;
      case RegexProgram::Inst::Op::kSave: {
        uint32_t own = t.caps;
        if (inst.x < width_) {
          own = Writable(own);
          Slots(own)[inst.x] = static_cast<int64_t>(pos);
        }
        stack_.push_back(Thread{t.pc + 1, own});
        continue;
      }
      case RegexProgram::Inst::Op::kInputStart:
        // Tested against the whole text, not the start of the search, so "^" does not hold again
        // where a replace-all resumes.
        pass = pos == 0;
        break;
      case RegexProgram::Inst::Op::kInputEnd:
        pass = pos == text.size();
        break;
      case RegexProgram::Inst::Op::kWordBoundary:
        pass = (pos > 0 && IsWordAt(text, pos - 1)) != IsWordAt(text, pos);
        break;
      case RegexProgram::Inst::Op::kNotWordBoundary:
        pass = (pos > 0 && IsWordAt(text, pos - 1)) == IsWordAt(text, pos);
        break;
      default:
        // Consumes a code point or matches: waits in the list.
        list->threads.push_back(t);
        continue;
    }
    if (pass) {
      stack_.push_back(Thread{t.pc + 1, t.caps});
    } else {
      Unref(t.caps);
    }
  }
}

RegexMatcher::Result RegexMatcher::Search(std::wstring_view text, size_t start, Options options, uint64_t* budget,
                                          std::vector<int64_t>* slots) {
  width_ = options.groups ? 2 * (program_.group_count + 1) : 2;
  slots_.clear();
  refs_.clear();
  free_.clear();
  steps_ = 0;
  ThreadList* current = &lists_[0];
  ThreadList* next = &lists_[1];
  Reset(current);

  bool matched = false;
  uint32_t best = 0;
  const size_t n = text.size();
  // The end of the text is visited as well, because threads that consumed the last code point
  // report their match there.
  for (size_t pos = start; pos <= n; ++pos) {
    // A new start has the lowest priority: every thread already running
    // began further left.
    if (!matched && (!options.anchored || pos == start)) AddThread(current, 0, NewCaps(), text, pos);
    if (current->threads.empty() && (matched || options.anchored)) break;
    Reset(next);
    const uint32_t c = pos < n ? static_cast<uint32_t>(text[pos]) : 0;
    for (size_t i = 0; i < current->threads.size(); ++i) {
      const Thread t = current->threads[i];
      const RegexProgram::Inst& inst = program_.insts[t.pc];
      ++steps_;
      if (inst.op == RegexProgram::Inst::Op::kMatch) {
        // Just this thread is dropped; those behind it go on and may still give a non-empty match.
        if (options.not_empty && Slots(t.caps)[0] == static_cast<int64_t>(pos)) {
          Unref(t.caps);
          continue;
        }
        // Threads ahead of this one may already be in |next| and can replace the match later: "a*"
        // on "aa" records the ends 0, 1 and then 2.
        if (matched) Unref(best);
        best = t.caps;
        matched = true;
        // Threads of lower priority can no longer win.
        for (size_t j = i + 1; j < current->threads.size(); ++j) Unref(current->threads[j].caps);
        break;
      }
      if (pos < n && Consumes(inst, c)) {
        AddThread(next, t.pc + 1, t.caps, text, pos + 1);
      } else {
        Unref(t.caps);
      }
    }
    current->threads.clear();
    std::swap(current, next);
    // Checked once per position and before |matched| is looked at, so running over discards even a
    // match already found.
    if (steps_ > *budget) {
      *budget = 0;
      return Result::kOverBudget;
    }
  }
  *budget -= std::min(steps_, *budget);
  if (!matched) return Result::kNoMatch;
  slots->assign(Slots(best), Slots(best) + width_);
  return Result::kMatch;
}
