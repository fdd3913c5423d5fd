// GroupMemberListFetcher: fetches one page of a group's member list from the
// server, fills in the members' user IDs (IDConvertor) and profiles (the
// engine's user-profile provider), and answers with the server's next
// sequence, from which the caller asks for the following page. Keeps no
// cache and writes no table.
//
// Owned by GroupMemberLogic; logic thread only. Each call lives in a task
// that travels with its callbacks, so every call answers exactly once.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LIST_FETCHER_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LIST_FETCHER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_member_codec.h"
#include "core/model/group/group_member_info.h"

class BriefUserInfoProvider;

class GroupMemberListFetcher {
 public:
  using ListCallback = ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&>;

  GroupMemberListFetcher();
  GroupMemberListFetcher(const GroupMemberListFetcher&) = delete;
  GroupMemberListFetcher& operator=(const GroupMemberListFetcher&) = delete;
  ~GroupMemberListFetcher();

  // Not owned; null: members are answered without profiles.
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { provider_ = provider; }

  // One page from |next_sequence| (0 for the first). Empty group ID: 6017;
  // an empty page: 0 "no group member".
  void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence, ListCallback callback);

 private:
  struct GroupMemberListTask {
    std::string group_id;
    uint32_t filter = 0;
    uint64_t next_sequence = 0;
    ListCallback callback;
    std::vector<im::GroupMemberInfo> result;
  };
  using Task = std::unique_ptr<GroupMemberListTask>;

  // The steps after the request hold nothing of the fetcher but the
  // provider's address, so a page asked for is answered also when the
  // fetcher is gone by then.
  void SendGetGroupMemberListRequest(Task task);
  static void HandleGetGroupMemberListResponse(BriefUserInfoProvider* provider, Task task, int32_t code,
                                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  static void HandleTinyIDConvertResponse(BriefUserInfoProvider* provider, Task task,
                                          const std::map<uint64_t, std::string>& user_ids);

  // The provider belongs to the engine, which outlives the group module.
  BriefUserInfoProvider* provider_ = nullptr;
  GroupMemberCodec codec_;
};

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LIST_FETCHER_H_
