// GroupCommonLogic: the operations that change who belongs to a group:
// create, dismiss, join, quit, invite, kick and mute. Each checks its
// arguments, filters user texts, converts user IDs to tiny IDs, sends one
// command (the community form for "@QRV#_" groups) and answers its caller
// exactly once; successes reach the delegate (the group manager).
//
// Owned by the group manager for the life of the engine; logic thread only.
// Keeps no state but its delegate and a login count; answers bound to a weak
// pointer are dropped when it is gone. An answer that comes back after the
// user who asked logged out still reaches its caller, but not the delegate:
// the next user's groups, chat-room polling and tables are not touched.
#ifndef NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_H_
#define NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_common_codec.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "platform/base/weak_ptr.h"

class GroupCommonLogicDelegate;

class GroupCommonLogic {
 public:
  using MemberResults = std::vector<im::GroupMemberOperationResult>;
  using MemberCallback = ModuleCallback<const MemberResults&>;

  GroupCommonLogic();
  GroupCommonLogic(const GroupCommonLogic&) = delete;
  GroupCommonLogic& operator=(const GroupCommonLogic&) = delete;
  ~GroupCommonLogic();

  // Not owned; null detaches.
  void SetDelegate(GroupCommonLogicDelegate* delegate) { delegate_ = delegate; }
  void OnLogin() {}
  void OnLogout() { ++session_; }

  void CreateGroup(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                   ModuleCallback<const std::string&> callback);
  void DeleteGroup(const std::string& group_id, ModuleCallback<> callback);
  void JoinGroup(const std::string& group_id, const std::string& apply_message, ModuleCallback<bool> callback);
  void QuitGroup(const std::string& group_id, ModuleCallback<> callback);
  void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& reason, MemberCallback callback);
  void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& reason, MemberCallback callback);
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& reason, uint32_t duration, MemberCallback callback);

 private:
  enum class MemberOperation { kInvite, kKick, kBan };
  using Body = im::basic::NQCopyOnWriteBuffer;

  void SendCreateGroup(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                       ModuleCallback<const std::string&> callback);
  void HandleIDConvertResponseForCreate(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                                        ModuleCallback<const std::string&> callback,
                                        const std::map<std::string, uint64_t>& tiny_ids);
  void HandleCreateGroupResponse(uint64_t session, im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                                 ModuleCallback<const std::string&> callback, int32_t code,
                                 const std::string& message, Body body);
  void HandleDeleteGroupResponse(uint64_t session, std::string group_id, ModuleCallback<> callback, int32_t code,
                                 const std::string& message, Body body);
  void HandleJoinGroupResponse(uint64_t session, std::string group_id, ModuleCallback<bool> callback, int32_t code,
                               const std::string& message, Body body);
  void HandleQuitGroupResponse(uint64_t session, std::string group_id, ModuleCallback<> callback, int32_t code,
                               const std::string& message, Body body);
  // The delegate for a success of the current login; null for one that
  // comes back after a logout.
  GroupCommonLogicDelegate* DelegateFor(uint64_t session, const char* function) const;

  void StartMemberOperation(MemberOperation operation, const std::string& group_id,
                            const std::vector<std::string>& user_ids, const std::string& reason, uint32_t duration,
                            MemberCallback callback);
  void OnMemberTinyIDs(MemberOperation operation, std::string group_id, std::string reason, uint32_t duration,
                       MemberResults results, MemberCallback callback,
                       const std::map<std::string, uint64_t>& tiny_ids);
  void HandleInviteMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                                  const std::string& message, Body body);
  void HandleDeleteMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                                  const std::string& message, Body body);
  void HandleBanMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                               const std::string& message, Body body);

  GroupCommonLogicDelegate* delegate_ = nullptr;
  GroupCommonCodec codec_;
  // Counted at each logout.
  uint64_t session_ = 0;
  base::WeakPtrFactory<GroupCommonLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_H_
