// SequenceSet: a set of message sequences (1 to 2^64 - 1), kept as
// disjoint ranges that neither overlap nor touch, so that a range of any
// length costs one entry. Every operation is safe up to the largest
// sequence: no sum or end wraps.
//
//   SequenceSet set;
//   set.Add(10, 19);          // 10 new
//   set.Remove(12, 12);       // {10-11, 13-19}
//   set.LowestFrom(12);       // 13
//
// A value type; not thread-safe.
#ifndef NEROVA_CORE_MESSAGE_SYNC_SEQUENCE_SET_H_
#define NEROVA_CORE_MESSAGE_SYNC_SEQUENCE_SET_H_

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class SequenceSet {
 public:
  using Range = std::pair<uint64_t, uint64_t>;

  bool empty() const { return ranges_.empty(); }
  // The ranges, first -> last, in order.
  const std::map<uint64_t, uint64_t>& ranges() const { return ranges_; }
  // How many sequences the set holds (it holds at most 2^64 - 1).
  uint64_t Count() const;
  // REQUIRES: !empty().
  uint64_t Lowest() const { return ranges_.begin()->first; }
  uint64_t Highest() const { return ranges_.rbegin()->second; }

  // Adds [first, last] (0 is never a member: a range from 0 starts at 1);
  // answers how many of them were not in yet. Nothing when first > last.
  uint64_t Add(uint64_t first, uint64_t last);
  // Takes [first, last] out.
  void Remove(uint64_t first, uint64_t last);
  bool Contains(uint64_t sequence) const;
  // The lowest member at or above |from|; nullopt when there is none.
  std::optional<uint64_t> LowestFrom(uint64_t from) const;
  // The last sequence of the range that holds |sequence|.
  // REQUIRES: Contains(sequence).
  uint64_t RangeEnd(uint64_t sequence) const;
  // The members within [first, last], and the sequences of [first, last]
  // that are not members, as ranges in order.
  std::vector<Range> Within(uint64_t first, uint64_t last) const;
  std::vector<Range> Missing(uint64_t first, uint64_t last) const;

 private:
  std::map<uint64_t, uint64_t> ranges_;
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_SEQUENCE_SET_H_
