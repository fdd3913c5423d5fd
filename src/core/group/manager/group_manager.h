// GroupManager: the engine's group module. It owns the group logic objects,
// implements the delegates through which they report back, and is the entry
// of every engine group operation, which it hands to the object that
// carries it out. Successes that concern other modules become events: a
// joined group (10011 for a chat room's long polling, 10035 for the repeat
// checker), a left or dismissed group (10012).
//
// It keeps the bounded brief group information cache the message and
// conversation code read through the engine's providers. Member operations
// go to the GroupMemberLogic, those of audio/video chat rooms to the
// AVChatRoomLogic. Group tips and system notices arrive through the
// GroupNotifyHandler, and the changes of group and self information they
// bring are applied by the GroupChangeApplier. The login user's read
// positions in its groups are kept by the GroupReadSequenceHandler (events
// 10016, 10017 and 10025 in, 10008 out).
//
// Made by GroupModuleFactory and owned by the engine for the life of the
// process; logic thread only.
#ifndef NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_
#define NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/group_module.h"
#include "core/group/application/group_application_logic.h"
#include "core/group/attribute/group_attribute_delegate.h"
#include "core/group/attribute/group_attribute_logic.h"
#include "core/group/change/group_change_applier.h"
#include "core/group/change/group_change_delegate.h"
#include "core/group/chatroom/av_chat_room_delegate.h"
#include "core/group/chatroom/av_chat_room_logic.h"
#include "core/group/common/group_common_logic.h"
#include "core/group/common/group_common_logic_delegate.h"
#include "core/group/counter/group_counter_logic.h"
#include "core/group/counter/group_counter_logic_delegate.h"
#include "core/group/info/group_info_logic.h"
#include "core/group/info/group_info_logic_delegate.h"
#include "core/group/info/group_info_storage.h"
#include "core/group/manager/brief_group_info_cache.h"
#include "core/group/member/group_member_logic.h"
#include "core/group/member/group_member_logic_delegate.h"
#include "core/group/member/group_member_storage.h"
#include "core/group/read/group_read_sequence_delegate.h"
#include "core/group/read/group_read_sequence_handler.h"
#include "core/group/topic/topic_info_logic.h"
#include "core/group/notify/group_notify_delegate.h"
#include "core/group/notify/group_notify_handler.h"
#include "platform/base/weak_ptr.h"

// The manager is its own delegate for the objects it owns: a request goes down into a logic
// object, and the result comes back through one of the overrides below. Lookups that need two
// answers run as a chain, where a public method starts the first query and a private step taking
// its code, message and result starts the next. Whatever a later step needs must therefore travel
// in that step's arguments. One override can satisfy two of the interfaces when the signatures
// match, so changing a delegate signature here can leave another base class without its
// implementation.
class GroupManager : public GroupModule,
                     public GroupCommonLogicDelegate,
                     public GroupInfoLogicDelegate,
                     public GroupCounterLogicDelegate,
                     public GroupAttributeDelegate,
                     public AVChatRoomDelegate,
                     public GroupNotifyDelegate,
                     public GroupChangeDelegate,
                     public GroupMemberLogicDelegate,
                     public GroupReadSequenceDelegate {
 public:
  using TypeCallback = ModuleCallback<const std::string&>;
  // Ids of events that come in from other modules. The numbers are a contract with the senders, so
  // a change on this side alone means the event is no longer received.
  static constexpr int32_t kConfigChangedEvent = 10023;
  static constexpr int32_t kConversationsDeletedEvent = 10034;
  static constexpr int32_t kTopicConversationsEvent = 10027;

  // Ids of events that go out. A join has two of them because the audiences differ: long polling
  // concerns chat rooms, while the repeat checker needs to hear of a joined group for its own
  // purpose.
  static constexpr int32_t kLongPollingStartEvent = 10011;
  static constexpr int32_t kGroupLeftEvent = 10012;
  static constexpr int32_t kGroupJoinedEvent = 10035;

  GroupManager();
  // The unique_ptr members already rule out copying. Deleting it openly also documents that the
  // owned objects report back to one particular manager, which a second instance could not stand
  // in for.
  GroupManager(const GroupManager&) = delete;
  GroupManager& operator=(const GroupManager&) = delete;
  ~GroupManager() override;

  // The observer is taken as a weak pointer, so registering does not keep it alive. The
  // application must hold its own reference for as long as it wants callbacks.
  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) override;
  void OnLogin() override;
  void OnLogout() override;

  void GetJoinedGroupList(bool force_update, JoinedGroupListCallback callback) override;
  // Part of the answer can already be at hand while the rest has to be fetched.
  // OnBriefGroupsFetched joins the two halves before the callback runs.
  void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) override;
  // The group's type from the brief information: 7012 "internal error" and
  // "unknown" when it cannot be found.
  void GetGroupType(const std::string& group_id, TypeCallback callback);
  void GetGroupsInfo(const std::vector<std::string>& group_ids,
                     ModuleCallback<const std::vector<im::GroupInfoGetResult>&> callback) override;
  void SearchGroups(const im::GroupSearchParam& param,
                    ModuleCallback<const std::vector<im::GroupInfo>&> callback) override;
  void SetGroupInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback) override;
  void SetGroupOwner(const std::string& group_id, const std::string& user_id, ModuleCallback<> callback) override;

  void CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                   ModuleCallback<const std::string&> callback) override;
  void DeleteGroup(const std::string& group_id, ModuleCallback<> callback) override;
  void JoinGroup(const std::string& group_id, const std::string& apply_message,
                 ModuleCallback<bool> callback) override;
  void QuitGroup(const std::string& group_id, ModuleCallback<> callback) override;
  // The answer is a list of operation results beside the overall code, so a caller must look at
  // the entries as well as the code to learn how individual users fared.
  void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& invite_message,
                          ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  // Removing members depends on the kind of group, so the type is resolved first and
  // InternalDeleteGroupMembers continues with it. The callback therefore may run only after two
  // lookups or requests have finished.
  void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& delete_message,
                          ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  // Follows the same two steps as removal, with the duration carried along unchanged to
  // InternalBanGroupMembers.
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& ban_message, uint32_t duration,
                       ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  // One call covers both directions: enable_mark says whether the mark is set or taken away.
  // Unlike removal and banning, it answers with a single code for the whole list and no entries
  // per user.
  void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                           uint32_t mark_type, bool enable_mark, ModuleCallback<> callback) override;
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) override;

  // AVChatRoomDelegate: the owner's member record: the group's information
  // names the owner, the member lookup gives the record.
  void GetGroupOwnerMemberInfo(const std::string& group_id,
                               ModuleCallback<const im::GroupMemberInfo&> callback) override;

  // Communities and topics (TopicInfoLogic).
  void GetJoinedCommunityList(ModuleCallback<const std::vector<im::GroupInfo>&> callback) override;
  // A topic is described by the same GroupInfo type as a group, and the callback's string is the
  // only result besides the code and message.
  void CreateGroupTopic(const im::GroupInfo& topic, ModuleCallback<const std::string&> callback) override;
  void DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                        ModuleCallback<const std::vector<im::GroupTopicOperationResult>&> callback) override;
  void SetGroupTopicInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback) override;
  // The records answered are GroupTopicInfo, which combine information and conversation. That is
  // why this read needs the conversation provider as well as the topic logic.
  void GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                      ModuleCallback<const std::vector<im::GroupTopicInfo>&> callback) override;
  // Stores a plain pointer without taking ownership. The provider must outlive its use here, or be
  // replaced by null first. Until this is called the pointer is null, so code that joins topics
  // with conversations has to allow for that.
  void SetConversationProvider(ConversationProvider* provider) override { conversation_provider_ = provider; }

  // Topic information joined with the topics' conversations
  // (group_manager_topics.cc). With |callback| it answers the joined
  // records; with a null one it reports each topic to the observer's
  // OnTopicChanged (a topic whose information changed).
  using TopicInfosCallback = ModuleCallback<const std::vector<im::GroupTopicInfo>&>;
  // The last three parameters have the shape of a group information answer, so with the callback
  // bound in front this can serve directly as the completion of a topic query. The conversations
  // are then asked for, and OnGetTopicConversations finishes the join.
  void SupplyConversationToTopicInfo(TopicInfosCallback callback, int32_t code, const std::string& message,
                                     const std::vector<im::GroupInfoGetResult>& results);
  // Event 10027: topic conversations that are new or changed.
  void OnTopicConversationsChanged(const std::vector<std::shared_ptr<im::Conversation>>& conversations);
  // Members. Chat rooms page their members from the server, answer members'
  // information from their recent members and count through the chat-room
  // logic; other groups go to the member logic.
  void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                               GroupMemberInfoCallback callback) override;
  // The list is read in pages. The caller passes a position in next_sequence, and the answer
  // carries a uint64_t beside the members of that page. The filter has to travel with each
  // request, since the manager's signature offers no other place to keep it between pages.
  void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                          ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback) override;
  void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                           ModuleCallback<const std::vector<im::GroupMemberInfo>&> callback) override;
  // The same parameter type describes a member change in OnUpdateGroupSelfInfo,
  // OnGroupMemberInfoChangeNotify and UpdateCachedTopicSelfInfo, so a field added to it reaches
  // local edits and notices alike.
  void SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, ModuleCallback<> callback) override;
  void SearchGroupMembers(
      const im::GroupMemberSearchParam& param,
      ModuleCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback) override;
  // This branch is decided from full group information, not from the type string the other member
  // operations use; see InternalGetGroupOnlineMemberCount.
  void GetGroupOnlineMemberCount(const std::string& group_id, ModuleCallback<uint32_t> callback) override;

  // GroupMemberLogicDelegate:
  void OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param) override;

  // GroupReadSequenceDelegate:
  void GetGroupsInfoForReadSequence(const std::vector<std::string>& group_ids, GroupsInfoCallback callback) override;
  // A topic is found through its community, hence the two ids. The callback type is the one used
  // for ordinary groups, so the read sequence handler can treat both answers in the same way.
  void GetTopicInfoForReadSequence(const std::string& community_id, const std::string& topic_id,
                                   GroupsInfoCallback callback) override;

  // GroupCommonLogicDelegate:
  void OnGroupCreated(const std::string& group_id, const std::string& long_polling_key,
                      const std::string& member_key) override;
  // Deleting and quitting reach the manager through separate entries, but in both cases the login
  // user is no longer in the group and state kept for it has to go.
  void OnGroupDeleted(const std::string& group_id) override;
  // This overload follows the login user's own join request and brings the keys and the start
  // sequence. The one-argument overload of the notice handler has none of these, so work that
  // needs a key belongs here.
  void OnGroupJoined(const std::string& group_id, const std::string& long_polling_key,
                     const std::string& member_key, uint32_t start_sequence) override;
  // A single override serves the common logic and the notice handler. The same departure may be
  // reported by the request and by a notice, so what is done here must bear being repeated for one
  // group.
  void OnGroupQuit(const std::string& group_id) override;

  // GroupInfoLogicDelegate:
  void OnCommunityJoined(const std::string& group_id) override;
  void OnJoinedGroupListUpdated(const std::vector<im::GroupInfo>& groups) override;

  // ---- Counters, attributes and applications (group_manager_attr.cc) ----
  void GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                        ModuleCallback<const std::map<std::string, int64_t>&> callback) override;
  // The answer is again a map of counters, so a caller can take values from the reply without a
  // separate read.
  void SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                        ModuleCallback<const std::map<std::string, int64_t>&> callback) override;
  void IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             ModuleCallback<const std::map<std::string, int64_t>&> callback) override;
  void DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                             ModuleCallback<const std::map<std::string, int64_t>&> callback) override;
  // Takes only names, and unlike the other counter changes it answers without a map, as no values
  // remain to be reported.
  void DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                           ModuleCallback<> callback) override;
  // Counter changes of a group notice (the notice handler's entry).
  void ProcessGroupCounterNotify(const std::string& group_id, const std::vector<im::GroupCounterChangeInfo>& items);
  void InitGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                           ModuleCallback<> callback) override;
  void UpdateGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                             ModuleCallback<> callback) override;
  void DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                             ModuleCallback<> callback) override;
  void GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                          ModuleCallback<const std::map<std::string, std::string>&> callback) override;
  void GetGroupApplicationList(
      ModuleCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback) override;
  void SetGroupApplicationListRead(uint64_t read_time, ModuleCallback<> callback) override;
  void ResponseGroupApplication(const im::GroupApplication& application, ModuleCallback<> callback) override;
  // The attribute change of a group notice (the notice handler's entry).
  void ProcessGroupAttributeChangeNotify(const std::string& group_id, int32_t change_type, uint64_t cloud_sequence,
                                         bool force_fetch,
                                         const std::map<std::string, im::GroupAttributeItem>& items);
  // GroupCounterLogicDelegate, GroupAttributeDelegate: the member key of a
  // joined audio/video chat room, from the chat room logic.
  bool GetRecentMemberKey(const std::string& group_id, std::string* key) override;

  // GroupNotifyDelegate (OnGroupQuit is the common logic's too):
  void OnGroupJoined(const std::string& group_id) override;
  // The count is passed separately from the list. Do not derive it from members.size(): the list
  // holds the members this notice is about, and the count is its own figure.
  void OnGroupMembersJoined(const std::string& group_id, const std::string& group_type,
                            const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) override;
  void OnGroupMembersLeft(const std::string& group_id, const std::string& group_type,
                          const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) override;
  // Group changes arrive as a list of change items, so one notice can carry several. The group
  // type comes along, which spares a lookup through GetGroupType.
  void OnGroupInfoChangeNotify(const std::string& group_id, const std::string& group_type,
                               const std::vector<im::GroupInfoChangeItem>& changes) override;
  void OnGroupMemberInfoChangeNotify(const std::string& group_id, const std::string& group_type,
                                     const im::GroupMemberInfoModifyParam& param) override;
  void OnGroupCounterChangeNotify(const std::string& group_id,
                                  const std::vector<im::GroupCounterChangeInfo>& changes) override;
  void OnGroupOnlineMemberCountNotify(const std::string& group_id, uint32_t online_member_count,
                                      uint32_t expired_time) override;
  void OnTopicCreated(const std::string& community_id, const std::string& topic_id) override;
  void OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids) override;
  // Answers at once instead of through a callback, so the notice handler can decide on it in the
  // middle of handling a notice.
  bool IsJoinedGroup(const std::string& group_id) override;

  // GroupChangeDelegate: topics go to the topic logic, attribute changes to
  // the attribute logic.
  void GetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                        TopicsCallback callback) override;
  // Touches the topic logic's cached copy and has no callback. It follows a change that has
  // already happened, whereas SetGroupTopicInfo asks for one.
  void UpdateCachedTopicInfo(const im::GroupInfoModifyParam& param) override;
  void UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam& param) override;
  // The results have the type SupplyConversationToTopicInfo accepts. Its form with a null callback
  // is the route by which changed topics get their conversations and reach the observer.
  void ReportTopicsChanged(const std::vector<im::GroupInfoGetResult>& results) override;
  void OnGroupAttributeChangeNotify(const std::string& group_id, uint32_t change_type, uint64_t sequence,
                                    bool force_fetch,
                                    const std::map<std::string, im::GroupAttributeItem>& attributes) override;

  // For tests.
  GroupNotifyHandler& notify_handler() { return *notify_handler_; }
  // These accessors dereference the owning pointers without a check, so they may be used only
  // while the object exists. The references stay owned by the manager and must not outlive it.
  GroupCounterLogic& counter_logic() { return *counter_logic_; }
  GroupAttributeLogic& attribute_logic() { return *attribute_logic_; }
  BriefGroupInfoCache& brief_cache() { return cache_; }
  GroupInfoLogic& info_logic() { return *info_logic_; }
  TopicInfoLogic& topic_logic() { return *topic_logic_; }
  AVChatRoomLogic& av_chat_room_logic() { return *av_chat_room_logic_; }
  GroupMemberLogic& member_logic() { return *member_logic_; }
  GroupReadSequenceHandler& read_handler() { return *read_handler_; }

 private:
  using MemberResultsCallback = ModuleCallback<const std::vector<im::GroupMemberOperationResult>&>;
  using MemberListCallback = ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&>;
  using MembersCallback = ModuleCallback<const std::vector<im::GroupMemberInfo>&>;

  // Second step of GetGroupMemberList, run with the answer of GetGroupType. The id is held by
  // value because the caller's reference may be gone by then. Check the code before the type: for
  // a group that cannot be found they are 7012 and "unknown", and "unknown" compared alone would
  // look like just another group that is not a chat room.
  void InternalGetGroupMemberList(std::string group_id, uint32_t filter, uint64_t next_sequence,
                                  MemberListCallback callback, int32_t code, const std::string& message,
                                  const std::string& type);
  // Second step of GetGroupMembersInfo. The user ids are copied into the call for the same reason
  // as the group id, as the caller's vector need not survive the type lookup.
  void InternalGetGroupMembersInfo(std::string group_id, std::vector<std::string> user_ids, MembersCallback callback,
                                   int32_t code, const std::string& message, const std::string& type);

  void LoadConfig();
  // Users and groups come in separate sets because their ids are separate name spaces; an id must
  // be looked up only in the set for its kind.
  void OnConversationsDeleted(const std::set<std::string>& user_ids, const std::set<std::string>& group_ids);
  // Completes GetBriefGroupInfo. The map holds what was known before the fetch, and the results
  // add the rest. For example, with A and B known and C missing, found has two entries and results
  // concerns C. When the fetch fails, found still holds A and B while the code reports the
  // failure.
  void OnBriefGroupsFetched(std::map<std::string, BriefGroupInfo> found, BriefGroupInfoCallback callback,
                            int32_t code, const std::string& message,
                            const std::vector<im::GroupInfoGetResult>& results);
  // Second step of DeleteGroupMembers, where the type selects between the chat-room logic and the
  // member logic. The reason is the caller's delete_message.
  void InternalDeleteGroupMembers(std::string group_id, std::vector<std::string> user_ids, std::string reason,
                                  MemberResultsCallback callback, int32_t code, const std::string& message,
                                  const std::string& type);
  void InternalBanGroupMembers(std::string group_id, std::vector<std::string> user_ids, std::string reason,
                               uint32_t duration, MemberResultsCallback callback, int32_t code,
                               const std::string& message, const std::string& type);
  // Second step of MarkGroupMemberList. Its callback takes no result, so a failed type lookup can
  // be passed on with code and message alone.
  void InternalMarkGroupMemberList(std::string group_id, std::vector<std::string> user_ids, uint32_t mark_type,
                                   bool enable_mark, ModuleCallback<> callback, int32_t code,
                                   const std::string& message, const std::string& type);
  // Receives a vector even though one group was asked for, so an empty vector has to be handled
  // before its first element is read.
  void InternalGetGroupOnlineMemberCount(ModuleCallback<uint32_t> callback, int32_t code, const std::string& message,
                                         const std::vector<im::GroupInfoGetResult>& results);
  // First of two steps for GetGroupOwnerMemberInfo: it takes the owner's user id out of the group
  // information and goes on to the member lookup. The callback is handed from step to step and
  // must be run on failure too, or the request never ends.
  void InternalGetGroupOwnerUserID(ModuleCallback<const im::GroupMemberInfo&> callback, int32_t code,
                                   const std::string& message, const std::vector<im::GroupInfoGetResult>& results);
  // Last step of the owner lookup. It turns a list of members into the single record the callback
  // expects, so an empty list needs an answer of its own.
  void InternalGetGroupOwnerMemberInfo(ModuleCallback<const im::GroupMemberInfo&> callback, int32_t code,
                                       const std::string& message, const std::vector<im::GroupMemberInfo>& members);

  // Joins the two halves of a topic record. The results are carried by value across the
  // conversation request, and the conversations are owned by this call. Match them by id, not by
  // position: if three topics were asked for and only two conversations exist, the indexes no
  // longer line up.
  void OnGetTopicConversations(TopicInfosCallback callback, std::vector<im::GroupInfoGetResult> results, int32_t code,
                               const std::string& message,
                               std::vector<std::unique_ptr<im::Conversation>> conversations);
  // The opposite direction to OnGetTopicConversations: here the conversation is known first and
  // the topic information is fetched for it. The shared pointer keeps the conversation alive until
  // that answer arrives.
  void ProcessGroupTopicInfoUpdateNotify(std::shared_ptr<im::Conversation> conversation, int32_t code,
                                         const std::string& message,
                                         const std::vector<im::GroupInfoGetResult>& results);

  // Shared by the ways into a group. OnGroupJoined receives all four values, but OnGroupCreated
  // has no start sequence, so the creation path has to supply one itself.
  void JoinedBookkeeping(const std::string& group_id, const std::string& long_polling_key,
                         const std::string& member_key, uint32_t start_sequence);
  // Counterpart of JoinedBookkeeping. State added there for a group needs its removal here, or it
  // would linger after the user has left.
  void LeftBookkeeping(const std::string& group_id);

  std::unique_ptr<GroupCommonLogic> common_logic_;
  std::unique_ptr<GroupInfoLogic> info_logic_;
  std::unique_ptr<TopicInfoLogic> topic_logic_;
  std::unique_ptr<GroupCounterLogic> counter_logic_;
  std::unique_ptr<GroupAttributeLogic> attribute_logic_;
  std::unique_ptr<GroupApplicationLogic> application_logic_;
  std::unique_ptr<AVChatRoomLogic> av_chat_room_logic_;
  std::unique_ptr<GroupMemberLogic> member_logic_;
  // Storage is shared, so logic objects can hold their own references. It is declared after them
  // and thus released first by the manager; a logic object that still needs it while being
  // destroyed must have its own reference.
  std::shared_ptr<GroupInfoStorage> info_storage_;
  std::shared_ptr<GroupMemberStorage> member_storage_;
  // Held by value and declared before the notice handler, the change applier and the read handler.
  // Members are destroyed in reverse order, so the cache outlives all three.
  BriefGroupInfoCache cache_;
  std::unique_ptr<GroupNotifyHandler> notify_handler_;
  std::unique_ptr<GroupChangeApplier> change_applier_;
  // After the cache and the storage, which it uses.
  std::unique_ptr<GroupReadSequenceHandler> read_handler_;
  // Groups joined during this login, before the joined list may know them.
  std::set<std::string> joined_this_login_;
  // Lock it for each use and keep the locked pointer during the call; a null result means the
  // application has let its observer go.
  std::weak_ptr<im::IMGroupObserver> observer_;
  // Not owned, and null until SetConversationProvider is called.
  ConversationProvider* conversation_provider_ = nullptr;
  bool listening_ = false;
  // Keep this the last member. It is then destroyed first, which invalidates weak pointers to the
  // manager before the other members go, so a late callback bound to one cannot reach a
  // half-destroyed object.
  base::WeakPtrFactory<GroupManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_
