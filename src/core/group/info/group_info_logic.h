// GroupInfoLogic: the information of groups inside the group module. Keeps
// the set of joined groups; answers the joined-group list and the
// information of given groups from the table "groupinfo", fetching from the
// server what is missing or older than the configured freshness; compares
// what the server sends with the stored rows into change events (10015,
// 10018, 10008); searches the table; changes a group's information or owner
// on the server and mirrors the change in the table; and works off the
// joined and left groups the manager reports, one at a time.
//
// A joined-list or information call still under way at logout is answered
// then, once, with 7009 "interrupted by uninit" and nothing found, and its
// later steps are dropped.
//
// The joined list follows what this user did, whenever answers come back: a
// list call made while a joined or left group is still being worked off
// waits for it, and so does one that would share a server request older
// than such a change; a server list that was asked for before a group was
// joined or left keeps that change (a stale answer drops no group joined
// since and revives none left since).
//
// Owned by the group manager; logic thread only. Holds the manager's storage
// weakly.
#ifndef NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_H_
#define NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_info_codec.h"
#include "core/group/info/group_info_provider.h"
#include "core/group/list/group_list_provider.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_search/group_search_param.h"
#include "platform/base/weak_ptr.h"

class GroupInfoLogicDelegate;
class GroupInfoStorage;

class GroupInfoLogic {
 public:
  using ListCallback = ModuleCallback<const std::vector<im::GroupInfo>&>;
  using ResultsCallback = ModuleCallback<const std::vector<im::GroupInfoGetResult>&>;

  static constexpr int32_t kGroupUnreadEvent = 10008;
  static constexpr int32_t kGroupInfoChangedEvent = 10015;
  static constexpr int32_t kReceiveOptionEvent = 10018;
  static constexpr size_t kMaxKeywords = 5;

  GroupInfoLogic();
  GroupInfoLogic(const GroupInfoLogic&) = delete;
  GroupInfoLogic& operator=(const GroupInfoLogic&) = delete;
  ~GroupInfoLogic();

  // Not owned; null detaches.
  void SetDelegate(GroupInfoLogicDelegate* delegate) { delegate_ = delegate; }
  void SetGroupInfoStorage(std::weak_ptr<GroupInfoStorage> storage) { storage_ = std::move(storage); }
  void OnLogin();
  void OnLogout();

  void GetJoinedGroupList(bool force_update, ListCallback callback);
  void GetGroupsInfo(const std::vector<std::string>& group_ids, ResultsCallback callback);
  void SearchGroups(const im::GroupSearchParam& param, ListCallback callback);
  void SetGroupInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback);
  void SetGroupOwner(const std::string& group_id, const std::string& owner_user_id, ModuleCallback<> callback);
  void OnGroupJoined(const std::string& group_id);
  void OnGroupQuit(const std::string& group_id);

  // For the manager and tests: the groups known to be joined.
  const std::set<std::string>& joined_group_ids() const { return joined_; }
  // Whether the joined groups were synchronised with the server since login.
  bool joined_list_synced() const { return synced_; }

 private:
  struct GroupChangeTask {
    std::string group_id;
    bool joined = false;
  };
  struct WaitingListCall {
    bool force_update = false;
    ListCallback callback;
  };
  using Body = im::basic::NQCopyOnWriteBuffer;
  using ChangeMap = std::map<std::string, im::GroupInfoModifyParam>;

  void GetJoinedGroupListFromStorage();
  void GetJoinedGroupListFromServer();
  void HandleJoinedGroupListFromServer(int32_t code, const std::string& message,
                                       const std::vector<im::GroupInfo>& groups);
  // |late|: groups joined after the request left that its answer did not
  // list; their stored rows join the answer.
  void CompareServerGroupInfoToLocal(std::vector<im::GroupInfo> server, std::set<std::string> late, int32_t code,
                                     const std::string& message, const std::vector<im::GroupInfo>& rows);
  void ReplyJoinedGroupListCallbacks(int32_t code, const std::string& message,
                                     const std::vector<im::GroupInfo>& groups);
  // Whether a list call now would answer from a state older than a join or
  // leave the app may already have been told of.
  bool ListCallMustWait() const;
  void ReleaseWaitingListCalls();

  // The steps of GetGroupsInfo carry the call's ID; its callback waits in
  // |info_calls_| until AnswerGroupsInfo takes it out.
  void HandleGroupsInfoFromStorage(std::vector<std::string> group_ids, uint64_t call_id, int32_t code,
                                   const std::string& message, const std::vector<im::GroupInfo>& rows);
  void HandleGroupsInfoFromServer(std::vector<im::GroupInfoGetResult> fresh,
                                  std::map<std::string, im::GroupInfo> expired, uint64_t call_id, int32_t code,
                                  const std::string& message, const std::vector<im::GroupInfoGetResult>& results);
  void AnswerGroupsInfo(uint64_t call_id, int32_t code, const std::string& message,
                        const std::vector<im::GroupInfoGetResult>& results);

  void HandleSetGroupInfoResponse(im::GroupInfoModifyParam param, ModuleCallback<> callback, int32_t code,
                                  const std::string& message, Body body);
  // Custom-field changes of one group are merged into its stored row one at
  // a time, each reading the row behind the previous one's write: two quick
  // changes would otherwise both read the old row, and the second write
  // would drop the keys of the first.
  void QueueCustomInfoMerge(im::GroupInfoModifyParam param);
  void StartCustomInfoMerge(const std::string& group_id);
  void MergeGroupCustomInfo(std::string group_id, int32_t code, const std::string& message,
                            const std::vector<im::GroupInfoGetResult>& results);
  void UpdateGroupInfoToStorage(const im::GroupInfoModifyParam& param);
  void HandleUserIDConvertResponse(std::string group_id, std::string owner_user_id, ModuleCallback<> callback,
                                   const std::map<std::string, uint64_t>& tiny_ids);
  void HandleSetGroupOwnerResponse(std::string group_id, std::string owner_user_id, uint64_t owner_tiny_id,
                                   ModuleCallback<> callback, int32_t code, const std::string& message, Body body);

  void QueueGroupChange(const std::string& group_id, bool joined);
  void ProcessNextGroupChange();
  void FinishGroupChange();
  void HandleGroupInfoResponse(int32_t code, const std::string& message,
                               const std::vector<im::GroupInfoGetResult>& results);

  GroupInfoLogicDelegate* delegate_ = nullptr;
  bool running_ = false;
  bool synced_ = false;
  std::set<std::string> joined_;
  std::vector<ListCallback> pending_;
  // List calls held back while ListCallMustWait, in arrival order.
  std::vector<WaitingListCall> waiting_;
  // Whether the running list call asked the server, and the groups joined
  // (true) or left (false) since that request left (the last change each).
  bool fetching_ = false;
  std::map<std::string, bool> changed_since_fetch_;
  // Information calls under way, by call ID (in arrival order).
  std::map<uint64_t, ResultsCallback> info_calls_;
  uint64_t info_call_counter_ = 0;
  GroupListProvider list_provider_;
  GroupInfoProvider info_provider_;
  std::weak_ptr<GroupInfoStorage> storage_;
  std::deque<GroupChangeTask> changes_;
  std::map<std::string, std::deque<im::GroupInfoModifyParam>> custom_merges_;
  GroupInfoCodec codec_;
  base::WeakPtrFactory<GroupInfoLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_H_
