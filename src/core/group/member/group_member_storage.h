// GroupMemberStorage: the only reader and writer of the table
// "groupmemberinfo" of the login user's main database. Turns
// im::GroupMemberInfo records into rows and back (custom fields as a blob),
// writes without waiting, reads chosen members 50 a statement and searches
// members by keyword. Every value is bound; statements run on "db_thread"
// through Database and answer on the logic thread.
//
// Owned by the group manager (shared; the member logic holds a weak
// reference); logic thread only. Reads and searches under way are dropped
// unanswered at logout.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_STORAGE_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_STORAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "platform/base/weak_ptr.h"

class Database;

class GroupMemberStorage {
 public:
  using MembersCallback = ModuleCallback<const std::vector<im::GroupMemberInfo>&>;
  using SearchResult = std::map<std::string, std::vector<im::GroupMemberInfo>>;
  using SearchCallback = ModuleCallback<const SearchResult&>;

  static constexpr size_t kMaxIDsPerStatement = 50;
  // Search mask bits.
  static constexpr uint32_t kSearchUserID = 0x1;
  static constexpr uint32_t kSearchNickName = 0x2;
  static constexpr uint32_t kSearchRemark = 0x4;
  static constexpr uint32_t kSearchNameCard = 0x8;

  // |database| null: Database::GetInstance().
  explicit GroupMemberStorage(Database* database = nullptr);
  GroupMemberStorage(const GroupMemberStorage&) = delete;
  GroupMemberStorage& operator=(const GroupMemberStorage&) = delete;
  ~GroupMemberStorage();

  void OnLogin();
  void OnLogout();

  // Writes (failures are logged).
  void InsertGroupMemberList(const std::vector<im::GroupMemberInfo>& members);
  void DeleteGroupMember(const std::string& group_id);
  void DeleteGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids);
  void UpdateGroupMember(const im::GroupMemberInfoModifyParam& param);
  void UpdateGroupMember(const std::string& group_id, const std::string& user_id, base::Value values);
  // Text columns of every row of each user, in all groups.
  void UpdateGroupMemberList(const std::map<std::string, std::map<std::string, std::string>>& columns);

  // The stored members of |user_ids| in the group: 6017 for an empty group
  // ID or list, 7011 "not found" when no row exists.
  void GetGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                          MembersCallback callback);
  // Members of |group_ids| (all groups when empty) whose masked columns hold
  // any keyword as literal text, by group. No keyword: 6017.
  void SearchGroupMembers(const std::vector<std::string>& group_ids, const std::vector<std::string>& keywords,
                          uint32_t mask, SearchCallback callback);

  static base::Value GroupMemberRow(const im::GroupMemberInfo& member);
  static im::GroupMemberInfo ParseGroupMemberInfo(const base::Value& row);

 private:
  struct QueryTask {
    std::string group_id;
    std::vector<std::string> user_ids;
    std::vector<im::GroupMemberInfo> result;
    MembersCallback callback;
  };
  struct SearchTask {
    std::vector<std::string> group_ids;
    std::vector<std::string> keywords;
    uint32_t mask = 0;
    bool all_groups = false;
    SearchResult result;
    SearchCallback callback;
  };

  Database* database() const;
  void ReadBatch(uint32_t task_id);
  void HandleDatabaseResponseWithGroupMemberList(uint32_t task_id, int code, const std::string& message,
                                                 base::Value rows);
  void SearchBatch(uint32_t task_id);
  void HandleGroupMembersSearchResponse(uint32_t task_id, int code, const std::string& message, base::Value rows);

  Database* const database_;
  uint32_t read_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<QueryTask>> read_tasks_;
  uint32_t search_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<SearchTask>> search_tasks_;
  base::WeakPtrFactory<GroupMemberStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_STORAGE_H_
