#include "core/message/road/group_push_holds.h"

#include <utility>

GroupPushHolds::GroupPushHolds() = default;
GroupPushHolds::~GroupPushHolds() = default;

bool GroupPushHolds::MustWait(const std::string& group_id) const {
  return !open_ || lines_.find(group_id) != lines_.end();
}

void GroupPushHolds::Hold(std::shared_ptr<im::Message> message) {
  Line& line = lines_[message->group_id];
  line.pushes.push_back(std::move(message));
}

void GroupPushHolds::HoldFirst(std::shared_ptr<im::Message> message) {
  Line& line = lines_[message->group_id];
  line.pushes.push_front(std::move(message));
}

void GroupPushHolds::FetchStarted(const std::string& group_id) { ++lines_[group_id].fetches; }

bool GroupPushHolds::Fetching(const std::string& group_id) const {
  auto it = lines_.find(group_id);
  return it != lines_.end() && it->second.fetches != 0;
}

void GroupPushHolds::FetchEnded(const std::string& group_id) {
  auto it = lines_.find(group_id);
  if (it == lines_.end() || it->second.fetches == 0) return;
  --it->second.fetches;
  if (it->second.fetches == 0 && it->second.pushes.empty()) lines_.erase(it);
}

std::shared_ptr<im::Message> GroupPushHolds::TakeNext(const std::string& group_id) {
  if (!open_) return nullptr;
  auto it = lines_.find(group_id);
  if (it == lines_.end() || it->second.fetches != 0) return nullptr;
  if (it->second.pushes.empty()) {
    lines_.erase(it);
    return nullptr;
  }
  std::shared_ptr<im::Message> next = std::move(it->second.pushes.front());
  it->second.pushes.pop_front();
  if (it->second.pushes.empty()) lines_.erase(it);
  return next;
}

std::vector<std::string> GroupPushHolds::Groups() const {
  std::vector<std::string> groups;
  for (const auto& [group_id, line] : lines_) {
    if (!line.pushes.empty()) groups.push_back(group_id);
  }
  return groups;
}

void GroupPushHolds::Clear() {
  open_ = false;
  lines_.clear();
}
