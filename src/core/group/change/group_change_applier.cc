/*
 * Applies notices of changed group and member information to storage and to the brief cache, then
 * announces them. Group changes wait in a queue, since some need the old record read first; the
 * read's callback finishes the front entry and starts the next. Member changes are written at
 * once, and those of the current user continue into the group's own row. Ordinary groups are
 * announced through notify center events and the group observer, topics through the delegate,
 * which may be null.
 */
#include "core/group/change/group_change_applier.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/change/group_change_delegate.h"
#include "core/group/chatroom/av_chat_room_logic.h"
#include "core/group/info/group_info_storage.h"
#include "core/group/manager/brief_group_info_cache.h"
#include "core/group/member/group_member_storage.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kChangeApplierFile[] = "group_change_applier";
constexpr uint32_t kRoleMember = 200;
constexpr uint32_t kRoleOwner = 400;

using Flag = im::GroupInfoModifyParam;
using MemberFlag = im::GroupMemberInfoModifyParam;
using ChangeMap = std::map<std::string, im::GroupInfoModifyParam>;

// The server form of a receive option: 1..3 give 0..2, others all ones.
uint32_t ServerReceiveOption(int32_t option) {
  return option >= 1 && option <= 3 ? static_cast<uint32_t>(option - 1) : 0xffffffffu;
}

im::UserInfo CurrentSelf() {
  im::UserInfo self;
  self.user_id = GetSelfUserID();
  self.tiny_id = GetSelfTinyID();
  return self;
}

}  // namespace

// Without a |self| source the engine's current user is used. Either source is run at each use and
// not stored, so the identity follows a change of user.
GroupChangeApplier::GroupChangeApplier(std::shared_ptr<GroupInfoStorage> info_storage,
                                       std::shared_ptr<GroupMemberStorage> member_storage, BriefGroupInfoCache* cache,
                                       AVChatRoomLogic* chat_rooms, SelfSource self)
    : info_storage_(std::move(info_storage)),
      member_storage_(std::move(member_storage)),
      cache_(cache),
      chat_rooms_(chat_rooms),
      self_(self ? std::move(self) : base::BindRepeating(&CurrentSelf)) {}

GroupChangeApplier::~GroupChangeApplier() = default;

// Both steps are needed: clearing drops the waiting changes, and invalidating the weak pointers
// stops a read still under way from finishing an entry that the next user has queued.
void GroupChangeApplier::OnLogout() {
  info_changes_.clear();
  weak_factory_.InvalidateWeakPtrs();
}

// ---- Group information ----

void GroupChangeApplier::OnGroupInfoChangeNotify(const std::string& group_id,
                                                 const std::vector<im::GroupInfoChangeItem>& items) {
  info_changes_.push_back({group_id, items});
  // An entry stays at the front while its record is read, so a size of 1 means nothing was
  // waiting. A second notice arriving meanwhile makes the size 2 and is left for FinishInfoChange
  // to start.
  if (info_changes_.size() == 1) ProcessNextInfoChange();
}

// Chooses what to read for the front entry, which stays queued until FinishInfoChange takes it.
// Every path leads there, also those that need no read.
void GroupChangeApplier::ProcessNextInfoChange() {
  if (info_changes_.empty()) return;
  const PendingChange& change = info_changes_.front();
  const std::string& group_id = change.group_id;
  // The error code is ignored on purpose: a failed read must still finish its change, or the
  // entries behind it would wait forever.
  auto finish_with_results = [](base::WeakPtr<GroupChangeApplier> self, int32_t, const std::string&,
                                const std::vector<im::GroupInfoGetResult>& results) {
    if (!self) return;
    std::vector<im::GroupInfo> infos;
    for (const im::GroupInfoGetResult& result : results) infos.push_back(result.group_info);
    self->FinishInfoChange(infos);
  };
  // A topic is always read, whatever changed, because its report hands out the whole record and
  // not just the changed fields.
  if (IsTopicID(group_id)) {
    if (delegate_ == nullptr) return FinishInfoChange({});
    return delegate_->GetTopicInfoList(GetCommunityIDFromTopicID(group_id), {group_id},
                                       base::BindOnce(finish_with_results, weak_factory_.GetWeakPtr()));
  }
  // Only two kinds of change depend on the stored row: a new owner needs the user's old role, and
  // custom info is merged with the stored keys. Other changes are applied without a read.
  bool needs_row = false;
  for (const im::GroupInfoChangeItem& item : change.items) {
    needs_row = needs_row || item.change_type == kChangeOwner || item.change_type == kChangeCustomInfo;
  }
  if (!needs_row) return FinishInfoChange({});
  info_storage_->GetGroupsInfo(
      {group_id}, base::BindOnce(
                      [](base::WeakPtr<GroupChangeApplier> self, int32_t, const std::string&,
                         const std::vector<im::GroupInfo>& rows) {
                        if (self) self->FinishInfoChange(rows);
                      },
                      weak_factory_.GetWeakPtr()));
}

// Takes the front entry out of the queue, applies it with the records read (none if no read was
// made) and moves on. The next read is requested only after this change's update has been handed
// to the storage.
void GroupChangeApplier::FinishInfoChange(const std::vector<im::GroupInfo>& infos) {
  if (info_changes_.empty()) return;
  PendingChange change = std::move(info_changes_.front());
  info_changes_.pop_front();
  ApplyGroupInfoChange(change.group_id, infos, change.items);
  ProcessNextInfoChange();
}

// Turns the items into one flagged update and sends it to storage, the brief cache and the
// listeners, in that order, so that listeners hear of a change after its update was issued.
void GroupChangeApplier::ApplyGroupInfoChange(const std::string& group_id, const std::vector<im::GroupInfo>& infos,
                                              const std::vector<im::GroupInfoChangeItem>& items) {
  im::GroupInfoModifyParam param;
  param.group_info.group_id = group_id;
  im::GroupInfo copy = infos.empty() ? im::GroupInfo() : infos.front();
  // Without a record read (or with a failed one, which names no group) the
  // working copy is still this group's: a topic change is then reported
  // under the topic's ID with the changed fields.
  if (copy.group_id.empty()) copy.group_id = group_id;
  // Two records are filled side by side: |changed| holds the notified fields and goes to storage
  // with the flags, while |copy| is the full record with the changes laid over it, used for the
  // topic report.
  im::GroupInfo& changed = param.group_info;
  for (const im::GroupInfoChangeItem& item : items) {
    switch (item.change_type) {
      case kChangeName:
        changed.group_name = copy.group_name = item.value;
        param.modify_flag |= Flag::kModifyGroupName;
        break;
      case kChangeIntroduction:
        changed.introduction = copy.introduction = item.value;
        param.modify_flag |= Flag::kModifyIntroduction;
        break;
      case kChangeNotification:
        changed.notification = copy.notification = item.value;
        param.modify_flag |= Flag::kModifyNotification;
        break;
      case kChangeFaceUrl:
        changed.face_url = copy.face_url = item.value;
        param.modify_flag |= Flag::kModifyFaceUrl;
        break;
      case kChangeTopicCustomString:
        changed.topic_custom_string = copy.topic_custom_string = item.value;
        param.modify_flag |= Flag::kModifyTopicCustomString;
        break;
      case kChangeAllShutup:
        // Only the value 1 turns this on; any other value turns it off.
        changed.is_all_shutup = copy.is_all_shutup = item.int_value == 1;
        param.modify_flag |= Flag::kModifyAllShutup;
        break;
      case kChangeApplyApproveOption:
        changed.apply_approve_option = copy.apply_approve_option = static_cast<int32_t>(item.int_value);
        param.modify_flag |= Flag::kModifyApplyApproveOption;
        break;
      case kChangeInviteApproveOption:
        changed.invite_approve_option = copy.invite_approve_option = static_cast<int32_t>(item.int_value);
        param.modify_flag |= Flag::kModifyInviteApproveOption;
        break;
      case kChangeCustomInfo:
        changed.custom_info[item.key] = item.value;
        param.modify_flag |= Flag::kModifyCustomInfo;
        if (!infos.empty()) {
          // A notified value wins over the stored one.
          for (const auto& [key, value] : infos.front().custom_info) changed.custom_info.emplace(key, value);
          copy.custom_info = changed.custom_info;
        }
        break;
      case kChangeOwner: {
        changed.owner_tiny_id = item.owner_tiny_id;
        changed.owner_user_id = item.owner_user_id;
        param.modify_flag |= Flag::kModifyOwner;
        if (infos.empty()) break;
        const uint32_t old_role = copy.self_member_info.role;
        const im::UserInfo self = self_.Run();
        const bool self_is_owner = item.owner_tiny_id == self.tiny_id;
        uint32_t role = old_role;
        // Only the two ends of a handover change the role: an owner (400) who is not the new owner
        // becomes a member (200), and a user who is the new owner gets 400. Anyone else keeps the
        // old role, as does an owner named again.
        if (!(old_role == kRoleOwner && self_is_owner)) {
          if (old_role == kRoleOwner) role = kRoleMember;
          if (self_is_owner) role = kRoleOwner;
        }
        // The row's own role is written with the owner, so it always carries
        // the role, also when it stays (else the owner would lose it).
        changed.self_member_info.role = copy.self_member_info.role = role;
        if (role != old_role) {
          base::Value values(base::Value::Type::DICTIONARY);
          values.SetUint64Key("role", role);
          member_storage_->UpdateGroupMember(group_id, self.user_id, std::move(values));
        }
        break;
      }
      // Attributes are not part of the group row, so they go to the delegate and set no modify
      // flag.
      case kChangeAttributes:
        if (delegate_ != nullptr) {
          delegate_->OnGroupAttributeChangeNotify(group_id, static_cast<uint32_t>(item.attribute_change_type),
                                                  item.attribute_sequence, item.force_fetch_all_attributes,
                                                  item.attributes);
        }
        break;
      default:
        break;
    }
  }
  // A notice with nothing but attribute changes or unknown types ends here, without a storage
  // write, an event or an observer call.
  if (param.modify_flag == 0) return;
  info_storage_->UpdateGroupInfo(param);
  // The brief entry is only updated if it exists; of the fields handled here it takes the name and
  // the face URL.
  if (BriefGroupInfo* cached = cache_->Find(group_id)) {
    if (param.modify_flag & Flag::kModifyGroupName) cached->group_name = changed.group_name;
    if (param.modify_flag & Flag::kModifyFaceUrl) cached->face_url = changed.face_url;
  }
  // Topics leave here: neither the event nor the group observer below is told, just the delegate,
  // whose cached topic is updated before the change is reported.
  if (IsTopicID(group_id)) {
    if (delegate_ == nullptr) return;
    delegate_->UpdateCachedTopicInfo(param);
    im::GroupInfoGetResult result;
    result.group_id = copy.group_id;
    result.group_info = copy;
    delegate_->ReportTopicsChanged({result});
    return;
  }
  if (param.modify_flag & (Flag::kModifyGroupName | Flag::kModifyFaceUrl)) {
    NotifyCenter::GetInstance()->Post(kGroupInfoChangedEvent, ChangeMap{{group_id, param}});
  }
  // The observer gets the items as notified, including attribute items and types the switch
  // skipped, provided that another item set a flag.
  if (std::shared_ptr<im::IMGroupObserver> observer = observer_.lock()) observer->OnGroupInfoChanged(group_id, items);
}

// ---- Member information ----

void GroupChangeApplier::OnGroupMemberInfoChangeNotify(const im::GroupMemberInfoModifyParam& param) {
  member_storage_->UpdateGroupMember(param);
  chat_rooms_->UpdateRecentMemberShutupTime(param);
  if (param.member_info.user_id == self_.Run().user_id) OnUpdateGroupSelfInfo(param);
}

// Copies the current user's member settings into the group's row, the brief cache and the events.
// The flags decide which fields count; a field without its flag is not read as a change.
void GroupChangeApplier::OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param) {
  Logger::Log(kLogInfo, kChangeApplierFile, "OnUpdateGroupSelfInfo", 0, FormatString("%s", param.ToString().c_str()));
  const std::string& group_id = param.member_info.group_id;
  const bool topic = IsTopicID(group_id);
  BriefGroupInfo* cached = cache_->Find(group_id);
  NotifyCenter* events = NotifyCenter::GetInstance();
  // Collects the changed columns, so that the row is written once at the end however many flags
  // are set.
  base::Value values(base::Value::Type::DICTIONARY);
  if (param.modify_flag & MemberFlag::kModifyNameCard) {
    values.SetStringKey("self_name_card", param.member_info.name_card);
    if (cached != nullptr) cached->name_card = param.member_info.name_card;
    if (!topic) {
      im::GroupInfoModifyParam change;
      change.group_info.group_id = group_id;
      change.group_info.self_member_info.name_card = param.member_info.name_card;
      change.modify_flag = Flag::kModifySelfNameCard;
      events->Post(kGroupInfoChangedEvent, ChangeMap{{group_id, change}});
    }
  }
  if (param.modify_flag & MemberFlag::kModifyShutupTime) {
    values.SetUint64Key("self_mute_time", param.member_info.shutup_time);
  }
  if (param.modify_flag & MemberFlag::kModifyRole) values.SetUint64Key("self_role", param.member_info.role);
  const uint32_t option = static_cast<uint32_t>(param.member_info.message_receive_option);
  if (param.modify_flag & MemberFlag::kModifyReceiveOption) {
    values.SetUint64Key("self_message_recv_option", option);
    if (cached != nullptr) cached->message_receive_option = option;
    if (!topic) events->Post(kReceiveOptionEvent, group_id, option);
  }
  // Stays empty when none of the four flags handled above is set; no write is made then.
  if (!values.DictEmpty()) info_storage_->UpdateGroupInfoFields(group_id, std::move(values));
  // Gates the reports to the delegate and the observer only: the storage, cache and event updates
  // above have already been made.
  if (!param.modify_reserved) return;
  if (topic) {
    if (delegate_ == nullptr) return;
    delegate_->UpdateCachedTopicSelfInfo(param);
    // The member notice carries no topic record, so the full one is fetched and |param| is bound
    // along for the handler to lay over it.
    delegate_->GetTopicInfoList(GetCommunityIDFromTopicID(group_id), {group_id},
                                base::BindOnce(&GroupChangeApplier::HandleTopicSelfInfoChanged,
                                               weak_factory_.GetWeakPtr(), param));
    return;
  }
  // For an ordinary group the receive option is the only self setting passed to the observer here;
  // a new name card was announced by event above.
  if ((param.modify_flag & MemberFlag::kModifyReceiveOption) == 0) return;
  std::shared_ptr<im::IMGroupObserver> observer = observer_.lock();
  if (observer == nullptr) return;
  im::GroupInfoChangeItem item;
  item.change_type = kChangeReceiveOption;
  // The observer's item carries the server form: a local option of 2 is reported as 1.
  item.int_value = ServerReceiveOption(param.member_info.message_receive_option);
  observer->OnGroupInfoChanged(group_id, {item});
}

void GroupChangeApplier::HandleTopicSelfInfoChanged(const im::GroupMemberInfoModifyParam& param, int32_t code,
                                                    const std::string& message,
                                                    const std::vector<im::GroupInfoGetResult>& results) {
  if (code != 0 || results.empty()) {
    Logger::Log(kLogError, kChangeApplierFile, "HandleTopicSelfInfoChanged", 0,
                FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    return;
  }
  // The notified values are laid over the fetched record, so the report shows the new mute time
  // and receive option even if the fetched record still has older ones. Unflagged fields stay as
  // fetched.
  im::GroupInfoGetResult result = results.front();
  if (param.modify_flag & MemberFlag::kModifyShutupTime) {
    result.group_info.self_member_info.shutup_time = param.member_info.shutup_time;
  }
  if (param.modify_flag & MemberFlag::kModifyReceiveOption) {
    result.group_info.self_member_info.message_receive_option = param.member_info.message_receive_option;
  }
  // Checked again because the delegate may have been detached between the request and its answer.
  if (delegate_ != nullptr) delegate_->ReportTopicsChanged({result});
}
