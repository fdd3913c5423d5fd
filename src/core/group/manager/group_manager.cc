/*
 * Routes group requests to specialised logic objects and keeps the state they share in step: the
 * brief cache, the set of groups joined in this login and the two storages. Operations that depend
 * on the group's type resolve it first, then continue in a second method that picks the chat-room
 * logic for AVChatRoom and the common or member logic otherwise. Server notices and finished
 * operations come back through delegate methods, where joining and leaving each have one
 * bookkeeping method. OnLogin and OnLogout reset this state and add or remove the event listeners.
 */
#include "core/group/manager/group_manager.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kManagerFile[] = "group_manager";
constexpr int32_t kManagerInvalidParamsCode = 6017;
constexpr int32_t kInternalErrorCode = 7012;
constexpr int32_t kNotChatRoomCode = 8515;
constexpr size_t kMaxMarkedMembers = 100;
constexpr uint32_t kMinMarkType = 1000;
// Passed as the duration when members are removed from a chat room, where a removal is carried out
// as a ban.
constexpr uint32_t kBanForever = 0xffffffffu;
// Compared exactly, case included, with the group type string; a match sends an operation to the
// chat-room logic.
constexpr char kChatRoomType[] = "AVChatRoom";

void ManagerLogCode(const char* function, int32_t code, const std::string& message) {
  Logger::Log(kLogError, kManagerFile, function, 0, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// change_applier_ takes both storages, the address of cache_ and the chat-room logic, so the
// storages and that logic must be declared before it; otherwise it would be built from members
// that do not exist yet.
GroupManager::GroupManager()
    : common_logic_(std::make_unique<GroupCommonLogic>()),
      info_logic_(std::make_unique<GroupInfoLogic>()),
      topic_logic_(std::make_unique<TopicInfoLogic>()),
      counter_logic_(std::make_unique<GroupCounterLogic>()),
      attribute_logic_(std::make_unique<GroupAttributeLogic>()),
      application_logic_(std::make_unique<GroupApplicationLogic>()),
      av_chat_room_logic_(std::make_unique<AVChatRoomLogic>()),
      member_logic_(std::make_unique<GroupMemberLogic>()),
      info_storage_(std::make_shared<GroupInfoStorage>()),
      member_storage_(std::make_shared<GroupMemberStorage>()),
      notify_handler_(std::make_unique<GroupNotifyHandler>()),
      change_applier_(std::make_unique<GroupChangeApplier>(info_storage_, member_storage_, &cache_,
                                                           av_chat_room_logic_.get())) {
  // The delegates are set in the body, once the members of the list above exist, because from here
  // on these objects can call back into the manager. Each delegate set here needs its counterpart
  // in the destructor.
  common_logic_->SetDelegate(this);
  notify_handler_->SetDelegate(this);
  change_applier_->SetDelegate(this);
  info_logic_->SetGroupInfoStorage(info_storage_);
  info_logic_->SetDelegate(this);
  topic_logic_->SetGroupInfoStorage(info_storage_);
  counter_logic_->SetDelegate(this);
  attribute_logic_->SetDelegate(this);
  av_chat_room_logic_->SetDelegate(this);
  member_logic_->SetDelegate(this);
  member_logic_->SetGroupMemberStorage(member_storage_);
  // Created after the wiring above, as it is given the manager itself along with the cache and the
  // group storage. It shares both with the manager, so a read position moved there is seen by
  // later lookups here.
  read_handler_ = std::make_unique<GroupReadSequenceHandler>(this, &cache_, info_storage_);
}

// The delegates are taken back while the logic objects still exist. Members are destroyed after
// this body has run, and a report made during that time would otherwise reach a manager that is
// partly gone.
GroupManager::~GroupManager() {
  common_logic_->SetDelegate(nullptr);
  info_logic_->SetDelegate(nullptr);
  counter_logic_->SetDelegate(nullptr);
  attribute_logic_->SetDelegate(nullptr);
  av_chat_room_logic_->SetDelegate(nullptr);
  notify_handler_->OnLogout();
  notify_handler_->SetDelegate(nullptr);
  change_applier_->SetDelegate(nullptr);
  member_logic_->SetDelegate(nullptr);
  // The registered callbacks hold a plain pointer to this manager, so they must not stay in
  // NotifyCenter beyond its life. After a logout listening_ is already false and nothing is left
  // to remove.
  if (listening_) {
    NotifyCenter* events = NotifyCenter::GetInstance();
    events->Unregister(kConfigChangedEvent, this);
    events->Unregister(kConversationsDeletedEvent, this);
    events->Unregister(kTopicConversationsEvent, this);
  }
}

void GroupManager::SetObserver(std::weak_ptr<im::IMGroupObserver> observer) {
  counter_logic_->SetObserver(observer);
  attribute_logic_->SetObserver(observer);
  notify_handler_->SetObserver(observer);
  change_applier_->SetObserver(observer);
  // The parts above get copies, so the move has to stay last; done earlier, it would hand them an
  // empty weak pointer.
  observer_ = std::move(observer);
}

void GroupManager::OnLogin() {
  common_logic_->OnLogin();
  info_logic_->OnLogin();
  topic_logic_->OnLogin();
  counter_logic_->OnLogin();
  attribute_logic_->OnLogin();
  av_chat_room_logic_->OnLogin();
  notify_handler_->OnLogin();
  // Joins noted in an earlier login must not make IsJoinedGroup accept a group for the user who
  // logs in now.
  joined_this_login_.clear();
  member_logic_->OnLogin();
  info_storage_->OnLogin();
  member_storage_->OnLogin();
  cache_.Clear();
  // Read at each login as well as on kConfigChangedEvent, because no listener is registered before
  // the first login or between a logout and the next login, and a change made then would be
  // missed.
  LoadConfig();
  read_handler_->OnLogin();
  // A second login without a logout in between resets the state above but must not register the
  // listeners again.
  if (listening_) return;
  listening_ = true;
  // The engine owns the manager for the life of the process and the
  // listeners go at logout and destruction, so the plain pointer stays valid.
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Register(kConfigChangedEvent, this,
                   base::BindRepeating([](GroupManager* self) { self->LoadConfig(); }, this));
  events->Register(kConversationsDeletedEvent, this,
                   base::BindRepeating(
                       [](GroupManager* self, const std::set<std::string>& user_ids,
                          const std::set<std::string>& group_ids) { self->OnConversationsDeleted(user_ids, group_ids); },
                       this));
  events->Register(kTopicConversationsEvent, this,
                   base::BindRepeating(
                       [](GroupManager* self, const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
                         self->OnTopicConversationsChanged(conversations);
                       },
                       this));
}

void GroupManager::OnLogout() {
  common_logic_->OnLogout();
  info_logic_->OnLogout();
  topic_logic_->OnLogout();
  counter_logic_->OnLogout();
  attribute_logic_->OnLogout();
  av_chat_room_logic_->OnLogout();
  notify_handler_->OnLogout();
  change_applier_->OnLogout();
  joined_this_login_.clear();
  member_logic_->OnLogout();
  info_storage_->OnLogout();
  member_storage_->OnLogout();
  cache_.Clear();
  read_handler_->OnLogout();
  // The resets above run at each logout, even one without a login before it; only the listeners
  // depend on the flag. Clearing it lets the next login register them again.
  if (!listening_) return;
  listening_ = false;
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Unregister(kConfigChangedEvent, this);
  events->Unregister(kConversationsDeletedEvent, this);
  events->Unregister(kTopicConversationsEvent, this);
}

// A value of 0 makes SetLimit go back to 200. A lower limit does not shrink the cache at once: the
// entries go at the next store, when their number is compared with the new limit.
void GroupManager::LoadConfig() {
  const uint64_t configured = SystemConfig::GetInstance()->GetServerConfigUInt64("group_info_cache_count_max");
  cache_.SetLimit(static_cast<uint32_t>(configured));
}

// The user IDs are not needed, as only groups have entries here. Erasing the cache entry makes the
// next brief lookup of the group a miss, so it goes to the group or topic logic, and resetting the
// update time in the storage keeps the two levels in step.
void GroupManager::OnConversationsDeleted(const std::set<std::string>&, const std::set<std::string>& group_ids) {
  if (group_ids.empty()) return;
  for (const std::string& group_id : group_ids) cache_.Erase(group_id);
  info_storage_->ResetGroupInfoUpdateTime(group_ids);
}

// ---- Brief information and the group type ----

void GroupManager::GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) {
  // Cached groups are collected in found, which travels with the fetch as a bound argument so that
  // the final answer joins both parts. When nothing is missing, the callback runs before this
  // method returns, so callers must be ready for an immediate answer.
  std::map<std::string, BriefGroupInfo> found;
  std::vector<std::string> missing = cache_.Lookup(group_ids, GetServerTimeMs(), &found);
  if (missing.empty()) {
    if (callback) std::move(callback).Run(0, "OK", found);
    return;
  }
  // One fetch for every missing ID: through the topic logic when the first
  // of them is a topic, else through the group information logic.
  auto fetched = base::BindOnce(&GroupManager::OnBriefGroupsFetched, weak_factory_.GetWeakPtr(), std::move(found),
                                std::move(callback));
  if (IsTopicID(missing.front())) {
    return topic_logic_->GetTopicInfoList(GetCommunityIDFromTopicID(missing.front()), missing, std::move(fetched));
  }
  info_logic_->GetGroupsInfo(missing, std::move(fetched));
}

// The code and message of the fetch are not used. The answer is 0 with whatever was found, and a
// group that failed is absent from the map: with one group cached and another whose result code is
// not 0, the caller gets 0 and one record. Callers have to check that the group they need is
// there.
void GroupManager::OnBriefGroupsFetched(std::map<std::string, BriefGroupInfo> found, BriefGroupInfoCallback callback,
                                        int32_t, const std::string&,
                                        const std::vector<im::GroupInfoGetResult>& results) {
  // Of two results for one group the last one wins.
  std::map<std::string, im::GroupInfo> fetched;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code == 0) fetched[result.group_id] = result.group_info;
  }
  for (const auto& [group_id, info] : fetched) {
    found.emplace(group_id, BriefGroupInfoCache::FromGroupInfo(group_id, info));
  }
  // The answer is built from found and not from the cache, so it does not depend on the store
  // below or on its trimming. A lookup made inside the callback can still miss the new groups, as
  // they are stored only afterwards.
  if (callback) std::move(callback).Run(0, "OK", found);
  // With the ignored unread sequences, so that read positions can be moved
  // from the cache (GroupReadSequenceHandler).
  cache_.StoreGroupInfos(fetched, GetServerTimeMs());
}

// Goes through the brief cache, so the type of a cached group is known without a fetch and the
// callback then runs before this method returns. A lookup also counts as a use of the entry and
// keeps it from being trimmed early.
void GroupManager::GetGroupType(const std::string& group_id, TypeCallback callback) {
  GetBriefGroupInfo(
      {group_id}, base::BindOnce(
                      [](TypeCallback callback, int32_t code, const std::string& message,
                         const BriefGroupInfoMap& infos) {
                        if (code != 0) {
                          ManagerLogCode("operator()", code, message);
                          return std::move(callback).Run(code, message, "");
                        }
                        // This is how a failed lookup shows itself, because GetBriefGroupInfo
                        // leaves failed groups out of the map and still reports 0. Callers
                        // therefore see 7012 and not the code of the group's own result.
                        if (infos.empty()) return std::move(callback).Run(kInternalErrorCode, "internal error", "unknown");
                        // One ID was asked for, so the first entry is that group's.
                        std::move(callback).Run(code, message, infos.begin()->second.group_type);
                      },
                      std::move(callback)));
}

// ---- Operations handed on ----

void GroupManager::GetJoinedGroupList(bool force_update, JoinedGroupListCallback callback) {
  info_logic_->GetJoinedGroupList(force_update, std::move(callback));
}

void GroupManager::GetGroupsInfo(const std::vector<std::string>& group_ids,
                                 ModuleCallback<const std::vector<im::GroupInfoGetResult>&> callback) {
  info_logic_->GetGroupsInfo(group_ids, std::move(callback));
}

void GroupManager::SearchGroups(const im::GroupSearchParam& param,
                                ModuleCallback<const std::vector<im::GroupInfo>&> callback) {
  info_logic_->SearchGroups(param, std::move(callback));
}

void GroupManager::SetGroupInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback) {
  // Topics take their own path because a successful change must also reach the topic cache, which
  // the plain path does not touch.
  if (IsTopicID(param.group_info.group_id)) return SetGroupTopicInfo(param, std::move(callback));
  info_logic_->SetGroupInfo(param, std::move(callback));
}

void GroupManager::SetGroupOwner(const std::string& group_id, const std::string& user_id, ModuleCallback<> callback) {
  info_logic_->SetGroupOwner(group_id, user_id, std::move(callback));
}

void GroupManager::CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                               ModuleCallback<const std::string&> callback) {
  common_logic_->CreateGroup(info, members, std::move(callback));
}

void GroupManager::DeleteGroup(const std::string& group_id, ModuleCallback<> callback) {
  common_logic_->DeleteGroup(group_id, std::move(callback));
}

void GroupManager::JoinGroup(const std::string& group_id, const std::string& apply_message,
                             ModuleCallback<bool> callback) {
  common_logic_->JoinGroup(group_id, apply_message, std::move(callback));
}

void GroupManager::QuitGroup(const std::string& group_id, ModuleCallback<> callback) {
  common_logic_->QuitGroup(group_id, std::move(callback));
}

void GroupManager::InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      const std::string& invite_message, MemberResultsCallback callback) {
  common_logic_->InviteGroupMembers(group_id, user_ids, invite_message, std::move(callback));
}

// ---- Communities and topics ----

void GroupManager::GetJoinedCommunityList(ModuleCallback<const std::vector<im::GroupInfo>&> callback) {
  topic_logic_->GetJoinedCommunityList(std::move(callback));
}

void GroupManager::CreateGroupTopic(const im::GroupInfo& topic, ModuleCallback<const std::string&> callback) {
  topic_logic_->CreateTopic(topic, std::move(callback));
}

void GroupManager::DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                    ModuleCallback<const std::vector<im::GroupTopicOperationResult>&> callback) {
  topic_logic_->DeleteTopic(group_id, topic_ids, std::move(callback));
}

void GroupManager::SetGroupTopicInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback) {
  // The path of SetGroupInfo; a change that went through also reaches the
  // topic cache, so that the changer's own reads do not answer the old
  // values until the server's notice arrives.
  info_logic_->SetGroupInfo(
      param, base::BindOnce(
                 [](base::WeakPtr<GroupManager> self, im::GroupInfoModifyParam param, ModuleCallback<> callback,
                    int32_t code, const std::string& message) {
                   // The weak pointer is an ordinary argument here, not the receiver of the call,
                   // so the step runs even when the manager is gone: the cache update is skipped,
                   // but the caller still gets the answer. The parameters are bound as a copy,
                   // since the caller's reference may not last until then. A failed change leaves
                   // the topic cache as it was.
                   if (code == 0 && self) self->topic_logic_->UpdateCachedTopicInfo(param);
                   std::move(callback).Run(code, message);
                 },
                 weak_factory_.GetWeakPtr(), param, std::move(callback)));
}

// ---- Operations routed by group type ----

void GroupManager::DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      const std::string& delete_message, MemberResultsCallback callback) {
  // The type may have to be fetched, so the arguments are bound by value and the second method
  // takes them by value; the caller's references may be gone by then. The other operations routed
  // by type work the same way. The weak receiver means that the second step, and the callback
  // bound into it, is dropped when the manager is gone.
  GetGroupType(group_id, base::BindOnce(&GroupManager::InternalDeleteGroupMembers, weak_factory_.GetWeakPtr(),
                                        group_id, user_ids, delete_message, std::move(callback)));
}

void GroupManager::InternalDeleteGroupMembers(std::string group_id, std::vector<std::string> user_ids,
                                              std::string reason, MemberResultsCallback callback, int32_t code,
                                              const std::string& message, const std::string& type) {
  // The code is passed on as it came, for example 7012 when the type could not be found. The
  // caller gets a fixed text, and the underlying message goes only to the log.
  if (code != 0) {
    ManagerLogCode("InternalDeleteGroupMembers", code, message);
    return std::move(callback).Run(code, "delete group members failed", {});
  }
  // Chat-room members are banned for good instead.
  if (type == kChatRoomType) {
    return av_chat_room_logic_->BanGroupMembers(group_id, user_ids, reason, kBanForever, std::move(callback));
  }
  common_logic_->DeleteGroupMembers(group_id, user_ids, reason, std::move(callback));
}

// A duration of 0 ends differently by group type, by way of DeleteGroupMembers: in a chat room it
// becomes a ban with kBanForever, in other groups a plain removal. A duration of 60 reaches
// InternalBanGroupMembers unchanged.
void GroupManager::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   const std::string& ban_message, uint32_t duration, MemberResultsCallback callback) {
  // A mute of no duration is a removal.
  if (duration == 0) return DeleteGroupMembers(group_id, user_ids, ban_message, std::move(callback));
  GetGroupType(group_id, base::BindOnce(&GroupManager::InternalBanGroupMembers, weak_factory_.GetWeakPtr(), group_id,
                                        user_ids, ban_message, duration, std::move(callback)));
}

void GroupManager::InternalBanGroupMembers(std::string group_id, std::vector<std::string> user_ids,
                                           std::string reason, uint32_t duration, MemberResultsCallback callback,
                                           int32_t code, const std::string& message, const std::string& type) {
  if (code != 0) {
    ManagerLogCode("InternalBanGroupMembers", code, message);
    return std::move(callback).Run(code, "delete group members failed", {});
  }
  // The duration is not 0 at this point, because BanGroupMembers binds this step only after
  // sending 0 elsewhere. Both branches can pass it on without treating 0 as a special case.
  if (type == kChatRoomType) {
    return av_chat_room_logic_->BanGroupMembers(group_id, user_ids, reason, duration, std::move(callback));
  }
  common_logic_->BanGroupMembers(group_id, user_ids, reason, duration, std::move(callback));
}

// The arguments are checked before the type lookup, so a bad call is answered at once with 6017
// and causes no fetch. Both bounds are inclusive: 100 users with mark type 1000 pass, while 101
// users or mark type 999 are refused. The checks run in order, and the first that fails decides
// the message.
void GroupManager::MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       uint32_t mark_type, bool enable_mark, ModuleCallback<> callback) {
  if (group_id.empty() || user_ids.empty()) {
    Logger::Log(kLogError, kManagerFile, "MarkGroupMemberList", 0, "invalid params");
    return std::move(callback).Run(kManagerInvalidParamsCode, "invalid params");
  }
  if (user_ids.size() > kMaxMarkedMembers) {
    Logger::Log(kLogError, kManagerFile, "MarkGroupMemberList", 0, "group member count exceeds maximum limit");
    return std::move(callback).Run(kManagerInvalidParamsCode, "group member count exceeds maximum limit");
  }
  if (mark_type < kMinMarkType) {
    Logger::Log(kLogError, kManagerFile, "MarkGroupMemberList", 0,
                FormatString("invalid mark type: %d", static_cast<int>(mark_type)));
    return std::move(callback).Run(kManagerInvalidParamsCode, "invalid mark type");
  }
  GetGroupType(group_id, base::BindOnce(&GroupManager::InternalMarkGroupMemberList, weak_factory_.GetWeakPtr(),
                                        group_id, user_ids, mark_type, enable_mark, std::move(callback)));
}

void GroupManager::InternalMarkGroupMemberList(std::string group_id, std::vector<std::string> user_ids,
                                               uint32_t mark_type, bool enable_mark, ModuleCallback<> callback,
                                               int32_t code, const std::string& message, const std::string& type) {
  if (code != 0) {
    ManagerLogCode("InternalMarkGroupMemberList", code, message);
    return std::move(callback).Run(code, "mark group member list failed");
  }
  if (type == kChatRoomType) {
    return av_chat_room_logic_->MarkGroupMemberList(group_id, user_ids, mark_type, enable_mark, std::move(callback));
  }
  // Reached with a type that was found and is not AVChatRoom. Unlike removing and muting, marking
  // has no second route through the common logic, so the answer is 8515 and nothing is sent on.
  std::move(callback).Run(kNotChatRoomCode, "marking group member list is only supported in AVChatRoom");
}

// One provider serves three logic objects. The manager only hands the pointer on and neither keeps
// nor owns it, so its lifetime is the caller's concern.
void GroupManager::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  av_chat_room_logic_->SetBriefUserInfoProvider(provider);
  application_logic_->SetBriefUserInfoProvider(provider);
  member_logic_->SetBriefUserInfoProvider(provider);
}

// ---- Online member count: by the group's type from its information ----

void GroupManager::GetGroupOnlineMemberCount(const std::string& group_id, ModuleCallback<uint32_t> callback) {
  // The member logic refuses an empty ID itself, without a lookup.
  if (group_id.empty()) return member_logic_->GetOnlineMemberCount(group_id, std::move(callback));
  // Asks for the group information and not for GetGroupType, so a failure of this one group
  // reaches the caller with its own result code. The brief path would turn the same failure into
  // 7012.
  info_logic_->GetGroupsInfo({group_id}, base::BindOnce(&GroupManager::InternalGetGroupOnlineMemberCount,
                                                        weak_factory_.GetWeakPtr(), std::move(callback)));
}

void GroupManager::InternalGetGroupOnlineMemberCount(ModuleCallback<uint32_t> callback, int32_t code,
                                                     const std::string& message,
                                                     const std::vector<im::GroupInfoGetResult>& results) {
  // An answer of code 0 without results is also a failure. It is reported as 7012, because passing
  // on the 0 would make a count of 0 look like a real one. The check also keeps front() below
  // valid.
  if (code != 0 || results.empty()) {
    ManagerLogCode("InternalGetGroupOnlineMemberCount", code, message);
    return std::move(callback).Run(code != 0 ? code : kInternalErrorCode, "get group type failed", 0);
  }
  const im::GroupInfoGetResult& first = results.front();
  if (first.result_code != 0) {
    ManagerLogCode("InternalGetGroupOnlineMemberCount", first.result_code, first.result_message);
    return std::move(callback).Run(first.result_code, first.result_message, 0);
  }
  // The group ID is not bound into this step, so both routes take it from the result.
  if (first.group_info.group_type == kChatRoomType) {
    return av_chat_room_logic_->GetOnlineMemberCount(first.group_id, std::move(callback));
  }
  member_logic_->GetOnlineMemberCount(first.group_id, std::move(callback));
}

// ---- Members: chat rooms through the chat-room logic, others through the
// member logic ----

void GroupManager::GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                           GroupMemberInfoCallback callback) {
  // Asks the member logic directly, without a type lookup, so chat rooms take the same route here.
  // The list becomes a map by user ID, in which the first of two records for one user stays. The
  // map goes to the caller with a failure code too, holding whatever members came with it.
  member_logic_->GetGroupMembersInfo(
      group_id, user_ids, false,
      base::BindOnce(
          [](GroupMemberInfoCallback callback, int32_t code, const std::string& message,
             const std::vector<im::GroupMemberInfo>& members) {
            GroupMemberInfoMap found;
            for (const im::GroupMemberInfo& member : members) found.emplace(member.user_id, member);
            // A provider caller may leave the callback empty.
            if (callback) std::move(callback).Run(code, message, found);
          },
          std::move(callback)));
}

void GroupManager::GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                                      ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback) {
  // The member logic refuses an empty ID itself, without a type lookup.
  if (group_id.empty()) return member_logic_->GetGroupMemberList(group_id, filter, next_sequence, std::move(callback));
  GetGroupType(group_id, base::BindOnce(&GroupManager::InternalGetGroupMemberList, weak_factory_.GetWeakPtr(),
                                        group_id, filter, next_sequence, std::move(callback)));
}

// Second step of GetGroupMemberList, run once the type is known. The page position and the filter
// were bound with the request, so each page asked for resolves the type again, usually from the
// brief cache.
void GroupManager::InternalGetGroupMemberList(std::string group_id, uint32_t filter, uint64_t next_sequence,
                                              MemberListCallback callback, int32_t code, const std::string& message,
                                              const std::string& type) {
  if (code != 0) {
    ManagerLogCode("InternalGetGroupMemberList", code, message);
    return std::move(callback).Run(code, "get group type failed", 0, {});
  }
  if (type == kChatRoomType) {
    // The chat-room logic takes the page position before the filter, the member logic the filter
    // before the page position. Both are integers, so a mix-up would compile without an error.
    return av_chat_room_logic_->GetGroupMemberList(group_id, next_sequence, filter, std::move(callback));
  }
  member_logic_->GetGroupMemberList(group_id, filter, next_sequence, std::move(callback));
}

void GroupManager::GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       MembersCallback callback) {
  // Without a group or users there is nothing to route by type, so the member logic answers such a
  // call itself and no lookup is made.
  if (group_id.empty() || user_ids.empty()) {
    return member_logic_->GetGroupMembersInfo(group_id, user_ids, false, std::move(callback));
  }
  GetGroupType(group_id, base::BindOnce(&GroupManager::InternalGetGroupMembersInfo, weak_factory_.GetWeakPtr(),
                                        group_id, user_ids, std::move(callback)));
}

void GroupManager::InternalGetGroupMembersInfo(std::string group_id, std::vector<std::string> user_ids,
                                               MembersCallback callback, int32_t code, const std::string& message,
                                               const std::string& type) {
  if (code != 0) {
    ManagerLogCode("InternalGetGroupMembersInfo", code, message);
    return std::move(callback).Run(code, "get group type failed", {});
  }
  if (type == kChatRoomType) return av_chat_room_logic_->GetRecentMembersInfo(group_id, user_ids, std::move(callback));
  member_logic_->GetGroupMembersInfo(group_id, user_ids, false, std::move(callback));
}

void GroupManager::SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, ModuleCallback<> callback) {
  member_logic_->SetGroupMemberInfo(param, std::move(callback));
}

void GroupManager::SearchGroupMembers(
    const im::GroupMemberSearchParam& param,
    ModuleCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback) {
  member_logic_->SearchGroupMembers(param, std::move(callback));
}

// ---- Read positions ----

void GroupManager::GetGroupsInfoForReadSequence(const std::vector<std::string>& group_ids,
                                                GroupsInfoCallback callback) {
  // Fetches the full information and does not use the brief cache, whose records hold only the
  // number of ignored sequences. Moving a read position needs the sequences themselves, which are
  // part of the full member information.
  info_logic_->GetGroupsInfo(group_ids, std::move(callback));
}

void GroupManager::GetTopicInfoForReadSequence(const std::string& community_id, const std::string& topic_id,
                                               GroupsInfoCallback callback) {
  // The single topic is wrapped in a list, so its answer has the same form as that for groups and
  // one callback type serves both.
  topic_logic_->GetTopicInfoList(community_id, {topic_id}, std::move(callback));
}

// ---- Delegates ----

void GroupManager::GetGroupOwnerMemberInfo(const std::string& group_id,
                                           ModuleCallback<const im::GroupMemberInfo&> callback) {
  // First of three steps: the group information gives the owner's user ID, the member lookup gives
  // the owner's record, and its first entry becomes the answer. A failure ends the chain at the
  // step where it happens, with an empty member record.
  info_logic_->GetGroupsInfo({group_id}, base::BindOnce(&GroupManager::InternalGetGroupOwnerUserID,
                                                        weak_factory_.GetWeakPtr(), std::move(callback)));
}

void GroupManager::InternalGetGroupOwnerUserID(ModuleCallback<const im::GroupMemberInfo&> callback, int32_t code,
                                               const std::string& message,
                                               const std::vector<im::GroupInfoGetResult>& results) {
  if (code != 0) {
    ManagerLogCode("InternalGetGroupOwnerUserID", code, message);
    return std::move(callback).Run(code, message, {});
  }
  // Success without a result is turned into 7012 here, because the code below reads the first
  // entry and front() on an empty vector is undefined.
  if (results.empty()) {
    ManagerLogCode("InternalGetGroupOwnerUserID", kInternalErrorCode, "get avchatroom owner userid failed");
    return std::move(callback).Run(kInternalErrorCode, "get avchatroom owner userid failed", {});
  }
  const im::GroupInfoGetResult& first = results.front();
  // The request as a whole can succeed while this group failed, so its own code is checked before
  // the owner's ID is read.
  if (first.result_code != 0) {
    ManagerLogCode("InternalGetGroupOwnerUserID", first.result_code, first.result_message);
    return std::move(callback).Run(first.result_code, first.result_message, {});
  }
  // The owner's full member record (role, name card, nick name, face URL)
  // comes from the server's member information.
  member_logic_->GetGroupMembersInfo(
      first.group_id, {first.group_info.owner_user_id}, /*from_server=*/true,
      base::BindOnce(&GroupManager::InternalGetGroupOwnerMemberInfo, weak_factory_.GetWeakPtr(), std::move(callback)));
}

void GroupManager::InternalGetGroupOwnerMemberInfo(ModuleCallback<const im::GroupMemberInfo&> callback, int32_t code,
                                                   const std::string& message,
                                                   const std::vector<im::GroupMemberInfo>& members) {
  if (code != 0) {
    ManagerLogCode("InternalGetGroupOwnerMemberInfo", code, message);
    return std::move(callback).Run(code, message, {});
  }
  // Success with an empty list means that no record came for the owner. It is reported as 7012,
  // and the early return keeps front() below valid.
  if (members.empty()) {
    ManagerLogCode("InternalGetGroupOwnerMemberInfo", kInternalErrorCode, "get avchatroom owner member info failed");
    return std::move(callback).Run(kInternalErrorCode, "get avchatroom owner member info failed", {});
  }
  // One user ID was asked for, so the first member is taken as the owner.
  std::move(callback).Run(0, message, members.front());
}


// A created group is taken in like a joined one. No start sequence comes with it, so long polling,
// if a key was given, starts at 1.
void GroupManager::OnGroupCreated(const std::string& group_id, const std::string& long_polling_key,
                                  const std::string& member_key) {
  JoinedBookkeeping(group_id, long_polling_key, member_key, 1);
}

// A deleted group and one that was quit leave the same local data behind, so both share one
// clean-up.
void GroupManager::OnGroupDeleted(const std::string& group_id) { LeftBookkeeping(group_id); }

// The form with the server's keys. The overload further down, for notifications, has only the
// group ID and passes empty keys to the same bookkeeping.
void GroupManager::OnGroupJoined(const std::string& group_id, const std::string& long_polling_key,
                                 const std::string& member_key, uint32_t start_sequence) {
  JoinedBookkeeping(group_id, long_polling_key, member_key, start_sequence);
}

void GroupManager::OnGroupQuit(const std::string& group_id) { LeftBookkeeping(group_id); }

// Communities do not go through JoinedBookkeeping. The topic logic keeps them, and IsJoinedGroup
// accepts a community ID without looking at the joined set.
void GroupManager::OnCommunityJoined(const std::string& group_id) { topic_logic_->AddJoinedCommunity(group_id); }

// Refresh passes over groups that are not cached, so a long joined list updates the known records
// without adding entries or pushing others out. A known read position that is ahead of the list's
// stays.
void GroupManager::OnJoinedGroupListUpdated(const std::vector<im::GroupInfo>& groups) {
  for (const im::GroupInfo& group : groups) cache_.Refresh(group);
}

// Common path for groups that were created, joined or reported as joined. The joined state is
// recorded before the first event is posted, so a listener already finds the group in
// joined_this_login_.
void GroupManager::JoinedBookkeeping(const std::string& group_id, const std::string& long_polling_key,
                                     const std::string& member_key, uint32_t start_sequence) {
  info_logic_->OnGroupJoined(group_id);
  joined_this_login_.insert(group_id);
  NotifyCenter* events = NotifyCenter::GetInstance();
  // Both keys are optional and checked separately. Long polling starts only with its key, and a
  // chat room is recorded only with a member key; a join learnt from a notification passes both
  // empty and does neither.
  if (!long_polling_key.empty()) events->Post(kLongPollingStartEvent, group_id, long_polling_key, start_sequence);
  if (!member_key.empty()) av_chat_room_logic_->AddAVChatRoomInfo(group_id, long_polling_key, member_key);
  // Posted last, when the joined set and any chat-room record are in place, so a listener that
  // asks IsJoinedGroup gets true.
  events->Post(kGroupJoinedEvent, group_id);
}

// Undoes JoinedBookkeeping and also drops what the other parts hold for the group. The parts are
// told without a check whether they know the group, so these calls must accept an unknown ID: most
// groups have no chat-room record, for example. A new part that keeps data by group needs its line
// here, or its data would outlast the membership.
void GroupManager::LeftBookkeeping(const std::string& group_id) {
  cache_.Erase(group_id);
  joined_this_login_.erase(group_id);
  info_logic_->OnGroupQuit(group_id);
  topic_logic_->OnCommunityQuit(group_id);
  counter_logic_->RemoveGroup(group_id);
  attribute_logic_->DeleteLocalGroupAttributes(group_id);
  member_storage_->DeleteGroupMember(group_id);
  av_chat_room_logic_->DeleteAVChatRoomInfo(group_id);
  // Posted after the group has left the cache, the joined set and the member table, so that a
  // listener does not find the old entries there.
  NotifyCenter::GetInstance()->Post(kGroupLeftEvent, group_id);
  SystemConfig::GetInstance()->RemoveQormSaveRegionForGroup(group_id);
  DataReport::GetInstance()->RemoveGroupSequences(group_id);
}

// ---- Notifications ----

void GroupManager::OnGroupJoined(const std::string& group_id) {
  // Every message of a "Private" group reports its group as joined: only a
  // group not known as joined is taken in, so that the repeat checker does
  // not forget the group at each message.
  if (joined_this_login_.count(group_id) != 0 || info_logic_->joined_group_ids().count(group_id) != 0) return;
  // The notification brings no keys, so neither long polling nor a chat-room record follows. The
  // start sequence of 1 has no effect here, because it is used only together with a long polling
  // key.
  JoinedBookkeeping(group_id, "", "", 1);
}

void GroupManager::OnGroupMembersJoined(const std::string& group_id, const std::string& group_type,
                                        const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) {
  // For a chat room the notice only feeds the recent members of the chat-room logic. No member
  // rows are stored, and the notice's member count is not used.
  if (group_type == kChatRoomType) return av_chat_room_logic_->AddRecentMember(group_id, members);
  std::vector<im::GroupMemberInfo> rows = members;
  // The storage call takes only the rows, so the group ID has to be in each of them. The notice's
  // list is constant, hence the copy.
  for (im::GroupMemberInfo& row : rows) row.group_id = group_id;
  member_storage_->InsertGroupMemberList(rows);
  base::Value values(base::Value::Type::DICTIONARY);
  // The notice carries the new total, which is written as it is and not added to the old one. With
  // 10 stored and two members joining, a notice with 12 writes 12, and the same notice again still
  // writes 12.
  values.SetUint64Key("member_count", member_count);
  info_storage_->UpdateGroupInfoFields(group_id, std::move(values));
}

// Mirror of OnGroupMembersJoined: chat rooms change only their recent members, other groups lose
// the member rows and get the notice's total as their new count. The total is not worked out from
// the number of members who left, so a repeated notice does not lower it twice.
void GroupManager::OnGroupMembersLeft(const std::string& group_id, const std::string& group_type,
                                      const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) {
  if (group_type == kChatRoomType) return av_chat_room_logic_->DeleteRecentMember(group_id, members);
  std::vector<std::string> user_ids;
  for (const im::GroupMemberInfo& member : members) user_ids.push_back(member.user_id);
  member_storage_->DeleteGroupMemberList(group_id, user_ids);
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetUint64Key("member_count", member_count);
  info_storage_->UpdateGroupInfoFields(group_id, std::move(values));
}

void GroupManager::OnGroupInfoChangeNotify(const std::string& group_id, const std::string&,
                                           const std::vector<im::GroupInfoChangeItem>& changes) {
  // The unnamed argument is not needed; the applier works from the group ID and the list of
  // changes.
  change_applier_->OnGroupInfoChangeNotify(group_id, changes);
}

void GroupManager::OnGroupMemberInfoChangeNotify(const std::string&, const std::string&,
                                                 const im::GroupMemberInfoModifyParam& param) {
  // Only param goes on, so the applier has to take both the group and the member from it. The two
  // strings before it are dropped.
  change_applier_->OnGroupMemberInfoChangeNotify(param);
}

void GroupManager::OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param) {
  change_applier_->OnUpdateGroupSelfInfo(param);
}

void GroupManager::OnGroupCounterChangeNotify(const std::string& group_id,
                                              const std::vector<im::GroupCounterChangeInfo>& changes) {
  ProcessGroupCounterNotify(group_id, changes);
}

void GroupManager::OnGroupOnlineMemberCountNotify(const std::string& group_id, uint32_t online_member_count,
                                                  uint32_t) {
  // Goes to the chat-room logic without a type lookup, so the notice is handled in the same turn.
  // The last argument is not used.
  av_chat_room_logic_->SetOnlineMemberCount(group_id, online_member_count);
}

void GroupManager::OnTopicCreated(const std::string& community_id, const std::string& topic_id) {
  topic_logic_->OnTopicCreated(community_id, topic_id);
}

void GroupManager::OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids) {
  topic_logic_->OnTopicsDeleted(community_id, topic_ids);
}

bool GroupManager::IsJoinedGroup(const std::string& group_id) {
  // Communities and their topics are the topic logic's, which keeps their
  // changes to itself; before the joined list is known nothing is refused.
  if (IsCommunityGroupID(group_id) || !info_logic_->joined_list_synced()) return true;
  // One of three sources is enough: a join noted in this login, a known chat room or the joined
  // list. Only a group missing from all three counts as not joined. The find in the set comes
  // first and spares the other two for groups just joined.
  if (joined_this_login_.count(group_id) != 0 || av_chat_room_logic_->FindRoom(group_id) != nullptr) return true;
  return info_logic_->joined_group_ids().count(group_id) != 0;
}

// ---- Topics and attributes for the change applier ----

void GroupManager::GetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                    TopicsCallback callback) {
  topic_logic_->GetTopicInfoList(community_id, topic_ids, std::move(callback));
}

void GroupManager::UpdateCachedTopicInfo(const im::GroupInfoModifyParam& param) {
  // SetGroupTopicInfo makes the same call after the user's own change, and the server's notice can
  // bring that change again through the applier. The update must therefore give the same result
  // when it is applied twice.
  topic_logic_->UpdateCachedTopicInfo(param);
}

void GroupManager::UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam& param) {
  topic_logic_->UpdateCachedTopicSelfInfo(param);
}

void GroupManager::ReportTopicsChanged(const std::vector<im::GroupInfoGetResult>& results) {
  // Runs the topic results through the step that serves topic requests, here with code 0 and an
  // empty callback, because no caller is waiting for these results.
  SupplyConversationToTopicInfo(TopicInfosCallback(), 0, "", results);
}

void GroupManager::OnGroupAttributeChangeNotify(const std::string& group_id, uint32_t change_type, uint64_t sequence,
                                                bool force_fetch,
                                                const std::map<std::string, im::GroupAttributeItem>& attributes) {
  ProcessGroupAttributeChangeNotify(group_id, static_cast<int32_t>(change_type), sequence, force_fetch, attributes);
}
