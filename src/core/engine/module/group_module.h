// GroupModule: the engine's view of the group module: its wiring, its login
// and logout steps, the joined-group list of the synchronisation after
// login, and what the two group providers forward to it.
//
// The bodies here are the stand-in the engine runs while no group module is
// installed (EngineModuleFactory): the steps do nothing and the queries
// answer empty. Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_group_member_info_provider.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "core/model/enums/friend_type.h"
#include "core/model/enums/message_receive_option.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/friend_request/friend_response.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_application.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "core/model/group_result/group_topic_info.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "core/model/group_search/group_member_search_param.h"
#include "core/model/group_search/group_search_param.h"
#include "core/model/history/download_param.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"
#include "core/model/message/message_result.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "core/model/signaling/signaling_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_status.h"
#include "platform/base/callback.h"

// The setters take these by pointer, so the names suffice here. The code that calls through them
// needs the full definitions.
class BriefUserInfoProvider;
class ConversationProvider;

using JoinedGroupListCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::GroupInfo>& groups)>;

// Serves both as the interface and as a usable module, so a derived class may override just part
// of it. One that overrides OnLogin without calling this version does not get the read-position
// forwarding, and its base OnLogout then has nothing to remove.
class GroupModule {
 public:
  // Has a body of its own because a listener bound to this object may still be registered. Being
  // virtual, it also lets the engine delete a derived module through this type.
  virtual ~GroupModule();

  // The weak pointer leaves the observer's lifetime to its owner. An override must lock it for
  // each notification and accept that it may have expired.
  virtual void SetObserver(std::weak_ptr<im::IMGroupObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  // Held under the same terms as the user provider: the object must stay alive until it is
  // replaced or detached with null.
  virtual void SetConversationProvider(ConversationProvider* /*provider*/) {}
  // The stand-in keeps the one group fact the conversation list needs
  // while no group module is installed: a read position that moved (event
  // 10017, after a read report, a read notify or an own message) reaches
  // the group conversation's unread count (event 10008), as the group
  // module does after checking it against the group's record.
  virtual void OnLogin();
  // Ends the forwarding started by OnLogin and may be called at any time, also twice. A later
  // OnLogin registers again, so one object can serve several sessions.
  virtual void OnLogout();

  virtual void GetJoinedGroupList(bool force_update, JoinedGroupListCallback callback);
  // The result is a map, so callers should look groups up by id and not expect one entry for each
  // requested id.
  virtual void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback);
  // The stand-in cannot tell: true.
  virtual bool IsJoinedGroup(const std::string& group_id);
  virtual void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       GroupMemberInfoCallback callback);

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  virtual void CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                           ModuleCallback<const std::string&> callback);
  virtual void DeleteGroup(const std::string& group_id, ModuleCallback<> callback);
  // The bool is an extra result beside the code and is meaningful only when the code reports
  // success; on refusal it is just false.
  virtual void JoinGroup(const std::string& group_id, const std::string& apply_message, ModuleCallback<bool> callback);
  virtual void QuitGroup(const std::string& group_id, ModuleCallback<> callback);
  // Shares its parameter types with DeleteGroupMembers, so calling one in place of the other
  // compiles without a warning.
  virtual void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                  const std::string& invite_message,
                                  ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  virtual void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                  const std::string& delete_message,
                                  ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  // The list belongs to the callback's run, not to the caller: it comes by reference and must be
  // copied to be kept.
  virtual void GetGroupsInfo(const std::vector<std::string>& group_ids,
                             ModuleCallback<const std::vector<im::GroupInfoGetResult>&> callback);
  virtual void SearchGroups(const im::GroupSearchParam& param,
                            ModuleCallback<const std::vector<im::GroupInfo>&> callback);
  virtual void SetGroupInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback);
  // One mark_type and one enable_mark cover the whole user list, so setting a mark for some
  // members and clearing it for others takes two calls.
  virtual void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   uint32_t mark_type, bool enable_mark, ModuleCallback<> callback);
  // Both ids are strings and the compiler cannot catch a swap; the group comes first, then the
  // user.
  virtual void SetGroupOwner(const std::string& group_id, const std::string& user_id, ModuleCallback<> callback);
  virtual void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                                  ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback);
  virtual void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   ModuleCallback<const std::vector<im::GroupMemberInfo>&> callback);
  virtual void SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, ModuleCallback<> callback);
  // Results are keyed by string with a member list for each key, so one search can cover several
  // groups. An empty map beside an error code says nothing about matches.
  virtual void SearchGroupMembers(
      const im::GroupMemberSearchParam& param,
      ModuleCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback);
  virtual void GetGroupOnlineMemberCount(const std::string& group_id, ModuleCallback<uint32_t> callback);
  // Two numbers of the same type come before the list, so a handler that swaps them still
  // compiles; the order here is the contract.
  virtual void GetGroupApplicationList(
      ModuleCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback);
  virtual void SetGroupApplicationListRead(uint64_t read_time, ModuleCallback<> callback);
  virtual void ResponseGroupApplication(const im::GroupApplication& application, ModuleCallback<> callback);
  // Has the same signature as UpdateGroupAttributes, so the choice between the two rests on the
  // method name alone.
  virtual void InitGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                                   ModuleCallback<> callback);
  virtual void UpdateGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                                     ModuleCallback<> callback);
  // Takes the keys as a vector, which keeps order and duplicates, while the counter methods take a
  // set. An override must cope with a key that is listed twice.
  virtual void DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                     ModuleCallback<> callback);
  virtual void GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                  ModuleCallback<const std::map<std::string, std::string>&> callback);
  virtual void GetJoinedCommunityList(ModuleCallback<const std::vector<im::GroupInfo>&> callback);
  virtual void CreateGroupTopic(const im::GroupInfo& topic, ModuleCallback<const std::string&> callback);
  // Names the parent group as well as the topics. Results come as a list beside the overall code,
  // leaving room for topics that fare differently.
  virtual void DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                ModuleCallback<const std::vector<im::GroupTopicOperationResult>&> callback);
  virtual void SetGroupTopicInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback);
  virtual void GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                              ModuleCallback<const std::vector<im::GroupTopicInfo>&> callback);
  // Values are signed 64-bit, so a negative number can be passed. The callback receives a map of
  // the same type, which is separate from the one passed in.
  virtual void SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                ModuleCallback<const std::map<std::string, int64_t>&> callback);
  virtual void GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                ModuleCallback<const std::map<std::string, int64_t>&> callback);
  // Increase and Decrease take identical arguments, so the direction lies in the method name and
  // not in the sign of the value.
  virtual void IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                     ModuleCallback<const std::map<std::string, int64_t>&> callback);
  virtual void DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                     ModuleCallback<const std::map<std::string, int64_t>&> callback);
  // Unlike the other counter changes it returns no map, just the code and message.
  virtual void DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                   ModuleCallback<> callback);
  // The message comes before the duration, and the duration is unsigned: a negative number would
  // turn into a very large one.
  virtual void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                               const std::string& ban_message, uint32_t duration,
                               ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback);

 private:
  // Private, but reachable from the lambda in OnLogin because that is written inside a member
  // function. It runs while the listener is registered, and an empty group id makes it return
  // without posting.
  void OnGroupReadSequenceChanged(const std::string& group_id, uint64_t sequence);

  // True exactly while OnLogin's registration is in place. OnLogin and OnLogout both test it
  // first, which keeps Register and Unregister paired. It has no lock, so both must run on the
  // logic thread.
  bool listening_ = false;
};

#endif  // NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_
