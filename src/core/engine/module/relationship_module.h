// RelationshipModule: the engine's view of the relationship module (friends,
// profiles, blacklist, user status, receive-message options): its login and
// logout steps, the receive-option synchronisation after login, and what the
// brief-user-info provider forwards to it.
//
// The bodies here are the stand-in the engine runs while no relationship
// module is installed (EngineModuleFactory): the steps do nothing and the
// queries answer empty. The module overrides them. Logic thread only; owned
// by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/provider/brief_user_info_provider.h"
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

// Gives the engine one interface for relationship requests, whichever object stands behind it.
// Every method is virtual and none is pure, so the class can be created as it is, and a derived
// module that leaves a method out keeps the body from here. Control enters in three ways: the
// session steps, which return nothing; the brief-info and option queries, which answer by return
// value or callback; and the app operations, which answer through a callback taken last. The class
// has no data members, so these bodies do not depend on the order of calls.
class RelationshipModule {
 public:
  // Must stay virtual: deleting a derived module through a RelationshipModule pointer would
  // otherwise be undefined behaviour.
  virtual ~RelationshipModule() = default;

  // The weak_ptr does not keep the observer alive, so an override has to lock() it at each use and
  // skip the report when that gives null. This body drops it and reports nothing.
  virtual void SetObserver(std::weak_ptr<im::IMRelationshipObserver> /*observer*/) {}
  // The steps have empty bodies and are not pure, so a derived module can leave out those it has
  // no work for. They return void, which leaves an override no direct way to tell the caller that
  // a step failed.
  virtual void OnLogin() {}
  virtual void OnLogout() {}
  // Takes no callback, so the caller cannot learn from this call when, or whether, the
  // synchronisation ended.
  virtual void SynchronizeReceiveMessageOption() {}

  // The brief-user-info provider's requests (the engine has checked them).
  virtual void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                                 BriefUserInfoCallback callback);
  // The answer must be complete on return, so an override that waited for a remote reply here
  // would block the calling thread. FetchUsersBriefInfo has a callback for answers that come
  // later.
  virtual BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids);
  virtual void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback);
  // Users without a stored option get 1 (receive normally).
  virtual ReceiveMessageOptionMap GetUserReceiveMessageOption(const std::set<std::string>& user_ids);

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  virtual void GetFriendList(ModuleCallback<const std::vector<im::FriendInfo>&> callback);
  virtual void GetFriendsInfo(const std::vector<std::string>& user_ids,
                              ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  // |user_id| and |items| refer to the caller's objects. An override that finishes its work after
  // returning must copy them first, and the same goes for the other reference parameters in this
  // class. The callback comes by value and can be moved into the pending work.
  virtual void SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                             ModuleCallback<> callback);
  virtual void SearchFriends(const im::FriendSearchParam& param,
                             ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  // |user_ids| and |fields| have the same type, so swapping them still compiles; the IDs come
  // first.
  virtual void GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                            ModuleCallback<const std::vector<im::UserInfo>&> callback);
  virtual void SetSelfInfo(const std::vector<im::UserInfoItem>& items, ModuleCallback<> callback);
  virtual void SubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback);
  virtual void UnsubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback);
  virtual void AddFriend(const im::AddFriendParam& param, ModuleCallback<const im::FriendOperationResult&> callback);
  // One |type| covers the whole list, so deletions of different types need separate calls.
  virtual void DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                             ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  virtual void CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                            ModuleCallback<const std::vector<im::FriendCheckResult>&> callback);
  virtual void GetFriendApplicationList(ModuleCallback<uint64_t, const std::vector<im::FriendApplication>&> callback);
  virtual void SetFriendApplicationListRead(uint64_t read_time, ModuleCallback<> callback);
  virtual void RespondFriendApplication(const im::FriendResponse& response,
                                        ModuleCallback<const im::FriendOperationResult&> callback);
  // A set cannot hold an ID twice and is walked in sorted order. The vector taken by DeleteFriends
  // can repeat an ID, so an override there has to cope with duplicates.
  virtual void DeleteFriendApplication(const std::set<std::string>& user_ids, im::FriendApplicationType type,
                                       ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  virtual void GetBlackList(ModuleCallback<const std::vector<im::FriendInfo>&> callback);
  virtual void AddToBlackList(const std::vector<std::string>& user_ids,
                              ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  virtual void DeleteFromBlackList(const std::vector<std::string>& user_ids,
                                   ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  virtual void GetFriendGroups(const std::vector<std::string>& names,
                               ModuleCallback<const std::vector<im::FriendGroup>&> callback);
  virtual void CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                 ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  // One code stands for all the names, so a partial failure cannot be told apart by name.
  // CreateFriendGroup, in contrast, hands back a list of results.
  virtual void DeleteFriendGroup(const std::vector<std::string>& names, ModuleCallback<> callback);
  // Both names are plain strings, so the compiler does not catch a swap: the old name goes first.
  virtual void RenameFriendGroup(const std::string& old_name, const std::string& new_name, ModuleCallback<> callback);
  virtual void AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                       ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  // The parameters match those of AddFriendsToFriendGroup exactly, so calling the wrong one of the
  // two compiles without a warning.
  virtual void DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                            ModuleCallback<const std::vector<im::FriendOperationResult>&> callback);
  // Applies a single option to all the IDs; users who need different options take one call for
  // each option.
  virtual void SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                           ModuleCallback<> callback);
  virtual void FetchUserReceiveMessageOption(
      const std::set<std::string>& user_ids,
      ModuleCallback<const std::map<std::string, im::MessageReceiveOption>&> callback);
  virtual void GetUserStatus(const std::vector<std::string>& user_ids,
                             ModuleCallback<const std::vector<im::UserStatus>&> callback);
  virtual void SetSelfStatus(const im::UserStatus& status, ModuleCallback<> callback);
  virtual void SubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback);
  virtual void UnsubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback);
  // Three int32_t and then two uint32_t follow the option, so a wrong order compiles: 22, 30, 0 is
  // hour 22, minute 30, while 30, 22, 0 passes 30 as the hour.
  virtual void SetAllReceiveMessageOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                          int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                          ModuleCallback<> callback);
  // The callback's types follow the order of the SetAllReceiveMessageOption parameters, so a
  // change to one list calls for the same change in the other.
  virtual void GetAllReceiveMessageOption(
      ModuleCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_
