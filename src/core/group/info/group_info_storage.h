// GroupInfoStorage: the only reader and writer of the table "groupinfo" of
// the login user's main database. Turns im::GroupInfo records into rows and
// back (with the custom information and the ignored unread sequences as
// blobs) and offers the reads, searches and writes the group logic needs.
// Every value is bound; statements run on "db_thread" through Database and
// answer on the logic thread.
//
// Owned by the group manager (shared; logic objects hold references); logic
// thread only. Reads under way are dropped unanswered at logout and
// destruction.
#ifndef NEROVA_CORE_GROUP_INFO_GROUP_INFO_STORAGE_H_
#define NEROVA_CORE_GROUP_INFO_GROUP_INFO_STORAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "platform/base/weak_ptr.h"

class Database;

class GroupInfoStorage {
 public:
  using GroupsCallback = ModuleCallback<const std::vector<im::GroupInfo>&>;

  static constexpr size_t kMaxIDsPerSelect = 500;
  static constexpr uint32_t kSearchByID = 0x1;
  static constexpr uint32_t kSearchByName = 0x2;

  // |database| null: Database::GetInstance().
  explicit GroupInfoStorage(Database* database = nullptr);
  GroupInfoStorage(const GroupInfoStorage&) = delete;
  GroupInfoStorage& operator=(const GroupInfoStorage&) = delete;
  ~GroupInfoStorage();

  void OnLogin();
  void OnLogout();

  // Writes whole rows ("insert or replace"); failures are logged.
  void InsertGroupInfo(const im::GroupInfo& info);
  void InsertGroupInfo(const std::vector<im::GroupInfo>& infos);
  // The stored rows of |group_ids| (absent IDs are left out), read 500 IDs a
  // statement; always 0 "OK". Empty list: answered at once.
  void GetGroupsInfo(const std::vector<std::string>& group_ids, GroupsCallback callback);
  // Rows whose group ID (mask 0x1) or name (0x2) holds any keyword as
  // literal text, newest group information first. No keyword: 6017.
  void SearchGroups(const std::vector<std::string>& keywords, uint32_t mask, GroupsCallback callback);
  // Writes the flagged fields of |param|; no group ID or flags: nothing.
  void UpdateGroupInfo(const im::GroupInfoModifyParam& param);
  // Column name -> value for one existing row; no row: nothing changes.
  void UpdateGroupInfoFields(const std::string& group_id, base::Value values);
  void UpdateGroupReadSequence(const std::string& group_id, uint64_t sequence,
                               const std::set<uint64_t>& ignored_unread_sequence);
  void UpdateGroupReadSequences(const std::map<std::string, uint64_t>& sequences,
                                const std::map<std::string, std::set<uint64_t>>& ignored_unread_sequences);
  // Marks the rows expired, so that their information is fetched again.
  void ResetGroupInfoUpdateTime(const std::set<std::string>& group_ids);
  void DeleteGroupInfo(const std::vector<std::string>& group_ids);

  // The blob forms of the two encoded columns (empty for empty input).
  static std::vector<uint8_t> EncodeCustomInfo(const std::map<std::string, std::string>& custom_info);
  static std::vector<uint8_t> EncodeIgnoredUnreadSequence(const std::set<uint64_t>& sequences);
  static void DecodeCustomInfo(const std::vector<uint8_t>& blob, std::map<std::string, std::string>* custom_info);
  static void DecodeIgnoredUnreadSequence(const std::vector<uint8_t>& blob, std::set<uint64_t>* sequences);
  // The row dictionary of |info| and back.
  static base::Value GroupInfoRow(const im::GroupInfo& info);
  static im::GroupInfo ParseGroupInfo(const base::Value& row);

 private:
  struct QueryTask {
    std::vector<std::string> group_ids;
    std::vector<im::GroupInfo> rows;
    GroupsCallback callback;
  };

  Database* database() const;
  void ReadGroupInfoBatch(uint32_t task_id);
  void HandleDatabaseResponseWithGroupInfoList(uint32_t task_id, int code, const std::string& message,
                                               base::Value rows);
  void HandleDatabaseSearchResponseWithGroupInfoList(GroupsCallback callback, int code, const std::string& message,
                                                     base::Value rows);

  Database* const database_;
  uint32_t task_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<QueryTask>> tasks_;
  base::WeakPtrFactory<GroupInfoStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_INFO_GROUP_INFO_STORAGE_H_
