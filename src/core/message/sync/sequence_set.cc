/*
 * Stores each range as a map entry from first to last sequence, so the range that could hold a
 * given sequence is the one just before upper_bound. The lookups and edits build on that step:
 * they find the neighbour, test whether its end reaches far enough, then walk forward. Add merges
 * neighbours and Remove splits them, which keeps the entries apart and in order for the other
 * methods.
 */
#include "core/message/sync/sequence_set.h"

#include <algorithm>
#include <iterator>

uint64_t SequenceSet::Count() const {
  uint64_t count = 0;
  // Disjoint ranges above 0: the sum stays below 2^64.
  for (const auto& [first, last] : ranges_) count += last - first + 1;
  return count;
}

uint64_t SequenceSet::Add(uint64_t first, uint64_t last) {
  first = std::max<uint64_t>(first, 1);
  if (first > last) return 0;
  // Counting before and after gives the number of new members whatever was merged, at the cost of
  // two walks over the ranges.
  const uint64_t before = Count();
  // Joined with every range it overlaps or touches; "touches" is written
  // as a difference, which cannot wrap at either end.
  auto next = ranges_.upper_bound(first);
  if (next != ranges_.begin()) {
    auto previous = std::prev(next);
    // |first| is at least 1 here, so the subtraction holds. With 10-19 in the set, adding 20-25
    // meets 19 >= 19 and grows the old range to 10-25.
    if (previous->second >= first - 1) {
      first = previous->first;
      // The old range may reach past the new one: adding 12-14 to 10-19 must keep 19 as the end.
      last = std::max(last, previous->second);
      next = ranges_.erase(previous);
    }
  }
  while (next != ranges_.end() && next->first - 1 <= last) {
    last = std::max(last, next->second);
    next = ranges_.erase(next);
  }
  ranges_[first] = last;
  return Count() - before;
}

void SequenceSet::Remove(uint64_t first, uint64_t last) {
  if (first > last) return;
  // The ranges that reach into [first, last] start at or below |last|.
  auto it = ranges_.upper_bound(first);
  // A range that starts below |first| but reaches into the span sits before upper_bound, so step
  // back to it.
  if (it != ranges_.begin() && std::prev(it)->second >= first) --it;
  std::vector<Range> left;
  while (it != ranges_.end() && it->first <= last) {
    // Neither edge can wrap: |first| is above a range start here, and below |last| is under a
    // range end. At most two pieces survive, one on each side.
    if (it->first < first) left.emplace_back(it->first, first - 1);
    if (it->second > last) left.emplace_back(last + 1, it->second);
    it = ranges_.erase(it);
  }
  for (const auto& [begin, end] : left) ranges_[begin] = end;
}

bool SequenceSet::Contains(uint64_t sequence) const {
  auto next = ranges_.upper_bound(sequence);
  // Ranges are disjoint, so only the last one starting at or below |sequence| can hold it.
  return next != ranges_.begin() && std::prev(next)->second >= sequence;
}

std::optional<uint64_t> SequenceSet::LowestFrom(uint64_t from) const {
  auto next = ranges_.upper_bound(from);
  if (next != ranges_.begin() && std::prev(next)->second >= from) return from;
  if (next == ranges_.end()) return std::nullopt;
  return next->first;
}

// Without the required membership this could step back from begin(), or answer the end of a range
// that lies below |sequence|.
uint64_t SequenceSet::RangeEnd(uint64_t sequence) const { return std::prev(ranges_.upper_bound(sequence))->second; }

std::vector<SequenceSet::Range> SequenceSet::Within(uint64_t first, uint64_t last) const {
  std::vector<Range> within;
  if (first > last) return within;
  auto it = ranges_.upper_bound(first);
  if (it != ranges_.begin() && std::prev(it)->second >= first) --it;
  for (; it != ranges_.end() && it->first <= last; ++it) {
    // Clipped to the span: from 10-19, asking for 15-30 gives 15-19.
    within.emplace_back(std::max(it->first, first), std::min(it->second, last));
  }
  return within;
}

std::vector<SequenceSet::Range> SequenceSet::Missing(uint64_t first, uint64_t last) const {
  std::vector<Range> missing;
  first = std::max<uint64_t>(first, 1);
  if (first > last) return missing;
  uint64_t from = first;
  for (const auto& [begin, end] : Within(first, last)) {
    // |from| is the lowest sequence not yet accounted for. For {10-11, 13-19} and the span 9-20
    // the walk gives 9-9 and 12-12, and the tail after the loop gives 20-20.
    if (begin > from) missing.emplace_back(from, begin - 1);
    // A member range that reaches |last| ends the walk (and |end| + 1
    // could wrap).
    if (end >= last) return missing;
    from = end + 1;
  }
  missing.emplace_back(from, last);
  return missing;
}
