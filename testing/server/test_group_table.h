// TestGroupTable: the groups of the test service's world: each group's type
// and members (user IDs), for the group send handlers (who may send, which
// targets are members) and for the side that pushes group messages to the
// members.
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
  // Adds or replaces the group.
  void AddGroup(const std::string& group_id, const std::string& type, const std::vector<std::string>& members);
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
    std::set<std::string> members;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Group> groups_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_GROUP_TABLE_H_
