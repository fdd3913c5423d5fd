/*
 * Keeps a line per group with its waiting pushes, its count of running fetches and its highest
 * spilled sequence; a line exists while one of these is set. Pushes enter through Hold or
 * HoldFirst and come out through TakeNext once the holds are open and the fetch count is 0.
 * TakeSpilled answers after the last push has gone. held_ must follow each change to the pushes,
 * because the limit is checked against it.
 */
#include "core/message/road/group_push_holds.h"

#include <algorithm>
#include <iterator>
#include <utility>

GroupPushHolds::GroupPushHolds() = default;
GroupPushHolds::~GroupPushHolds() = default;

bool GroupPushHolds::MustWait(const std::string& group_id) const {
  return !open_ || lines_.find(group_id) != lines_.end();
}

// Both refusals come before lines_ is indexed, so a refused push leaves no empty line behind,
// which would make MustWait hold the group.
bool GroupPushHolds::Hold(std::shared_ptr<im::Message> message) {
  auto found = lines_.find(message->group_id);
  if (found != lines_.end() && found->second.spilled != 0) return false;
  if (held_ >= kMaxHeld) return false;
  Line& line = found != lines_.end() ? found->second : lines_[message->group_id];
  line.pushes.push_back(std::move(message));
  ++held_;
  return true;
}

// Skips the limit and the spilled check, so held_ can pass kMaxHeld: 1000 held becomes 1001.
void GroupPushHolds::HoldFirst(std::shared_ptr<im::Message> message) {
  Line& line = lines_[message->group_id];
  line.pushes.push_front(std::move(message));
  ++held_;
}

void GroupPushHolds::Spill(const std::string& group_id, uint64_t sequence) {
  Line& line = lines_[group_id];
  // Raised to at least 1 because 0 means nothing spilled. Spilling 0, 7, then 5 leaves 1, 7, 7.
  line.spilled = std::max(line.spilled, std::max<uint64_t>(sequence, 1));
}

void GroupPushHolds::FetchStarted(const std::string& group_id) { ++lines_[group_id].fetches; }

bool GroupPushHolds::Fetching(const std::string& group_id) const {
  auto it = lines_.find(group_id);
  return it != lines_.end() && it->second.fetches != 0;
}

void GroupPushHolds::FetchEnded(const std::string& group_id) {
  auto it = lines_.find(group_id);
  // An end without a running fetch, as after Drop, is ignored; otherwise the unsigned count would
  // wrap and block the group.
  if (it == lines_.end() || it->second.fetches == 0) return;
  --it->second.fetches;
  EraseIfEmpty(it);
}

std::shared_ptr<im::Message> GroupPushHolds::TakeNext(const std::string& group_id) {
  if (!open_) return nullptr;
  auto it = lines_.find(group_id);
  if (it == lines_.end() || it->second.fetches != 0) return nullptr;
  if (it->second.pushes.empty()) {
    EraseIfEmpty(it);
    return nullptr;
  }
  std::shared_ptr<im::Message> next = std::move(it->second.pushes.front());
  it->second.pushes.pop_front();
  --held_;
  // A line with a spilled sequence survives its last push, so new pushes still wait until
  // TakeSpilled ends it.
  EraseIfEmpty(it);
  return next;
}

std::optional<uint64_t> GroupPushHolds::TakeSpilled(const std::string& group_id) {
  if (!open_) return std::nullopt;
  auto it = lines_.find(group_id);
  if (it == lines_.end() || it->second.fetches != 0 || !it->second.pushes.empty() || it->second.spilled == 0) {
    return std::nullopt;
  }
  const uint64_t spilled = it->second.spilled;
  lines_.erase(it);
  return spilled;
}

std::vector<std::string> GroupPushHolds::Groups() const {
  std::vector<std::string> groups;
  for (const auto& [group_id, line] : lines_) {
    // Lines with just a fetch running are left out.
    if (!line.pushes.empty() || line.spilled != 0) groups.push_back(group_id);
  }
  return groups;
}

std::vector<std::shared_ptr<im::Message>> GroupPushHolds::Drop(const std::string& group_id) {
  auto it = lines_.find(group_id);
  if (it == lines_.end()) return {};
  std::vector<std::shared_ptr<im::Message>> pushes(std::make_move_iterator(it->second.pushes.begin()),
                                                   std::make_move_iterator(it->second.pushes.end()));
  // Moving the pointers out leaves the deque's size unchanged, but the count must be taken before
  // the line is erased.
  held_ -= pushes.size();
  lines_.erase(it);
  return pushes;
}

void GroupPushHolds::Clear() {
  open_ = false;
  lines_.clear();
  held_ = 0;
}

// May invalidate the iterator, so callers must not use it afterwards.
void GroupPushHolds::EraseIfEmpty(std::map<std::string, Line>::iterator line) {
  if (line->second.fetches == 0 && line->second.pushes.empty() && line->second.spilled == 0) lines_.erase(line);
}
