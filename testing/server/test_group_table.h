// TestGroupTable: the groups of the test service's world: each group's type,
// name and members (user IDs), for the group send handlers (who may send,
// which targets are members), for the side that pushes group messages to the
// members and for every answer that names a group (the group list, the
// group information, the conversation list), so that all of them give the
// name as it was last set.
//
//   groups.AddGroup("@TGS#1", "Public", {"alice", "bob"});
//   groups.IsMember("@TGS#1", "carol");  // false
//
// Thread-safe: every method may be called from any thread.
#ifndef NEROVA_TESTING_SERVER_TEST_GROUP_TABLE_H_
#define NEROVA_TESTING_SERVER_TEST_GROUP_TABLE_H_

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace nerova::testing {

class TestGroupTable {
 public:
  // Adds or replaces the group (a replaced group keeps its name).
  void AddGroup(const std::string& group_id, const std::string& type, const std::vector<std::string>& members);
  // Sets the name of a known group; nothing for an unknown one.
  void SetName(const std::string& group_id, const std::string& name);
  // Empty for an unknown group or one never named.
  std::string Name(const std::string& group_id) const;
  void RemoveGroup(const std::string& group_id);
  void AddMember(const std::string& group_id, const std::string& user_id);
  void RemoveMember(const std::string& group_id, const std::string& user_id);
  bool HasGroup(const std::string& group_id) const;
  bool IsMember(const std::string& group_id, const std::string& user_id) const;
  // Empty for an unknown group.
  std::vector<std::string> Members(const std::string& group_id) const;
  std::string Type(const std::string& group_id) const;
  // The groups |user_id| is a member of, in ID order.
  std::vector<std::string> GroupsOf(const std::string& user_id) const;

 private:
  struct Group {
    std::string type;
    std::string name;
    std::set<std::string> members;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Group> groups_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_GROUP_TABLE_H_
