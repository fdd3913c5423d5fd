/*
 * Keeps one high-water mark per group and compares a pushed sequence with it before raising it.
 * All three entry points end in Seed, where the map grows and the mark only rises.
 */
#include "core/message/sync/group_sequence_tracker.h"

#include <algorithm>

std::optional<GroupSequenceTracker::Gap> GroupSequenceTracker::Receive(const std::string& group_id,
                                                                       uint64_t sequence) {
  if (group_id.empty() || sequence == 0) return std::nullopt;
  std::optional<Gap> gap;
  auto found = highest_.find(group_id);
  // Compared before Note moves the mark. With mark 5, a push of 9 gives the gap 6-8, while 6 or a
  // repeated 5 gives none.
  if (found != highest_.end() && sequence - 1 > found->second) gap = Gap{found->second + 1, sequence - 1};
  Note(group_id, sequence);
  return gap;
}

void GroupSequenceTracker::Note(const std::string& group_id, uint64_t sequence) {
  if (sequence == 0) return;
  Seed(group_id, sequence);
}

void GroupSequenceTracker::Seed(const std::string& group_id, uint64_t sequence) {
  if (group_id.empty()) return;
  // A full map is emptied for a new group; a dropped group's next push then shows no gap.
  if (highest_.size() >= kMaxGroups && highest_.find(group_id) == highest_.end()) highest_.clear();
  uint64_t& highest = highest_[group_id];
  highest = std::max(highest, sequence);
}
