// GroupMemberInfoFetcher: fetches the records of chosen members of a group
// from the server. Converts the user IDs to tiny IDs (IDConvertor), asks in
// requests of at most 50 tiny IDs, one after the answer of the other, and
// fills in the user IDs and profiles (the engine's user-profile provider)
// of what came back. Keeps no cache and writes no table.
//
// Owned by GroupMemberLogic; logic thread only. A call lives in the task map
// from the call to its answer (a logout does not end it); tasks still there
// when the fetcher is destroyed go with it, unanswered.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_INFO_FETCHER_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_INFO_FETCHER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_member_codec.h"
#include "core/model/group/group_member_info.h"
#include "platform/base/weak_ptr.h"

class BriefUserInfoProvider;

class GroupMemberInfoFetcher {
 public:
  using MembersCallback = ModuleCallback<const std::vector<im::GroupMemberInfo>&>;
  static constexpr size_t kMaxTinyIDsPerRequest = 50;

  GroupMemberInfoFetcher();
  GroupMemberInfoFetcher(const GroupMemberInfoFetcher&) = delete;
  GroupMemberInfoFetcher& operator=(const GroupMemberInfoFetcher&) = delete;
  ~GroupMemberInfoFetcher();

  // Not owned; null: members are answered without profiles.
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { provider_ = provider; }

  // Empty group ID or list: 6017; no user ID converts: 7003; a failed
  // request: its code with the members of the batches before it; nothing
  // came back: 0 "no member info responsed".
  void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                           MembersCallback callback);

  size_t pending_tasks() const { return tasks_.size(); }

 private:
  struct GroupMembersInfoTask {
    std::string group_id;
    std::vector<std::string> user_ids;
    std::vector<uint64_t> tiny_ids;
    std::map<uint64_t, std::string> user_id_of;
    std::vector<im::GroupMemberInfo> result;
    MembersCallback callback;
  };

  GroupMembersInfoTask* Find(uint32_t task_id);
  void HandleUserIDConvertResponse(uint32_t task_id, const std::map<std::string, uint64_t>& tiny_ids);
  void SendGetGroupMemberInfoRequest(uint32_t task_id);
  void HandleGetGroupMemberInfoResponse(uint32_t task_id, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body);
  void HandleUserInfoResponse(uint32_t task_id, int32_t code, const std::string& message,
                              std::vector<im::GroupMemberInfo> members);
  void CompleteTask(uint32_t task_id, int32_t code, const std::string& message);

  // The provider belongs to the engine, which outlives the group module.
  BriefUserInfoProvider* provider_ = nullptr;
  uint32_t task_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<GroupMembersInfoTask>> tasks_;
  GroupMemberCodec codec_;
  base::WeakPtrFactory<GroupMemberInfoFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_INFO_FETCHER_H_
