// im::IMEngine: the one entry into the core. The interface layers reach every
// feature through it and nothing else. Each method passes its arguments on
// unchanged to the engine (IMEngineImpl) and returns what it returns.
//
// Threads: callable from any thread. Operations that answer through a
// callback run on the engine's logic thread ("im_logic_thread") and answer
// there, exactly once; an empty callback is never called. GetLoginUserID,
// GetLoginStatus, GetSDKVersion, GetServerTime, WriteLog and ReleaseInstance
// answer at once on the calling thread. Observers are held as weak
// references: one that is destroyed is simply no longer called.
//
// Common codes: 6013 "not initialized", 6014 "not login", 6017 an invalid
// argument.
//
// GetInstance's facade is created on first use and never destroyed.
#ifndef NEROVA_CORE_ENGINE_IM_ENGINE_H_
#define NEROVA_CORE_ENGINE_IM_ENGINE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/im_engine_callbacks.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/export/core_api.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "core/model/enums/doru_types.h"
#include "core/model/enums/friend_type.h"
#include "core/model/enums/log_level.h"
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
#include "core/model/message_push/message_offline_push_info.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "core/model/offline_push/offline_push_config.h"
#include "core/model/offline_push/offline_push_token.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/proxy_info.h"
#include "core/model/settings/sdk_config.h"
#include "core/model/signaling/signaling_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_preference.h"
#include "core/model/user/user_status.h"

// Declared in the global namespace, ahead of namespace im. Moved inside im, the line would declare
// a different class, im::IMEngineImpl, and impl_ would no longer match the real one. A declaration
// is enough because this header only stores a pointer, which also keeps the engine's own headers
// out of the interface layers.
class IMEngineImpl;

namespace im {

// Its one data member is a pointer, so changes inside IMEngineImpl leave the size and layout of
// this exported class as they are. A new feature needs a declaration here and a forwarding body
// that moves by-value arguments on.
class NEROVA_CORE_API IMEngine {
 public:
  // Login status numbers of GetLoginStatus.
  static constexpr uint32_t kLoginStatusLogined = 1;
  // The numbers start at 1, so a zero-initialised variable matches none of the four states.
  static constexpr uint32_t kLoginStatusLogining = 2;
  // Logged out is 3, not 0: a test such as "if (GetLoginStatus())" is true for it as well. Compare
  // with kLoginStatusLogined instead.
  static constexpr uint32_t kLoginStatusUnLogined = 3;
  // A logout under way has its own number, so "not 3" does not mean that a user is logged in; it
  // also covers 2 and 4.
  static constexpr uint32_t kLoginStatusLogouting = 4;

  // Returns the same pointer on each call and keeps ownership. Deleting it would leave the stored
  // pointer dangling for later callers, since the object is not created a second time.
  static IMEngine* GetInstance();

  // Public, so an engine can also be made directly. Such an object has an IMEngineImpl of its own,
  // apart from the one behind GetInstance, and its creator has to destroy it.
  IMEngine();
  // A copy would hold the same raw impl_, and the two destructors would delete it twice.
  IMEngine(const IMEngine&) = delete;
  IMEngine& operator=(const IMEngine&) = delete;
  // Deletes impl_. The owner must make sure that no other thread is still inside a method of this
  // object or about to enter one.
  ~IMEngine();

  // Logs "NOT REACHED": the engine cannot be released.
  void ReleaseInstance();

  // ---- Engine ----
  // Starts the initialisation on the logic thread; a second Init while
  // initialised is ignored. Operations posted afterwards find it done.
  void Init(const SDKConfig& config);
  // Always posted; brings the engine back to its state before Init.
  void Uninit();
  // Work before Init and stay in effect through it.
  void SetUserPreference(const UserPreference& preference);
  // |setting| is borrowed for the length of the call, so the caller may change or destroy it
  // afterwards without regard to this method's signature.
  void SetCustomServerInfo(const ServerInfoSetting& setting);
  // The app must keep a shared_ptr to the observer for as long as it wants calls. Passing a fresh
  // std::make_shared result directly leaves nobody owning it, so the weak reference has expired by
  // the time the call returns.
  void SetLogObserver(std::weak_ptr<IMLogObserver> observer);
  // To call an observer, its weak reference has to be locked, which keeps the object alive during
  // the call. If the app drops its last shared_ptr in that moment, the observer's destructor runs
  // on the thread that made the call, so it should not rely on the app's own thread.
  void SetConnectionObserver(std::weak_ptr<IMConnectionObserver> observer);
  void SetUserStatusObserver(std::weak_ptr<IMUserStatusObserver> observer);
  void SetRelationshipObserver(std::weak_ptr<IMRelationshipObserver> observer);
  void SetGroupObserver(std::weak_ptr<IMGroupObserver> observer);
  void SetConversationObserver(std::weak_ptr<IMConversationObserver> observer);
  void SetMessageObserver(std::weak_ptr<IMMessageObserver> observer);
  // Each observer kind has its own setter and interface; one object that implements several of
  // them must be registered through each setter it wants calls for.
  void SetSignalingObserver(std::weak_ptr<IMSignalingObserver> observer);
  // The platform's network facts changed (logged always, applied after Init).
  void NotifySystemNetworkChange(const NetworkInfo& info);
  // The app's proxy changed (applied after Init, when it differs).
  void NotifyProxyInfoChange(const ProxyInfo& info);
  // |message| is a finished string: there are no format arguments, so a percent sign in it needs
  // no escaping at this interface. |file|, |function| and |line| are supplied by the caller, since
  // a location taken inside this method would name the wrapper.
  void WriteLog(LogLevel level, const std::string& file, const std::string& function, int line,
                const std::string& message);
  // Returned by value, so the caller's copy does not depend on the engine's storage.
  std::string GetSDKVersion();
  // Seconds of the server's clock.
  int64_t GetServerTime();
  // Opens |user_id|'s databases without a login. While another user is
  // logged in, or a login or logout runs, answers 6015 and changes nothing
  // (the session's modules go on writing to their user's files); for the
  // logged-in user it answers success.
  void InitLocalStorage(const std::string& user_id, IMCallback callback);
  // The number under |key| in the server configuration; 0 when absent.
  void GetServerConfigUInt64(const std::string& key, IMValueCallback<uint64_t> callback);
  // Each component is reported once between Init and Uninit.
  void ReportDoruComponentUsage(const std::map<DoruComponentType, DoruStyleType>& usage);
  // Runs |callback| with (0, "succ") on the logic thread after |delay_ms|,
  // behind the tasks already queued there.
  void PostDelayedTask(uint64_t delay_ms, IMCallback callback);

  // ---- Login ----
  void Login(const std::string& user_id, const std::string& user_sig, IMCallback callback);
  // Takes no user ID: it concerns whoever is logged in at the time, and a caller that must be sure
  // who that is asks GetLoginUserID first.
  void Logout(IMCallback callback);
  // Empty when nobody is logged in.
  std::string GetLoginUserID();
  // A snapshot: another thread's Login or Logout may change the state right after it is read. Do
  // not use it as a guard for a following operation; look at the code the operation's callback
  // delivers.
  uint32_t GetLoginStatus();

  // ---- Offline push and app state (need a login) ----
  void SetOfflinePushToken(const OfflinePushToken& token, IMCallback callback);
  // Takes a whole OfflinePushConfig and no list of changed fields. To alter one value and keep the
  // rest, read the present config with GetOfflinePushConfig, edit it and pass it back.
  void SetOfflinePushConfig(const OfflinePushConfig& config, IMCallback callback);
  // The config arrives through the callback and not as a return value, so code that needs it has
  // to continue from there.
  void GetOfflinePushConfig(IMValueCallback<OfflinePushConfig> callback);
  // Background and foreground take different parameter types, so the two reports cannot be mixed
  // up by passing the wrong parameter object.
  void DoEnterBackground(const EnterBackgroundParam& param, IMCallback callback);
  void DoEnterForeground(const EnterForegroundParam& param, IMCallback callback);

  // ---- Messages ----
  // Stamps |message| (client time, random, the logged-in sender) and
  // returns its key at once; the send answers |callback| on the logic
  // thread with the message in its final state. Before Init: 6013 through
  // |callback| (with the message) and an empty result; no message: 6017.
  // A message with status 3 (send failed) is sent again under its key.
  MessageResult SendMessage(std::unique_ptr<Message> message, IMProgressCallback progress, IMMessageCallback callback);
  // Stops a send under way (8021 on the send's callback, then 0 here); an
  // ID not being sent answers 8020.
  void CancelSendingMessage(const std::string& message_id, IMMessageCallback callback);
  // Stores a message without sending it (status 5) and returns its key.
  MessageResult InsertLocalMessage(std::unique_ptr<Message> message, IMMessageCallback callback);

  // The operations below answer 6013 before Init and, where they need a
  // user, 6014 before a login; then the module that serves them answers.

  // ---- Friends, users, status and receive options (the relationship module) ----
  void GetFriendList(IMResultCallback<const std::vector<im::FriendInfo>&> callback);
  // The answer holds FriendInfoGetResult records, not the plain FriendInfo of GetFriendList, so
  // one handler cannot serve both calls.
  void GetFriendsInfo(const std::vector<std::string>& user_ids,
                      IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  // Changes travel as a list of UserInfoItem entries, so a caller need not read and resend the
  // whole friend record. IMResultCallback<> adds no values: the outcome is the code and message
  // alone.
  void SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                     IMResultCallback<> callback);
  void SearchFriends(const im::FriendSearchParam& param,
                     IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  // The answer is UserInfo records whatever |fields| names, so the type does not show which fields
  // were asked for. A handler should use the fields it requested and not take a default value
  // elsewhere for real data.
  void GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                    IMResultCallback<const std::vector<im::UserInfo>&> callback);
  // Has no user ID parameter: it concerns the logged-in user, whereas SetFriendInfo names the
  // friend whose record is meant.
  void SetSelfInfo(const std::vector<im::UserInfoItem>& items, IMResultCallback<> callback);
  void SubscribeUserInfo(const std::vector<std::string>& user_ids, IMResultCallback<> callback);
  // The counterpart of SubscribeUserInfo. No subscription handle is returned, so the caller has to
  // remember the user IDs to be able to end it.
  void UnsubscribeUserInfo(const std::vector<std::string>& user_ids, IMResultCallback<> callback);
  void AddFriend(const im::AddFriendParam& param, IMResultCallback<const im::FriendOperationResult&> callback);
  // One |type| holds for the whole list; two types take two calls. The results come as a list
  // beside the overall code, so a caller that cares about single users has to go through the
  // entries too.
  void DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                     IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                    IMResultCallback<const std::vector<im::FriendCheckResult>&> callback);
  // The callback gets the code, the message, a 64-bit number and then the list; the template
  // arguments follow code and message in the order written here.
  void GetFriendApplicationList(IMResultCallback<uint64_t, const std::vector<im::FriendApplication>&> callback);
  // Gives one time for the whole list. There is no way here to name a single application.
  void SetFriendApplicationListRead(uint64_t read_time, IMResultCallback<> callback);
  void RespondFriendApplication(const im::FriendResponse& response,
                                IMResultCallback<const im::FriendOperationResult&> callback);
  // The IDs form a set, so duplicates fall away before the engine sees them: "a", "a", "b" makes
  // two entries. Order is lost as well, so match the results by user and not by the order in which
  // IDs were added.
  void DeleteFriendApplication(const std::set<std::string>& user_ids, im::FriendApplicationType type,
                               IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void GetBlackList(IMResultCallback<const std::vector<im::FriendInfo>&> callback);
  // Delivers a list of results, as DeleteFromBlackList does; the overall code does not name the
  // users concerned.
  void AddToBlackList(const std::vector<std::string>& user_ids,
                      IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void DeleteFromBlackList(const std::vector<std::string>& user_ids,
                           IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void GetFriendGroups(const std::vector<std::string>& names,
                       IMResultCallback<const std::vector<im::FriendGroup>&> callback);
  // Creates the group and takes its first members in one step. The result list concerns operations
  // on friends, so creating the group and adding a given user are separate outcomes to look at.
  void CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                         IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void DeleteFriendGroup(const std::vector<std::string>& names, IMResultCallback<> callback);
  // Both names are strings, so swapping them compiles; the existing name comes first.
  // RenameConversationGroup keeps the same order.
  void RenameFriendGroup(const std::string& old_name, const std::string& new_name, IMResultCallback<> callback);
  void AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                               IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  // Takes users out of the named group. It is a different operation from DeleteFriends, which has
  // no group name and ends the friendship itself.
  void DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                    IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  // One option is set for the whole set of users; giving some users a different option takes a
  // further call.
  void SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                   IMResultCallback<> callback);
  // The answer is a const map by user ID, so operator[] is not available on it. Use find and
  // handle the case that an ID has no entry.
  void GetUserReceiveMessageOption(const std::set<std::string>& user_ids,
                                   IMResultCallback<const std::map<std::string, im::MessageReceiveOption>&> callback);
  void GetUserStatus(const std::vector<std::string>& user_ids,
                     IMResultCallback<const std::vector<im::UserStatus>&> callback);
  // Sets the logged-in user's own status, hence no user ID; the status of others is read with
  // GetUserStatus.
  void SetSelfStatus(const im::UserStatus& status, IMResultCallback<> callback);
  void SubscribeUserStatus(const std::vector<std::string>& user_ids, IMResultCallback<> callback);
  void UnsubscribeUserStatus(const std::vector<std::string>& user_ids, IMResultCallback<> callback);
  // Three signed clock parts are followed by two unsigned numbers, and the compiler catches no
  // swap among them. A start of 22:30:00 is passed as 22, 30, 0, with the time stamp and the
  // duration after it.
  void SetAllMessageReceiveOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                  int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                  IMResultCallback<> callback);
  // The six values have the types of the setter's parameters in the same order: option, hour,
  // minute, second, time stamp, duration. Change one signature and the other has to follow, or a
  // value read here can no longer be passed back as it stands.
  void GetAllMessageReceiveOption(
      IMResultCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback);

  // ---- Groups, communities and topics (the group module) ----
  void CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                   IMResultCallback<const std::string&> callback);
  void DeleteGroup(const std::string& group_id, IMResultCallback<> callback);
  // A success code is not the whole answer: the bool after the message carries a further part of
  // the outcome, so handlers must not drop it.
  void JoinGroup(const std::string& group_id, const std::string& apply_message, IMResultCallback<bool> callback);
  void QuitGroup(const std::string& group_id, IMResultCallback<> callback);
  // |invite_message| is shared by the whole list. Different texts for different users take
  // separate calls.
  void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& invite_message,
                          IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  // Removes others from the group, with a result list; leaving it oneself is QuitGroup, which
  // takes no user IDs and answers with code and message alone.
  void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& delete_message,
                          IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  void GetJoinedGroupList(IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  void GetGroupsInfo(const std::vector<std::string>& group_ids,
                     IMResultCallback<const std::vector<im::GroupInfoGetResult>&> callback);
  void SearchGroups(const im::GroupSearchParam& param, IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  // No group ID stands in the signature, so |param| itself has to say which group is meant as well
  // as what changes.
  void SetGroupInfo(const im::GroupInfoModifyParam& param, IMResultCallback<> callback);
  // |enable_mark| gives the direction, so setting and removing a mark share this call. One 32-bit
  // mark type is passed per call, unlike MarkConversation, which takes a set of 64-bit ones.
  void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids, uint32_t mark_type,
                           bool enable_mark, IMResultCallback<> callback);
  void SetGroupOwner(const std::string& group_id, const std::string& user_id, IMResultCallback<> callback);
  // Reads the list in pages. |next_sequence| is the position to read from, and the callback hands
  // back a uint64_t ahead of the members for the call that follows. Keep it in 64 bits: storing it
  // in a uint32_t would cut off the upper half.
  void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                          IMResultCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback);
  void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                           IMResultCallback<const std::vector<im::GroupMemberInfo>&> callback);
  void SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, IMResultCallback<> callback);
  // Hits arrive grouped under a string key, not as one flat list. Being a std::map, it is walked
  // in key order, which says nothing about how well an entry matches.
  void SearchGroupMembers(const im::GroupMemberSearchParam& param,
                          IMResultCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback);
  // Look at the code before the count: a zero that comes with an error is not a count of zero
  // members.
  void GetGroupOnlineMemberCount(const std::string& group_id, IMResultCallback<uint32_t> callback);
  // Two uint64_t values precede the list. A handler that names them in the wrong order still
  // compiles, so take care when writing or changing one.
  void GetGroupApplicationList(IMResultCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback);
  void SetGroupApplicationListRead(uint64_t read_time, IMResultCallback<> callback);
  // Takes a whole GroupApplication, the type GetGroupApplicationList delivers, so a received
  // record can be used as the basis for the response. Friend applications differ: they are
  // answered with a separate FriendResponse.
  void ResponseGroupApplication(const im::GroupApplication& application, IMResultCallback<> callback);
  // Has the same signature as UpdateGroupAttributes, so calling one for the other compiles without
  // a warning. Choose by whether the attributes are being set up or changed.
  void InitGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                           IMResultCallback<> callback);
  void UpdateGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                             IMResultCallback<> callback);
  // Needs the keys alone, as a vector; the group counters take their keys as a set.
  void DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                             IMResultCallback<> callback);
  void GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                          IMResultCallback<const std::map<std::string, std::string>&> callback);
  void GetJoinedCommunityList(IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  // A topic is described with the same GroupInfo type as a group, so the compiler does not stop a
  // group's record from being passed here.
  void CreateGroupTopic(const im::GroupInfo& topic, IMResultCallback<const std::string&> callback);
  // The topics of a call belong to the one |group_id|; topics of two groups take two calls.
  void DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                        IMResultCallback<const std::vector<im::GroupTopicOperationResult>&> callback);
  // Shares its parameter type with SetGroupInfo. What tells the two apart is the method called,
  // not the argument.
  void SetGroupTopicInfo(const im::GroupInfoModifyParam& param, IMResultCallback<> callback);
  void GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                      IMResultCallback<const std::vector<im::GroupTopicInfo>&> callback);
  // |counters| holds the values to store. Reading a counter and setting it to the sum loses
  // updates when two clients do so together: both read 5, both store 6. IncreaseGroupCounters is
  // meant for that case.
  void SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                        IMResultCallback<const std::map<std::string, int64_t>&> callback);
  void GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                        IMResultCallback<const std::map<std::string, int64_t>&> callback);
  // |counters| holds amounts to add, not new totals: with a counter at 10, a value of 3 asks for
  // 13. The resulting numbers come through the callback.
  void IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             IMResultCallback<const std::map<std::string, int64_t>&> callback);
  // Amounts are given as positive numbers and taken off: 3 on a counter at 10 asks for 7. The type
  // is signed, so a minus sign left in by mistake compiles.
  void DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             IMResultCallback<const std::map<std::string, int64_t>&> callback);
  // Answers no counter values, unlike the four counter calls above it.
  void DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys, IMResultCallback<> callback);
  // One message and one duration serve the whole list; bans of different length need separate
  // calls.
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& ban_message, uint32_t duration,
                       IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);

  // ---- Conversations (the conversation module) ----
  void GetConversationList(const im::ConversationListFilter& filter,
                           IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback);
  // The conversations arrive in a vector of unique_ptr by value, so the callback owns them. Move
  // out the ones to keep; the rest are destroyed with the vector. Such a vector cannot be copied,
  // so it has to be moved on to another thread or task.
  void GetConversationInfoList(const std::vector<im::ConversationKey>& keys,
                               IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>> callback);
  // The single-key form, which delivers a pointer and no list. Look at the code and test the
  // pointer before using it.
  void GetConversationInfo(const im::ConversationKey& key,
                           IMResultCallback<std::unique_ptr<im::Conversation>> callback);
  // Takes over |draft|; the caller's pointer is empty after the call, so text still needed for
  // display must be copied beforehand.
  void SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                       IMResultCallback<> callback);
  void PinConversation(const im::ConversationKey& key, bool place_head, IMResultCallback<> callback);
  // |clear_messages| holds for the whole list. Conversations whose messages should be treated
  // differently go into separate calls.
  void DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_messages,
                              IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // The filter comes back ahead of the count, so one handler can tell the answers of several
  // running requests apart. It arrives by reference: copy it if it is needed after the callback
  // returns.
  void GetUnreadMessageCount(const im::ConversationListFilter& filter,
                             IMResultCallback<const im::ConversationListFilter&, uint64_t> callback);
  void SetQormSaveRegionForConversation(const im::ConversationKey& key, const std::string& region,
                                        IMResultCallback<> callback);
  // Two bools side by side: (true, false) asks for one-to-one chats alone, (false, true) for
  // groups alone. Swapped arguments compile.
  void ClearAllUnreadMessage(bool clear_c2c, bool clear_group, IMResultCallback<> callback);
  // The mark types apply across the keys: 2 conversations and 3 types ask for 6 marks.
  // |mark_types| is taken by value, so a caller done with its set can move it in.
  void MarkConversation(const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types, bool enable_mark,
                        IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // The same string goes to each key given; different data per conversation takes a call for each.
  void SetConversationCustomData(const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
                                 IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // Delivers group names and no conversations.
  void GetConversationGroupList(IMResultCallback<const std::vector<std::string>&> callback);
  void DeleteConversationGroup(const std::string& name, IMResultCallback<> callback);
  void RenameConversationGroup(const std::string& old_name, const std::string& new_name, IMResultCallback<> callback);
  void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // Takes conversations out of the named group. DeleteConversationList is the call that concerns
  // the conversations themselves.
  void DeleteConversationsFromGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                    IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // The order is a single string handed over whole. To change part of it, read it with
  // GetConversationGroupOrderData, edit it and store the full string again.
  void SetConversationGroupOrderData(const std::string& order_data, IMResultCallback<> callback);
  void GetConversationGroupOrderData(IMResultCallback<const std::string&> callback);

  // Run on the logic thread whatever the engine's state; no answer.
  void SubscribeUnreadMessageCount(const ConversationListFilter& filter);
  // Subscribing returns no handle, so the filter is what identifies the subscription. Keep the one
  // given to SubscribeUnreadMessageCount and pass an equal one here.
  void UnsubscribeUnreadMessageCount(const ConversationListFilter& filter);

  // ---- Messages (the message center) ----
  void RevokeMessage(const im::MessageKey& key, const std::string& reason, IMResultCallback<> callback);
  // Takes over |message| and delivers a message through the callback, again as a unique_ptr. The
  // caller's pointer is empty once the call is made, so go on with the delivered object after
  // looking at the code and testing it for null.
  void ModifyMessage(std::unique_ptr<im::Message> message, IMResultCallback<std::unique_ptr<im::Message>> callback);
  // One-to-one chats are marked read up to a time, groups (next method) up to a message sequence.
  void SetC2CMessageRead(const std::string& user_id, uint64_t read_time, IMResultCallback<> callback);
  // Both read positions are uint64_t, so a time passed here compiles and is taken as a sequence
  // number.
  void SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, IMResultCallback<> callback);
  // The callback becomes the owner of the delivered messages and must move out those it wants to
  // keep.
  void GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                  IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  // This and the two methods below look messages up by three different identifiers. The answer is
  // a bare list with no link to the request, so match messages by their own key and do not assume
  // that entry i belongs to request i.
  void QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                     IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                    IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                         IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  // The callback gets a 32-bit number before the result items.
  void SearchLocalMessage(const im::MessageSearchParam& param,
                          IMResultCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback);
  // Delivers a string between the number and the items, which SearchLocalMessage does not. A
  // handler written for one search therefore does not fit the other.
  void SearchCloudMessage(
      const im::MessageSearchParam& param,
      IMResultCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback);
  // Consumes the message and, unlike ModifyMessage, gives none back. A caller that still shows the
  // message must keep a copy of its own.
  void UpdateLocalMessageContent(std::unique_ptr<im::Message> message, IMResultCallback<> callback);
  // Takes one key, while DeleteCloudMessageList takes a list: deleting 5 local messages means 5
  // calls and 5 answers to gather.
  void DeleteLocalMessage(const im::MessageKey& key, IMResultCallback<> callback);
  void DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, IMResultCallback<> callback);
  // Both bounds are uint64_t times, so swapping them compiles; the earlier one comes first.
  void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                IMResultCallback<> callback);
  void ClearC2CCloudMessage(const std::string& user_id, IMResultCallback<> callback);
  // User and group IDs are both plain strings. Passing a user ID here, or a group ID to
  // ClearC2CCloudMessage, is not caught by the compiler.
  void ClearGroupCloudMessage(const std::string& group_id, IMResultCallback<> callback);
  // One message goes in and a list comes out, with ownership of its entries passing to the
  // callback. The message given is not handed back.
  void DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void SendMessageReceipts(const std::vector<im::MessageKey>& keys, IMResultCallback<> callback);
  // Works from keys, so the caller keeps its messages; GetGroupMessageReadMembers below takes over
  // a whole message instead.
  void GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                               IMResultCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback);
  // Reads the members in pages: |next_sequence| says where to go on and |count| how many are
  // wanted. As |message| is consumed by each call, reading a further page needs another Message
  // object.
  void GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                  uint32_t count, IMResultCallback<const im::GroupMessageReadMembers&> callback);
  // Takes over |message| but borrows |extensions| for the length of the call. The outcome is a
  // list of result items, so a caller has to look at the entries as well as the code.
  void SetMessageExtensions(std::unique_ptr<im::Message> message,
                            const std::vector<im::MessageExtensionItem>& extensions,
                            IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  void GetMessageExtensions(std::unique_ptr<im::Message> message,
                            IMResultCallback<const std::vector<im::MessageExtensionItem>&> callback);
  void DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                               IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  void AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                          IMResultCallback<> callback);
  // A message passed to AddMessageReaction is gone from the caller, so undoing that reaction needs
  // another Message object for the same message.
  void RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                             IMResultCallback<> callback);
  // Takes keys for several messages at once. |max_user_count| limits the users that come along;
  // the users of one reaction are read further with GetMessageReactionUserList.
  void GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                           IMResultCallback<const std::vector<im::MessageReactionResultItem>&> callback);
  // Here the page position is a uint32_t, not the uint64_t used for group members. Do not share a
  // variable between the two: 4294967296 would arrive here as 0. The callback delivers the users,
  // then a uint32_t and a bool.
  void GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  uint32_t next_sequence, uint32_t count,
                                  IMResultCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback);
  // The answer is a map of strings, not a list in step with |texts|. Look a result up by its key;
  // walking the map gives key order, and equal keys share one entry.
  void TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                     const std::string& target_language,
                     IMResultCallback<const std::map<std::string, std::string>&> callback);
  void ConvertVoiceToText(const std::string& url, const std::string& language,
                          IMResultCallback<const std::string&> callback);

  // At once, on the calling thread: the read states the conversation module
  // keeps for |key|.
  bool IsMessageSelfRead(const MessageKey& key);
  // A bool has no room for an error code, so false cannot tell "not read" from "not known". The
  // state of the other side is separate from IsMessageSelfRead: having read a message oneself says
  // nothing about the peer.
  bool IsMessagePeerRead(const MessageKey& key);
  // |progress| (code, message, bytes done, bytes in all) any number of times,
  // then |callback| once.
  void DownloadMessageElement(const DownloadParam& param, IMResultCallback<uint32_t, uint32_t> progress,
                              IMCallback callback);

  // ---- Signaling (the signaling module) and the custom data of the audio/video product (the misc module) ----
  // The new invite ID, at once (also when the invitation then fails); the
  // rest runs on the logic thread and answers through |callback|.
  std::string Invite(const std::string& invitee, const std::string& data, bool online_user_only,
                     const MessageOfflinePushInfo& push_info, int32_t timeout, IMResultCallback<> callback);
  // Has no offline push parameter, unlike Invite. The ID returns on the calling thread while the
  // callback runs on the logic thread, so the callback can arrive before the caller has stored the
  // ID; code that needs both must wait for both.
  std::string InviteInGroup(const std::string& group_id, const std::vector<std::string>& invitee_list,
                            const std::string& data, bool online_user_only, int32_t timeout,
                            IMResultCallback<> callback);
  // At once, on the calling thread: the signaling record |message| carries
  // (empty for any other message, and before Init).
  SignalingInfo GetSignalingInfo(std::unique_ptr<Message> message);
  // |invite_id| is the value Invite or InviteInGroup returned, so the inviter has to keep it for
  // as long as the invitation may be withdrawn.
  void Cancel(const std::string& invite_id, const std::string& data, IMResultCallback<> callback);
  void Accept(const std::string& invite_id, const std::string& data, IMResultCallback<> callback);
  // Same signature as Accept and Cancel: choosing the wrong method compiles.
  void Reject(const std::string& invite_id, const std::string& data, IMResultCallback<> callback);
  // Takes a SignalingInfo, the type GetSignalingInfo returns, so a record read from a message can
  // be passed on here. An empty record is a possible return there and should be sorted out first.
  void AddInvitedSignaling(const im::SignalingInfo& info, IMResultCallback<> callback);
  void ModifyInvitation(const std::string& invite_id, const std::string& data, IMResultCallback<> callback);
  // Sends one string and delivers one string. As std::string carries its length, zero bytes inside
  // |data| do not end it at this interface.
  void SendHalvoCustomData(const std::string& data, IMResultCallback<const std::string&> callback);

 private:
  // Owned through a raw pointer and freed in the destructor. The pointer itself is const and set
  // once, so threads can read it without a lock; that says nothing about the object it points to,
  // which does its own thread handling.
  IMEngineImpl* const impl_;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_IM_ENGINE_H_
