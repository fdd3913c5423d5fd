/*
 * Keeps the groups in one map ordered by group ID, behind one mutex that each method holds for its
 * whole body. What the getters return are copies, so a caller never holds a reference into the
 * table once the lock is released. Lookups go through find and leave an unknown group unknown;
 * AddGroup and AddMember index the map instead and so create what is missing.
 */
#include "testing/server/test_group_table.h"

namespace nerova::testing {

void TestGroupTable::AddGroup(const std::string& group_id, const std::string& type,
                              const std::vector<std::string>& members) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Indexing returns the existing entry if there is one; type and members are overwritten below
  // and name is left alone, which is how it survives a replacement.
  Group& group = groups_[group_id];
  group.type = type;
  group.members = std::set<std::string>(members.begin(), members.end());
}

void TestGroupTable::SetName(const std::string& group_id, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  if (it != groups_.end()) it->second.name = name;
}

std::string TestGroupTable::Name(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  return it != groups_.end() ? it->second.name : std::string();
}

void TestGroupTable::AddMember(const std::string& group_id, const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown group is created here with an empty type and name, after which HasGroup reports it.
  groups_[group_id].members.insert(user_id);
}

void TestGroupTable::RemoveMember(const std::string& group_id, const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  // Taking out the last member leaves an empty group in the table; RemoveGroup is what drops it,
  // along with its name.
  if (it != groups_.end()) it->second.members.erase(user_id);
}

void TestGroupTable::RemoveGroup(const std::string& group_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  groups_.erase(group_id);
}

bool TestGroupTable::HasGroup(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return groups_.count(group_id) != 0;
}

std::vector<std::string> TestGroupTable::GroupsOf(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [group_id, group] : groups_) {
    if (group.members.count(user_id) != 0) out.push_back(group_id);
  }
  return out;
}

bool TestGroupTable::IsMember(const std::string& group_id, const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  return it != groups_.end() && it->second.members.count(user_id) != 0;
}

std::vector<std::string> TestGroupTable::Members(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  if (it == groups_.end()) return {};
  return std::vector<std::string>(it->second.members.begin(), it->second.members.end());
}

std::string TestGroupTable::Type(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  return it != groups_.end() ? it->second.type : std::string();
}

}  // namespace nerova::testing
