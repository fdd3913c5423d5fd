/*
 * Mirrors two things in memory: the sequence ranges a group still lacks and the mark last written
 * to or read from disk for it. Changes to the ranges end in UpdateMark, which derives the mark
 * from the lowest missing sequence and touches the storage only when that differs from the mirror.
 * Until the stored marks are loaded, ranges gather but UpdateMark does nothing; OnLoaded then
 * merges both and catches up on the writes.
 */
#include "core/message/sync/group_unstored_ranges.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

GroupUnstoredRanges::GroupUnstoredRanges(std::unique_ptr<GroupSequenceMarkStorage> storage)
    : storage_(std::move(storage)) {}

GroupUnstoredRanges::~GroupUnstoredRanges() = default;

void GroupUnstoredRanges::Load(base::OnceClosure loaded) {
  storage_->Load(base::BindOnce(&GroupUnstoredRanges::OnLoaded, weak_factory_.GetWeakPtr(), std::move(loaded)));
}

void GroupUnstoredRanges::OnLoaded(base::OnceClosure loaded, int, const std::string&,
                                   GroupSequenceMarkStorage::Marks marks) {
  for (const auto& [group_id, stored_through] : marks) {
    // Left since the read was asked for: its mark is gone from the disk.
    if (forgotten_.count(group_id) != 0) continue;
    NEROVA_LOG(kLogInfo, "group messages known not stored|group_id:%s|stored_through:%llu", group_id.c_str(),
               static_cast<unsigned long long>(stored_through));
    // Mirrors what is on disk, so the pass below writes only the differences. A loaded mark 20
    // joined with a range 12-40 added earlier has lowest 12, and 11 is written over it.
    marks_[group_id] = stored_through;
    // Adding 1 to kOpenEnd would wrap to 0, which Add lifts to 1: the whole group would count as
    // unstored.
    if (stored_through != kOpenEnd) Add(group_id, stored_through + 1, kOpenEnd);
  }
  // Must be set before the UpdateMark calls below, which return at once while it is false.
  loaded_ = true;
  forgotten_.clear();
  // Ranges added meanwhile get their marks now.
  std::vector<std::string> groups;
  for (const auto& [group_id, ranges] : ranges_) groups.push_back(group_id);
  for (const std::string& group_id : groups) UpdateMark(group_id);
  if (loaded) std::move(loaded).Run();
}

std::optional<uint64_t> GroupUnstoredRanges::Lowest(const std::string& group_id) const {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end() || found->second.empty()) return std::nullopt;
  return found->second.Lowest();
}

void GroupUnstoredRanges::Add(const std::string& group_id, uint64_t first, uint64_t last) {
  if (group_id.empty()) return;
  first = std::max<uint64_t>(first, 1);
  if (first > last) return;
  // Joined with every range it overlaps or touches.
  ranges_[group_id].Add(first, last);
  UpdateMark(group_id);
}

void GroupUnstoredRanges::Bound(const std::string& group_id, uint64_t latest) {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end()) return;
  // At kOpenEnd nothing can lie above, and adding 1 would wrap to 0 and remove every range. An
  // open range from 12 bounded by 40 becomes 12-40; bounded by 11 it vanishes and its mark goes.
  if (latest != kOpenEnd) found->second.Remove(latest + 1, kOpenEnd);
  if (found->second.empty()) ranges_.erase(found);
  UpdateMark(group_id);
}

void GroupUnstoredRanges::Stored(const std::string& group_id, uint64_t first, uint64_t last) {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end() || first > last) return;
  // Rows written in the middle leave the mark alone: with 12-40 missing, storing 20-29 keeps it at
  // 11, and storing 12-19 after that lifts it to 29.
  found->second.Remove(first, last);
  if (found->second.empty()) ranges_.erase(found);
  UpdateMark(group_id);
}

void GroupUnstoredRanges::Forget(const std::string& group_id) {
  ranges_.erase(group_id);
  marks_.erase(group_id);
  // A read already under way may still deliver this group's mark; OnLoaded skips it by this entry.
  if (!loaded_) forgotten_.insert(group_id);
  // Also a mark not read yet.
  storage_->Remove(group_id);
}

void GroupUnstoredRanges::Clear() {
  // An answer to a Load of the ended session is dropped here, and its |loaded| callback never
  // runs.
  weak_factory_.InvalidateWeakPtrs();
  ranges_.clear();
  marks_.clear();
  forgotten_.clear();
  loaded_ = false;
}

void GroupUnstoredRanges::UpdateMark(const std::string& group_id) {
  if (!loaded_) return;
  std::optional<uint64_t> mark;
  // Sequences start at 1, so this cannot wrap. Mark 0 is a real value, meaning that not even the
  // first message is known stored; no mark at all means nothing is missing.
  if (std::optional<uint64_t> lowest = Lowest(group_id)) mark = *lowest - 1;
  auto written = marks_.find(group_id);
  if (!mark) {
    if (written == marks_.end()) return;
    marks_.erase(written);
    storage_->Remove(group_id);
    return;
  }
  if (written != marks_.end() && written->second == *mark) return;
  marks_[group_id] = *mark;
  storage_->Save(group_id, *mark);
}
