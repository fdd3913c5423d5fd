#include "core/message/sync/group_sequence_tracker.h"

#include <algorithm>

std::vector<uint64_t> GroupSequenceTracker::Receive(const std::string& group_id, uint64_t sequence) {
  std::vector<uint64_t> missing;
  if (group_id.empty() || sequence == 0) return missing;
  auto found = highest_.find(group_id);
  if (found != highest_.end() && sequence > found->second + 1) {
    const uint64_t newest_first = sequence > kMaxGapFetch ? sequence - kMaxGapFetch : 0;
    const uint64_t first = std::max(found->second + 1, newest_first);
    for (uint64_t s = first; s < sequence; ++s) missing.push_back(s);
  }
  Note(group_id, sequence);
  return missing;
}

void GroupSequenceTracker::Note(const std::string& group_id, uint64_t sequence) {
  if (sequence == 0) return;
  Seed(group_id, sequence);
}

void GroupSequenceTracker::Seed(const std::string& group_id, uint64_t sequence) {
  if (group_id.empty()) return;
  if (highest_.size() >= kMaxGroups && highest_.find(group_id) == highest_.end()) highest_.clear();
  uint64_t& highest = highest_[group_id];
  highest = std::max(highest, sequence);
}
