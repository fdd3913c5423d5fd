// IMEngineImpl: the engine behind the im::IMEngine facade. It owns the logic
// thread "im_logic_thread" on which the whole core runs, the observer proxy
// and one object of each module; it wires them together when it is built,
// brings the process-wide services up in Init and down in Uninit, keeps the
// current login ticket, and turns every facade call into work on the logic
// thread that checks the engine's state and hands the call to the module
// that serves it. It is the login module's observer (login, logout,
// re-online, kick-out and the synchronisation after them) and implements the
// five provider interfaces the modules use to reach each other's data.
//
// The forwarding pattern of an operation that answers through a callback:
// off the logic thread it posts itself there (tagged with its name) and
// returns; there it answers 6013 "not initialized" before Init, 6014 "not
// login" when it needs a user and none is logged in, 6017 for bad
// arguments, and otherwise hands the request to its module. Every callback
// is answered exactly once (AnswerOnce), and an empty one is never called.
//
// Threads: everything runs on the logic thread except GetLoginUserID (under
// the ticket mutex), GetLoginStatus, GetSDKVersion, GetServerTime, WriteLog
// and ReleaseInstance, which answer at once on the calling thread, and
// Uninit and PostDelayedTask, which always post. Posted tasks bind the
// engine unretained: the destructor stops the logic thread before anything
// else goes.
//
// The process-wide engine (im::IMEngine::GetInstance) is never destroyed;
// tests may build their own.
#ifndef NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_
#define NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/core/answer_once.h"
#include "core/engine/core/message_answer.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/im_engine_callbacks.h"
#include "core/engine/login/login_observer.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_group_member_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/engine/util/message_random_counter.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/ticket/login_user_ticket.h"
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
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread.h"
#include "platform/base/weak_ptr.h"

// These types are only declared here, so the unique_ptr members further down hold incomplete types
// as far as this header knows. That works because the constructor and destructor are defined in
// im_engine_impl.cc, which can see the full types; an inline or defaulted destructor in this
// header would fail to compile wherever it had to delete a module.
class ConversationModule;
class EngineModuleFactory;
class GroupModule;
class IMObserverProxy;
class LoginModule;
class MessageModule;
class MiscModule;
class OfflinePushModule;
class RelationshipModule;
class ServerConfig;
class ServerInfoSynchronizer;
class SessionServices;
class SignalingModule;

// The constructor registers this object with the login, group, conversation, message and signaling
// modules as observer or provider, and the destructor sets each of those registrations to null
// before it stops the logic thread. A new provider interface therefore needs three edits: the base
// class here, the registration in the constructor and the matching reset in the destructor.
// Without the reset a module could call into an engine that is already being torn down.
class IMEngineImpl : public LoginObserver,
                     public BriefUserInfoProvider,
                     public BriefGroupInfoProvider,
                     public BriefGroupMemberInfoProvider,
                     public ConversationProvider,
                     public MessageProvider {
 public:
  // Equals AnswerOnce::kDroppedCode, so a request refused before Init and one whose AnswerOnce was
  // destroyed unanswered look the same to the app. The two constants are separate definitions and
  // have to be changed together.
  static constexpr int32_t kNotInitializedCode = 6013;
  // CheckLogin writes this code into its log line but returns only a bool. Answering the app's
  // callback with the code remains the job of the operation that made the check.
  static constexpr int32_t kNotLoginCode = 6014;
  static constexpr int32_t kInvalidParameterCode = 6017;
  // InitLocalStorage of another user while a user is logged in, or while a
  // login or logout runs.
  static constexpr int32_t kLocalStorageInUseCode = 6015;
  static constexpr char kLocalStorageInUseMessage[] = "local storage is in use by the login session, log out first";
  static constexpr int32_t kKickedByOtherCode = 6208;
  static constexpr int32_t kReconnectedEvent = 10029;
  static constexpr char kLogicThreadName[] = "im_logic_thread";

  // |factory| null: EngineModuleFactory::ForProcess(). Starts the logic
  // thread and wires the modules.
  explicit IMEngineImpl(EngineModuleFactory* factory = nullptr);
  // The address of an engine is its identity: modules hold it as their provider, and weak_this_
  // and weak_factory_ refer to it. A copy would also need a second logic thread and mutex, so both
  // copy operations are deleted.
  IMEngineImpl(const IMEngineImpl&) = delete;
  IMEngineImpl& operator=(const IMEngineImpl&) = delete;
  // Detaches the providers, then stops the logic thread, so that no engine task runs while the
  // members go. The synchronizer is released first because it holds plain pointers to the proxy
  // and to four modules; the modules follow, and the proxy goes last because the others report to
  // it. The logger's observer is cleared only if inited_ is still set, since InternalUninit has
  // otherwise done that already.
  ~IMEngineImpl() override;

  // ---- Life cycle (im_engine_impl.cc) ----
  void Init(const im::SDKConfig& config);
  // Always posts, also from the logic thread.
  void Uninit();
  // Only writes an error line to the log. It frees nothing and stops nothing, so the engine is as
  // usable after the call as before it.
  void ReleaseInstance();
  // true: takes the ticket of the system configuration; false: drops it.
  void UpdateCurrentLoginTicket(bool update);
  // Read on any thread.
  bool IsInited() const { return inited_.load(); }

  // ---- Login, settings and notices (im_engine_impl_operations.cc) ----
  void Login(const std::string& user_id, const std::string& user_sig, im::IMCallback callback, bool retried = false);
  void Logout(im::IMCallback callback);
  // Works from the ticket held under ticket_mutex_, while CheckLogin asks login_ for its user ID
  // on the logic thread. These are two separate records of the user, so any step that changes who
  // is logged in has to keep both in line; InternalUninit does so by calling login_->Uninit() and
  // later UpdateCurrentLoginTicket(false).
  std::string GetLoginUserID();
  uint32_t GetLoginStatus();
  void SetUserPreference(const im::UserPreference& preference);
  void SetCustomServerInfo(const im::ServerInfoSetting& setting);
  // This setter and the seven after it take a weak_ptr, so handing over an observer does not keep
  // it alive. The app has to hold a shared_ptr of its own for as long as it wants to be notified.
  void SetLogObserver(std::weak_ptr<im::IMLogObserver> observer);
  void SetConnectionObserver(std::weak_ptr<im::IMConnectionObserver> observer);
  void SetUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver> observer);
  void SetRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver> observer);
  void SetGroupObserver(std::weak_ptr<im::IMGroupObserver> observer);
  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer);
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer);
  void SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer);
  void NotifySystemNetworkChange(const im::NetworkInfo& info);
  // Init passes config.proxy_info to ProxyConfig unconditionally, so a proxy set through this call
  // lasts no longer than the next effective Init, which replaces it with the one in its own
  // configuration.
  void NotifyProxyInfoChange(const im::ProxyInfo& info);
  void WriteLog(im::LogLevel level, const std::string& file, const std::string& function, int line,
                const std::string& message);
  std::string GetSDKVersion();
  int64_t GetServerTime();
  void InitLocalStorage(const std::string& user_id, im::IMCallback callback);
  void GetServerConfigUInt64(const std::string& key, im::IMValueCallback<uint64_t> callback);
  // The set kept for these reports, reported_ui_components_, stores component types without their
  // styles. Both InternalInit and InternalUninit empty it, so what it remembers covers one
  // initialised run of the engine.
  void ReportDoruComponentUsage(const std::map<im::DoruComponentType, im::DoruStyleType>& usage);
  // Because the work is posted even from the logic thread, the callback does not run inside this
  // call, not even with a delay of 0. A caller may finish its own state changes after the call and
  // before the callback sees them.
  void PostDelayedTask(uint64_t delay_ms, im::IMCallback callback);
  void SetOfflinePushToken(const im::OfflinePushToken& token, im::IMCallback callback);
  void SetOfflinePushConfig(const im::OfflinePushConfig& config, im::IMCallback callback);
  void GetOfflinePushConfig(im::IMValueCallback<im::OfflinePushConfig> callback);
  void DoEnterBackground(const im::EnterBackgroundParam& param, im::IMCallback callback);
  void DoEnterForeground(const im::EnterForegroundParam& param, im::IMCallback callback);

  // ---- Messages (im_engine_impl_messages.cc) ----
  // Checks and stamps |message| on the calling thread and returns its key
  // with the sender's profile; the send goes on on the logic thread.
  im::MessageResult SendMessage(std::unique_ptr<im::Message> message, im::IMProgressCallback progress,
                                im::IMMessageCallback callback);
  void CancelSendingMessage(const std::string& message_id, im::IMMessageCallback callback);
  // Takes ownership of the message and hands back a MessageResult at once, so part of the work is
  // done before anything reaches the logic thread. That early part may run while inited_ is still
  // false, which is why it must not rest on anything InternalInit sets up.
  im::MessageResult InsertLocalMessage(std::unique_ptr<im::Message> message, im::IMMessageCallback callback);

  // ---- Friends, users, status and receive options (the relationship module) (im_engine_impl_relationship.cc) ----
  void GetFriendList(im::IMResultCallback<const std::vector<im::FriendInfo>&> callback);
  // The const references here, as in the other forwarding operations, do not have to outlive the
  // call. Off the logic thread the arguments are copied into the posted task, so the caller may
  // change or free its vector as soon as the method returns.
  void GetFriendsInfo(const std::vector<std::string>& user_ids,
                      im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  void SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                     im::IMResultCallback<> callback);
  void SearchFriends(const im::FriendSearchParam& param,
                     im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback);
  void GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                    im::IMResultCallback<const std::vector<im::UserInfo>&> callback);
  void SetSelfInfo(const std::vector<im::UserInfoItem>& items, im::IMResultCallback<> callback);
  void SubscribeUserInfo(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback);
  void UnsubscribeUserInfo(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback);
  void AddFriend(const im::AddFriendParam& param, im::IMResultCallback<const im::FriendOperationResult&> callback);
  void DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                     im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                    im::IMResultCallback<const std::vector<im::FriendCheckResult>&> callback);
  void GetFriendApplicationList(im::IMResultCallback<uint64_t, const std::vector<im::FriendApplication>&> callback);
  void SetFriendApplicationListRead(uint64_t read_time, im::IMResultCallback<> callback);
  void RespondFriendApplication(const im::FriendResponse& response,
                                im::IMResultCallback<const im::FriendOperationResult&> callback);
  // The IDs come as a std::set, so duplicates are gone and the order is the sorted one before the
  // request starts: {"b", "a", "b"} arrives as "a", "b". Results should be matched by user ID and
  // not by the position at which the app named a user.
  void DeleteFriendApplication(const std::set<std::string>& user_ids, im::FriendApplicationType type,
                               im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void GetBlackList(im::IMResultCallback<const std::vector<im::FriendInfo>&> callback);
  void AddToBlackList(const std::vector<std::string>& user_ids,
                      im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void DeleteFromBlackList(const std::vector<std::string>& user_ids,
                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void GetFriendGroups(const std::vector<std::string>& names,
                       im::IMResultCallback<const std::vector<im::FriendGroup>&> callback);
  void CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                         im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void DeleteFriendGroup(const std::vector<std::string>& names, im::IMResultCallback<> callback);
  // Both names are strings, so swapping them compiles without a warning. The old name comes first,
  // as it does in RenameConversationGroup.
  void RenameFriendGroup(const std::string& old_name, const std::string& new_name, im::IMResultCallback<> callback);
  void AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                               im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                    im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback);
  void SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                   im::IMResultCallback<> callback);
  void GetUserReceiveMessageOption(
      const std::set<std::string>& user_ids,
      im::IMResultCallback<const std::map<std::string, im::MessageReceiveOption>&> callback);
  void GetUserStatus(const std::vector<std::string>& user_ids,
                     im::IMResultCallback<const std::vector<im::UserStatus>&> callback);
  void SetSelfStatus(const im::UserStatus& status, im::IMResultCallback<> callback);
  void SubscribeUserStatus(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback);
  void UnsubscribeUserStatus(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback);
  // Three int32_t values followed by two uint32_t values are easy to mix up, because integers
  // convert silently. The order is hour, minute, second, then the time stamp, then the duration.
  void SetAllMessageReceiveOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                  int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                  im::IMResultCallback<> callback);
  // The answer lists six values with the same types in the same order as the inputs of
  // SetAllMessageReceiveOption. Changing the parameters of one without the other would break that
  // match.
  void GetAllMessageReceiveOption(
      im::IMResultCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback);

  // ---- Groups, communities and topics (the group module) (im_engine_impl_group.cc) ----
  void CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                   im::IMResultCallback<const std::string&> callback);
  void DeleteGroup(const std::string& group_id, im::IMResultCallback<> callback);
  void JoinGroup(const std::string& group_id, const std::string& apply_message, im::IMResultCallback<bool> callback);
  void QuitGroup(const std::string& group_id, im::IMResultCallback<> callback);
  void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& invite_message,
                          im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& delete_message,
                          im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);
  void GetJoinedGroupList(im::IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  void GetGroupsInfo(const std::vector<std::string>& group_ids,
                     im::IMResultCallback<const std::vector<im::GroupInfoGetResult>&> callback);
  void SearchGroups(const im::GroupSearchParam& param,
                    im::IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  void SetGroupInfo(const im::GroupInfoModifyParam& param, im::IMResultCallback<> callback);
  // One method both sets and clears a mark: enable_mark selects which, and the same mark_type
  // applies to all the listed users. MarkConversation follows the same scheme but takes a set of
  // mark types.
  void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids, uint32_t mark_type,
                           bool enable_mark, im::IMResultCallback<> callback);
  void SetGroupOwner(const std::string& group_id, const std::string& user_id, im::IMResultCallback<> callback);
  void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                          im::IMResultCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback);
  void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                           im::IMResultCallback<const std::vector<im::GroupMemberInfo>&> callback);
  void SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, im::IMResultCallback<> callback);
  void SearchGroupMembers(
      const im::GroupMemberSearchParam& param,
      im::IMResultCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback);
  void GetGroupOnlineMemberCount(const std::string& group_id, im::IMResultCallback<uint32_t> callback);
  void GetGroupApplicationList(
      im::IMResultCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback);
  void SetGroupApplicationListRead(uint64_t read_time, im::IMResultCallback<> callback);
  void ResponseGroupApplication(const im::GroupApplication& application, im::IMResultCallback<> callback);
  void InitGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                           im::IMResultCallback<> callback);
  void UpdateGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                             im::IMResultCallback<> callback);
  void DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                             im::IMResultCallback<> callback);
  void GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                          im::IMResultCallback<const std::map<std::string, std::string>&> callback);
  void GetJoinedCommunityList(im::IMResultCallback<const std::vector<im::GroupInfo>&> callback);
  void CreateGroupTopic(const im::GroupInfo& topic, im::IMResultCallback<const std::string&> callback);
  void DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                        im::IMResultCallback<const std::vector<im::GroupTopicOperationResult>&> callback);
  void SetGroupTopicInfo(const im::GroupInfoModifyParam& param, im::IMResultCallback<> callback);
  void GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                      im::IMResultCallback<const std::vector<im::GroupTopicInfo>&> callback);
  void SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                        im::IMResultCallback<const std::map<std::string, int64_t>&> callback);
  void GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                        im::IMResultCallback<const std::map<std::string, int64_t>&> callback);
  // SetGroupCounters, IncreaseGroupCounters and DecreaseGroupCounters have identical signatures.
  // When such an operation posts itself, its name and its method pointer are separate arguments,
  // so a pointer copied from a sibling would compile and quietly run the wrong operation under the
  // right name in the task's location.
  void IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             im::IMResultCallback<const std::map<std::string, int64_t>&> callback);
  void DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             im::IMResultCallback<const std::map<std::string, int64_t>&> callback);
  void DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                           im::IMResultCallback<> callback);
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& ban_message, uint32_t duration,
                       im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback);

  // ---- Conversations (the conversation module) (im_engine_impl_conversation.cc) ----
  void GetConversationList(
      const im::ConversationListFilter& filter,
      im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback);
  // The result is a vector of unique_ptr and can only be moved. AnswerOnce hands its results over
  // as const references, from which the conversations could not be moved out, so an answer of this
  // kind needs a holder that passes its results on by value or by rvalue.
  void GetConversationInfoList(const std::vector<im::ConversationKey>& keys,
                               im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>> callback);
  void GetConversationInfo(const im::ConversationKey& key,
                           im::IMResultCallback<std::unique_ptr<im::Conversation>> callback);
  // The draft is owned by the call. If the operation posts itself, the pointer has to be moved
  // into the task, and after that the local variable is null; it must not be read between posting
  // and returning.
  void SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                       im::IMResultCallback<> callback);
  void PinConversation(const im::ConversationKey& key, bool place_head, im::IMResultCallback<> callback);
  void DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_messages,
                              im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void GetUnreadMessageCount(const im::ConversationListFilter& filter,
                             im::IMResultCallback<const im::ConversationListFilter&, uint64_t> callback);
  void SetQormSaveRegionForConversation(const im::ConversationKey& key, const std::string& region,
                                        im::IMResultCallback<> callback);
  void ClearAllUnreadMessage(bool clear_c2c, bool clear_group, im::IMResultCallback<> callback);
  // Unlike the keys, mark_types is taken by value, so the operation has a set of its own that it
  // may move onward, and a caller may move its set in to spare the copy.
  void MarkConversation(const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types, bool enable_mark,
                        im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void SetConversationCustomData(const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
                                 im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void GetConversationGroupList(im::IMResultCallback<const std::vector<std::string>&> callback);
  void DeleteConversationGroup(const std::string& name, im::IMResultCallback<> callback);
  void RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                               im::IMResultCallback<> callback);
  void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void DeleteConversationsFromGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback);
  void SetConversationGroupOrderData(const std::string& order_data, im::IMResultCallback<> callback);
  void GetConversationGroupOrderData(im::IMResultCallback<const std::string&> callback);

  // There is no callback and no return value, so the caller cannot learn from this call that it
  // was refused, for instance because the engine is not initialised. The same holds for
  // UnsubscribeUnreadMessageCount.
  void SubscribeUnreadMessageCount(const im::ConversationListFilter& filter);
  void UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter);

  // ---- Messages (the message center) (im_engine_impl_message_operations.cc) ----
  void RevokeMessage(const im::MessageKey& key, const std::string& reason, im::IMResultCallback<> callback);
  // Overloaded with the provider method of the same name further down, and both return void.
  // &IMEngineImpl::ModifyMessage alone is therefore ambiguous for PostToLogicThread, and posting
  // either one needs a static_cast to the exact member function type.
  void ModifyMessage(std::unique_ptr<im::Message> message, im::IMResultCallback<std::unique_ptr<im::Message>> callback);
  void SetC2CMessageRead(const std::string& user_id, uint64_t read_time, im::IMResultCallback<> callback);
  void SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, im::IMResultCallback<> callback);
  void GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                  im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                     im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                    im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                         im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void SearchLocalMessage(const im::MessageSearchParam& param,
                          im::IMResultCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback);
  void SearchCloudMessage(
      const im::MessageSearchParam& param,
      im::IMResultCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback);
  void UpdateLocalMessageContent(std::unique_ptr<im::Message> message, im::IMResultCallback<> callback);
  void DeleteLocalMessage(const im::MessageKey& key, im::IMResultCallback<> callback);
  void DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, im::IMResultCallback<> callback);
  // begin_time and end_time have the same type, so a swapped pair compiles; the beginning of the
  // range comes first.
  void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                im::IMResultCallback<> callback);
  void ClearC2CCloudMessage(const std::string& user_id, im::IMResultCallback<> callback);
  void ClearGroupCloudMessage(const std::string& group_id, im::IMResultCallback<> callback);
  void DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  void SendMessageReceipts(const std::vector<im::MessageKey>& keys, im::IMResultCallback<> callback);
  void GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                               im::IMResultCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback);
  void GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                  uint32_t count, im::IMResultCallback<const im::GroupMessageReadMembers&> callback);
  void SetMessageExtensions(std::unique_ptr<im::Message> message,
                            const std::vector<im::MessageExtensionItem>& extensions,
                            im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  void GetMessageExtensions(std::unique_ptr<im::Message> message,
                            im::IMResultCallback<const std::vector<im::MessageExtensionItem>&> callback);
  void DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                               im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  void AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                          im::IMResultCallback<> callback);
  void RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                             im::IMResultCallback<> callback);
  void GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                           im::IMResultCallback<const std::vector<im::MessageReactionResultItem>&> callback);
  void GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  uint32_t next_sequence, uint32_t count,
                                  im::IMResultCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback);
  void TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                     const std::string& target_language,
                     im::IMResultCallback<const std::map<std::string, std::string>&> callback);
  void ConvertVoiceToText(const std::string& url, const std::string& language,
                          im::IMResultCallback<const std::string&> callback);

  // The result is returned directly, so the usual pattern of posting itself and returning cannot
  // deliver it: PostToLogicThread accepts only methods that return void. A bool also has no room
  // for 6013 or 6014, so a refusal cannot be reported as a code. IsMessagePeerRead has the same
  // limits.
  bool IsMessageSelfRead(const im::MessageKey& key);
  bool IsMessagePeerRead(const im::MessageKey& key);
  // The two callbacks follow different rules. An AnswerOnce fits callback but not progress: Run
  // empties the holder, so a second progress step would be lost, and destroying a holder that
  // never ran would report 6013 as if it were progress.
  void DownloadMessageElement(const im::DownloadParam& param, im::IMResultCallback<uint32_t, uint32_t> progress,
                              im::IMCallback callback);

  // ---- Signaling (the signaling module) and the custom data of the audio/video product (the misc module)
  // (im_engine_impl_signaling.cc) ----
  // Make the invite ID on the calling thread and return it; the rest runs
  // as InternalInvite / InternalInviteInGroup.
  std::string Invite(const std::string& invitee, const std::string& data, bool online_user_only,
                     const im::MessageOfflinePushInfo& push_info, int32_t timeout, im::IMResultCallback<> callback);
  std::string InviteInGroup(const std::string& group_id, const std::vector<std::string>& invitee_list,
                            const std::string& data, bool online_user_only, int32_t timeout,
                            im::IMResultCallback<> callback);
  // Receives the invite ID instead of making one, because Invite has already returned it to the
  // app by the time this runs. Creating another ID here would leave the app with one that matches
  // no invitation. Returning void is also what allows this half to be posted, which Invite itself
  // cannot be.
  void InternalInvite(const std::string& invite_id, const std::string& invitee, const std::string& data,
                      bool online_user_only, const im::MessageOfflinePushInfo& push_info, int32_t timeout,
                      im::IMResultCallback<> callback);
  // Same split as InternalInvite, with the ID fixed beforehand by InviteInGroup. The group form
  // has no push_info parameter, so a change to the push settings of single invitations does not
  // carry over to it.
  void InternalInviteInGroup(const std::string& invite_id, const std::string& group_id,
                             const std::vector<std::string>& invitee_list, const std::string& data,
                             bool online_user_only, int32_t timeout, im::IMResultCallback<> callback);
  // Calling thread, no login needed; before Init an empty record.
  im::SignalingInfo GetSignalingInfo(std::unique_ptr<im::Message> message);
  void Cancel(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback);
  void Accept(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback);
  void Reject(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback);
  void AddInvitedSignaling(const im::SignalingInfo& info, im::IMResultCallback<> callback);
  void ModifyInvitation(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback);
  void SendHalvoCustomData(const std::string& data, im::IMResultCallback<const std::string&> callback);

  // ---- LoginObserver (im_engine_impl_session.cc) ----
  void OnKickout(uint32_t kick_offline_type, uint32_t platform) override;
  // Reaches the engine because the constructor calls login_->SetObserver(this). The destructor
  // sets that observer to null before it stops the logic thread, so login notices no longer arrive
  // while the modules are being released.
  void OnLoginComplete(int32_t code, const std::string& message, bool same_user) override;
  // InternalUninit does not call this itself. It calls OnLogout on relationship_ and group_
  // directly and shuts the remaining modules down one by one, so a step added here for the end of
  // a session has to be considered there as well.
  void OnLogout() override;
  void OnReconnect() override;
  // Not part of LoginObserver, hence no override. Synchronisation that is still running when the
  // engine shuts down is cut off by synchronizer_->Invalidate(), the first thing InternalUninit
  // does after its check of inited_, before the modules that the synchronizer points to are
  // stopped.
  void SynchronizeServerInfo(bool invoke_from_login_complete);

  // ---- Providers (im_engine_impl_providers.cc) ----
  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                         BriefUserInfoCallback callback) override;
  // Answers by return value, so a module can use it in the middle of its own work without
  // splitting that work into a callback. The group, conversation and message modules reach it
  // through the BriefUserInfoProvider pointer given to them in the constructor.
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) override;
  void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) override;
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>& user_ids) override;
  // Used through the BriefGroupInfoProvider pointer, which the constructor gives to the
  // conversation and message modules. The group module gets none, being the one that holds group
  // data.
  void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) override;
  bool IsJoinedGroup(const std::string& group_id) override;
  // The message module is the only one registered with this provider interface in the constructor.
  void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                               GroupMemberInfoCallback callback) override;
  // The group and message modules hold this object as their ConversationProvider. Calls can thus
  // run from a module through the engine into another module, and a module has to be ready for
  // such a call as soon as the constructor has wired it up.
  void GetConversation(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) override;
  void GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                 ConversationListCallback callback) override;
  void AfterConversationUpdates(const im::ConversationKey& key, base::OnceClosure done) override;
  // The conversation and signaling modules send through this overload. It returns void while the
  // facade's SendMessage returns a MessageResult, so &IMEngineImpl::SendMessage given to
  // PostToLogicThread selects this one. The facade version does not fit that helper, and its logic
  // thread part is the separate InternalSendMessage.
  void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) override;
  void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) override;
  void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) override;

  // The logic thread's runner (for tests and benchmarks: a task posted here
  // runs after every engine task posted before it).
  base::scoped_refptr<base::SingleThreadTaskRunner> logic_task_runner() const { return logic_runner_; }

 private:
  // Every public operation runs on the logic thread. Called elsewhere, it
  // posts itself there and returns at once:
  //   if (!OnLogicThread()) {
  //     PostToLogicThread("Name", &IMEngineImpl::Name, arg, std::move(callback));
  //     return;
  //   }
  // The arguments are moved only on the path that returns, so the rest of
  // the operation reads them whole.
  bool OnLogicThread() const { return logic_runner_->BelongsToCurrentThread(); }
  // Posts |method| with |args| to the logic thread as the operation |name|.
  template <typename... Params, typename... Args>
  void PostToLogicThread(const char* name, void (IMEngineImpl::*method)(Params...), Args&&... args);
  // False (after the 6013 log line of |name|) before Init.
  bool CheckInited(const char* name);
  // False (after the 6014 log line of |name|) when nobody is logged in.
  bool CheckLogin(const char* name);

  // Runs on the logic thread, after Init has tested inited_. SystemConfig is initialised before
  // the single settings are written into it, and retry and timeout values of 0 leave the existing
  // setting alone. The banner source and log observer are in place before SetLogDir, since opening
  // the folder writes the banner. The proxy is added as a listener before the connection opens, so
  // it misses no early event. inited_ is set last: CheckInited must not succeed while any of this
  // is unfinished.
  void InternalInit(const im::SDKConfig& config);
  // Returns at once if the engine is not initialised, so after two calls of Uninit the second task
  // does nothing. The order carries meaning: synchronisation is invalidated first, modules stop
  // while their database is still open, and SystemConfig is reset only after the modules that may
  // read it. The shutdown event and log line are written before the logger loses its observer and
  // closes its file. inited_ is cleared last, which is what lets a later Init do its work again.
  void InternalUninit();
  // BindOnce fills parameters from the left, so the user, the signature, the answer and the retry
  // flag can be bound when a login starts, leaving code and message for its outcome. The
  // AnswerOnce is taken by value: it owns the app's callback, and if the bound step is destroyed
  // without running, the app still hears 6013.
  void OnLoginCallback(const std::string& user_id, const std::string& user_sig, AnswerOnce<> callback, bool retried,
                       int32_t code, const std::string& message);
  // The random of a new message: a fresh one for a group message, the next
  // of the engine's run for the others. Any thread.
  uint64_t NextMessageRandom(int32_t message_type);
  // The part of SendMessage that is posted. Suppose an app thread calls Init and then SendMessage:
  // started_ is already true while inited_ may still be false, so the send is accepted, and its
  // task runs after the initialisation because tasks run in posting order. With SendMessage
  // followed by Uninit, this part likewise runs before InternalUninit.
  void InternalSendMessage(std::unique_ptr<im::Message> message, im::IMProgressCallback progress,
                           im::IMMessageCallback callback);
  // Ownership of the message moves along with this step. Once the caller has moved the pointer in,
  // its own is null, so an ID or key that is needed afterwards has to be read beforehand.
  void SupplyMessageSenderUserInfo(std::unique_ptr<im::Message> message, im::IMMessageCallback callback);
  // The message and its answer come first so that they can be bound, while code, text and infos
  // are left for the lookup's result. The bound step is then the sole owner of the message until
  // it runs.
  void OnInsertLocalMessageSenderInfo(std::unique_ptr<im::Message> message, MessageAnswer answer, int32_t code,
                                      const std::string& text, const BriefUserInfoMap& infos);
  // Stops what a session started, in order; shared by logout and shutdown.
  void StopSessionModules();

  // ---- State, in construction order ----
  std::atomic<bool> inited_{false};
  // Set by Init and cleared by Uninit on their calling thread, before their
  // work is posted. The parts of SendMessage and InsertLocalMessage that run
  // on the calling thread test it instead of inited_: a call made after Init
  // has returned is accepted (its posted rest runs behind the posted
  // initialisation), one made after Uninit has returned is refused with
  // 6013, whatever the logic thread has done yet.
  std::atomic<bool> started_{false};
  // Started in the constructor with an IO message pump, so that it can wait on sockets as well as
  // on tasks; InternalInit opens the connection on it. It is declared before the modules and so
  // would be destroyed after them, which is why the destructor has to call Stop() explicitly
  // before releasing any module.
  base::Thread logic_thread_;
  // Taken from logic_thread_ only after StartWithOptions, because a thread has no task runner
  // before it starts. It is not reassigned afterwards, so the calling threads can read it without
  // a lock to test where they are and to post.
  base::scoped_refptr<base::SingleThreadTaskRunner> logic_runner_;
  // The modules are wired to this one object in the constructor, so changing an app observer does
  // not require rewiring them. Relationship, group, conversation, message and signaling receive
  // the shared_ptr, but the synchronizer, the logger and the connection get a plain pointer.
  // InternalUninit therefore removes it from the connection and the logger, and it must outlive
  // the synchronizer.
  std::shared_ptr<IMObserverProxy> observer_proxy_;
  // Its user ID decides CheckLogin: an empty string means that nobody is logged in.
  std::unique_ptr<LoginModule> login_;
  // Gets no provider from the engine, only the shared proxy as its observer, so the destructor has
  // nothing to detach. At shutdown it is told OnLogout, as group_ is, instead of Uninit.
  std::unique_ptr<RelationshipModule> relationship_;
  std::unique_ptr<GroupModule> group_;
  std::unique_ptr<ConversationModule> conversation_;
  std::unique_ptr<MessageModule> message_;
  std::unique_ptr<OfflinePushModule> offline_push_;
  std::unique_ptr<SignalingModule> signaling_;
  std::unique_ptr<MiscModule> misc_;
  // Created directly instead of through the factory, as is synchronizer_, so a custom
  // EngineModuleFactory does not replace it. InternalInit starts it before the connection opens,
  // so it is ready for whatever the server sends first.
  std::unique_ptr<ServerConfig> server_config_;
  // InternalInit starts its ID convertor after login_->Init(), and InternalUninit ends it after
  // login_->Uninit(), when the modules have stopped. Quality reporting is stopped much earlier,
  // ahead of the modules.
  std::unique_ptr<SessionServices> session_services_;
  // Holds plain pointers to the proxy and to the relationship, group, conversation and message
  // modules. It has to be created after them and released before them; the constructor, the
  // destructor and the position of this member all keep that order.
  std::unique_ptr<ServerInfoSynchronizer> synchronizer_;

  // Guards the current login ticket and nothing else.
  std::mutex ticket_mutex_;
  // Null when no ticket is current. UpdateCurrentLoginTicket fetches the new ticket before it
  // takes the lock, so the mutex is held only for the assignment. A reader on another thread has
  // to take the same lock, because the logic thread may replace the reference at any moment.
  base::scoped_refptr<LoginUserTicket> current_login_ticket_;
  // The randoms of C2C messages, taken on calling threads.
  MessageRandomCounter next_message_random_{0};
  // Components reported by ReportDoruComponentUsage since Init.
  std::set<im::DoruComponentType> reported_ui_components_;

  // Taken once at construction, copied by posting threads.
  base::WeakPtr<IMEngineImpl> weak_this_;
  // Has to stay the last member: members are destroyed in reverse order, so the weak pointers
  // become invalid before any other state goes. A posted task whose weak pointer is no longer
  // valid is dropped without being run.
  base::WeakPtrFactory<IMEngineImpl> weak_factory_{this};
};

// Params come from the method and Args from the call, deduced separately, so a parameter declared
// as const std::string& can be given a copy, a moved string or a literal. The method must return
// void: a task bound to a weak pointer may be skipped, and there would be no value to return in
// that case.
template <typename... Params, typename... Args>
void IMEngineImpl::PostToLogicThread(const char* name, void (IMEngineImpl::*method)(Params...), Args&&... args) {
  // std::forward keeps the difference between std::move(callback), which is moved into the task,
  // and a plain argument, which is copied; move-only arguments such as a unique_ptr message depend
  // on it. BindOnce stores its own values and not references to the caller's variables. Tasks
  // posted without delay run in the order in which they were posted, and the accepting of calls
  // right after Init relies on that.
  logic_runner_->PostTask(base::Location::FromName(name),
                          base::BindOnce(method, weak_this_, std::forward<Args>(args)...));
}

#endif  // NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_
