/*
 * Sorts an incoming group message by sub type into the tips path or the system path, then handles
 * each element of the matching kind on its own. Within a case the group module is told through the
 * delegate before the app's observer is called. Either may be absent: a null delegate or an
 * expired observer just loses its half of the work. The login user is read once per handled
 * message through self_ and decides who is left out of a member list or filled in as the member
 * concerned. Events arrive only between OnLogin and OnLogout, and repeating either call changes
 * nothing.
 */
#include "core/group/notify/group_notify_handler.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/notify/group_notify_delegate.h"
#include "core/message/road/message_source.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kNotifyHandlerFile[] = "group_notify_handler";
constexpr int32_t kGroupMessage = 2;
constexpr uint32_t kTipsSubType = 20;
constexpr uint32_t kTopicTipsSubType = 56;
constexpr uint32_t kSystemSubType = 23;
// Role values written to a member's row: 300 when administrator rights are granted, 200 when they
// are revoked.
constexpr uint32_t kRoleMember = 200;
constexpr uint32_t kRoleAdministrator = 300;
constexpr char kPrivateType[] = "Private";

// Values of group_tips_type, numbered apart from the system notices: 3 is a kick here but a
// refused application there. A value not listed falls to the default case of HandleTips, which
// still passes on an online count if the tips carry one.
enum TipsType : int32_t {
  kTipsJoin = 1,
  kTipsQuit = 2,
  kTipsKicked = 3,
  kTipsGrantAdmin = 4,
  kTipsRevokeAdmin = 5,
  kTipsInfoChanged = 6,
  kTipsMemberInfoChanged = 7,
  kTipsInfoChangedToo = 8,
  kTipsBanned = 10,
  kTipsCounterChanged = 12,
};

// Values of group_system_type. A value not listed goes through the membership check like the
// others and then does nothing in HandleSystem.
enum SystemType : int32_t {
  kJoinRequest = 1,
  kJoinAccepted = 2,
  kJoinRefused = 3,
  kKicked = 4,
  kDismissed = 5,
  kCreated = 6,
  kInvited = 7,
  kQuit = 8,
  kRecycled = 11,
  kInviteRequestForInvitee = 12,
  kShutup = 16,
  kTopicCreated = 17,
  kTopicDeleted = 18,
  kReceiveOptionChanged = 20,
  kBanned = 21,
  kInviteRequestForAdmin = 23,
  kCustomInfo = 255,
};

// The notices that bring the login user into a group are the only ones
// taken for a group the user is not (yet) in.
bool MayArriveBeforeJoining(int32_t type) {
  // A refusal is in the list although it brings no one in: the applicant is still outside the
  // group, so the membership check would otherwise drop the answer to their own application.
  return type == kJoinAccepted || type == kJoinRefused || type == kCreated || type == kInvited ||
         type == kInviteRequestForInvitee;
}

// The match is exact, letter case included; any other type, an empty one too, counts as not
// private.
bool IsPrivateGroup(const std::string& group_type) { return group_type == kPrivateType; }

// Removes the first member with the login user's tiny ID.
void RemoveSelf(std::vector<im::GroupMemberInfo>* members, uint64_t self_tiny_id) {
  auto self = std::find_if(members->begin(), members->end(),
                           [&](const im::GroupMemberInfo& member) { return member.tiny_id == self_tiny_id; });
  // The end iterator must not be erased, so a list without the login user is left as it is.
  if (self != members->end()) members->erase(self);
}

// Turns a mute length in seconds into the server time at which it ends: 600 at time 1700000000
// gives 1700000600, and 0 gives the current time. The cap comes before the cast because the cast
// alone would wrap: a sum of 5994967295 is stored as 4294967295, not as 1699999999.
uint32_t ShutupEnd(uint32_t duration) {
  const uint64_t end = GetServerTimeSeconds() + duration;
  return static_cast<uint32_t>(std::min<uint64_t>(end, std::numeric_limits<uint32_t>::max()));
}

// Builds a change record for one member with the value still missing. The caller must then set the
// field that goes with the flag: role for kModifyRole, shutup_time for kModifyShutupTime,
// message_receive_option for kModifyReceiveOption.
im::GroupMemberInfoModifyParam ModifyRecord(const std::string& group_id, const std::string& user_id,
                                            uint64_t tiny_id, uint32_t flag) {
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = group_id;
  param.member_info.user_id = user_id;
  param.member_info.tiny_id = tiny_id;
  param.modify_flag = flag;
  param.modify_reserved = true;
  return param;
}

// The profile supplies the nick name and face URL, while both IDs come from their own getters and
// replace whatever the profile holds.
im::UserInfo CurrentSelf() {
  im::UserInfo self = GetSelfUserInfo();
  self.user_id = GetSelfUserID();
  self.tiny_id = GetSelfTinyID();
  return self;
}

}  // namespace

// CurrentSelf is bound, not called, so the user is looked up anew for each message and a later
// login or profile change is picked up.
GroupNotifyHandler::GroupNotifyHandler() : GroupNotifyHandler(base::BindRepeating(&CurrentSelf)) {}

GroupNotifyHandler::GroupNotifyHandler(SelfSource self) : self_(std::move(self)) {}

// The registered callbacks hold a plain pointer to this object, so they must be gone before it is.
// After an earlier OnLogout this does nothing.
GroupNotifyHandler::~GroupNotifyHandler() { OnLogout(); }

void GroupNotifyHandler::OnLogin() {
  // A second login without a logout keeps the existing registrations instead of adding another
  // set.
  if (listening_) return;
  listening_ = true;
  // The manager owns the handler and calls OnLogout before destroying it,
  // so the plain pointer outlives the registrations.
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Register(kNotificationEvent, this,
                   base::BindRepeating(
                       [](GroupNotifyHandler* self, uint32_t source, const std::shared_ptr<im::Message>& message) {
                         self->OnReceiveGroupNotifyMessage(source, message);
                       },
                       this));
  // This event carries only a group ID and goes straight to the delegate, with no membership check
  // and no observer call. delegate_ is read when the event fires, so it may be set after OnLogin.
  events->Register(kPrivateGroupMessageEvent, this,
                   base::BindRepeating(
                       [](GroupNotifyHandler* self, const std::string& group_id) {
                         if (self->delegate_ != nullptr) self->delegate_->OnGroupJoined(group_id);
                       },
                       this));
}

void GroupNotifyHandler::OnLogout() {
  if (!listening_) return;
  listening_ = false;
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Unregister(kNotificationEvent, this);
  events->Unregister(kPrivateGroupMessageEvent, this);
}

// Describes the login user as a group member, for notices that concern the user personally. Only
// the IDs, nick name and face URL are filled in; role, mute time and the rest are not set here.
im::GroupMemberInfo GroupNotifyHandler::MakeSelfGroupMemberInfo(const std::string& group_id,
                                                                 const im::UserInfo& self) const {
  im::GroupMemberInfo member;
  member.group_id = group_id;
  member.user_id = self.user_id;
  member.tiny_id = self.tiny_id;
  member.nick_name = self.nick_name;
  member.face_url = self.face_url;
  return member;
}

void GroupNotifyHandler::OnReceiveGroupNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message) {
  if (message == nullptr || message->message_type != kGroupMessage) return;
  const uint32_t sub_type = message->message_sub_type;
  if (sub_type != kTipsSubType && sub_type != kTopicTipsSubType && sub_type != kSystemSubType) return;
  Logger::Log(kLogInfo, kNotifyHandlerFile, "OnReceiveGroupNotifyMessage", 0,
              FormatString("mssage_source:%s|message:\n%s", MessageSourceText(source),
                           message->ToBriefString().c_str()));
  // Our own reference keeps the message alive while the app's code runs.
  std::shared_ptr<im::Message> held = message;
  // Copied rather than referenced, so the handlers keep the same group ID and type even if app
  // code changes the message during a callback.
  const std::string group_id = held->group_id;
  const std::string group_type = held->group_type;
  if (sub_type == kSystemSubType) return HandleGroupSystemNotify(group_id, group_type, held.get());
  HandleGroupTipsNotify(group_id, group_type, held.get());
}

// ---- Tips ----

void GroupNotifyHandler::HandleGroupTipsNotify(const std::string& group_id, const std::string& group_type,
                                               im::Message* message) {
  // Asked once for the whole message, whereas system notices are checked element by element.
  // Without a delegate there is no one to ask and the tips are handled.
  if (delegate_ != nullptr && !delegate_->IsJoinedGroup(group_id)) {
    Logger::Log(kLogWarn, kNotifyHandlerFile, "HandleGroupTipsNotify", 0,
                FormatString("not a member of group_id:%s, tips ignored", group_id.c_str()));
    return;
  }
  const im::UserInfo self = self_.Run();
  for (const std::unique_ptr<im::MessageBaseElement>& element : message->message_elements) {
    // The type check is what makes the cast below valid; elements of other kinds are skipped.
    if (element == nullptr || element->element_type != im::kElementTypeGroupTips) continue;
    HandleTips(group_id, group_type, self, static_cast<im::GroupTipsElement*>(element.get()));
  }
}

void GroupNotifyHandler::HandleTips(const std::string& group_id, const std::string& group_type,
                                    const im::UserInfo& self, im::GroupTipsElement* tips) {
  // Written into the message's own element, so later readers of the message find the group type
  // there too.
  tips->group_type = group_type;
  // A working copy: the join and kick cases take the login user out of it for the observer, while
  // the message keeps its full list.
  std::vector<im::GroupMemberInfo> members = tips->target_member_info_list;
  const im::GroupMemberInfo op = tips->operator_member_info;
  // Holding the locked pointer keeps the observer alive through the calls below, even if its owner
  // lets go of it meanwhile.
  std::shared_ptr<im::IMGroupObserver> observer = observer_.lock();
  switch (tips->group_tips_type) {
    case kTipsJoin:
      // The group module needs everyone who joined, the login user included, so this call must
      // come before RemoveSelf. The user's own entry reaches the observer through the system
      // notices. With {A, self} the delegate gets both and the observer only A; with {self} alone
      // the observer is not called.
      if (delegate_ != nullptr) delegate_->OnGroupMembersJoined(group_id, group_type, members, tips->member_count);
      RemoveSelf(&members, self.tiny_id);
      if (observer != nullptr && !members.empty()) {
        if (IsPrivateGroup(group_type)) {
          // Only this form passes on the operator, the one who brought the members in.
          observer->OnMemberInvited(group_id, op, members);
        } else {
          observer->OnMemberEnter(group_id, members);
        }
      }
      break;
    case kTipsQuit:
      // Whoever quits is the operator of the tips, so the list is built from op and the target
      // list is not used.
      if (delegate_ != nullptr) delegate_->OnGroupMembersLeft(group_id, group_type, {op}, tips->member_count);
      if (observer != nullptr) observer->OnMemberLeave(group_id, op);
      break;
    case kTipsKicked:
    case kTipsBanned:
      if (delegate_ != nullptr) delegate_->OnGroupMembersLeft(group_id, group_type, members, tips->member_count);
      // The login user's own removal is reported by the kKicked and kBanned system notices, so it
      // is left out here to avoid telling the app twice.
      RemoveSelf(&members, self.tiny_id);
      if (observer != nullptr && !members.empty()) observer->OnMemberKicked(group_id, op, members);
      break;
    case kTipsGrantAdmin:
    case kTipsRevokeAdmin: {
      const bool grant = tips->group_tips_type == kTipsGrantAdmin;
      // A change record describes one member, so the delegate is called once per member, while the
      // observer gets the whole list in one call. The login user stays in the list, since no
      // system notice handled here reports a role change.
      for (const im::GroupMemberInfo& member : members) {
        im::GroupMemberInfoModifyParam param = ModifyRecord(group_id, member.user_id, member.tiny_id,
                                                            im::GroupMemberInfoModifyParam::kModifyRole);
        param.member_info.role = grant ? kRoleAdministrator : kRoleMember;
        if (delegate_ != nullptr) delegate_->OnGroupMemberInfoChangeNotify(group_id, group_type, param);
      }
      if (observer != nullptr) {
        if (grant) {
          observer->OnGrantAdministrator(group_id, op, members);
        } else {
          observer->OnRevokeAdministrator(group_id, op, members);
        }
      }
      break;
    }
    case kTipsInfoChanged:
    case kTipsInfoChangedToo:
      // Both values take the same route, and the observer is not called from here.
      if (delegate_ != nullptr) delegate_->OnGroupInfoChangeNotify(group_id, group_type, tips->group_info_change_list);
      break;
    case kTipsMemberInfoChanged: {
      std::vector<im::GroupMemberInfoChangeItem> remaining;
      for (const im::GroupMemberInfoChangeItem& item : tips->group_member_info_change_list) {
        // The login user's own mute arrives as a system notice.
        if (item.tiny_id == self.tiny_id) continue;
        remaining.push_back(item);
        im::GroupMemberInfoModifyParam param = ModifyRecord(group_id, item.user_id, item.tiny_id,
                                                            im::GroupMemberInfoModifyParam::kModifyShutupTime);
        // The delegate gets the time at which the mute ends, but the observer gets the items as
        // they came, with the length in seconds. For 600 seconds at 1700000000 that is 1700000600
        // against 600.
        param.member_info.shutup_time = ShutupEnd(item.shutup_time);
        if (delegate_ != nullptr) delegate_->OnGroupMemberInfoChangeNotify(group_id, group_type, param);
      }
      if (observer != nullptr && !remaining.empty()) observer->OnMemberInfoChanged(group_id, remaining);
      break;
    }
    case kTipsCounterChanged:
      if (delegate_ != nullptr) delegate_->OnGroupCounterChangeNotify(group_id, tips->group_counter_change_info_list);
      break;
    default:
      break;
  }
  // Outside the switch because an online count can come with any type of tips, even one the switch
  // does not know.
  if (tips->has_online_member_count_info && delegate_ != nullptr) {
    delegate_->OnGroupOnlineMemberCountNotify(group_id, tips->online_member_count_info.online_member_count,
                                              tips->online_member_count_info.expired_time);
  }
}

// ---- System notices ----

void GroupNotifyHandler::HandleGroupSystemNotify(const std::string& group_id, const std::string& group_type,
                                                 im::Message* message) {
  const im::UserInfo self = self_.Run();
  for (const std::unique_ptr<im::MessageBaseElement>& element : message->message_elements) {
    if (element == nullptr || element->element_type != im::kElementTypeGroupSystem) continue;
    const auto& notice = static_cast<const im::GroupSystemElement&>(*element);
    // Asked for each element, because an earlier notice in the same message may have changed the
    // membership and because the exemption depends on the type. A dropped notice does not stop the
    // ones after it.
    if (!MayArriveBeforeJoining(notice.group_system_type) && delegate_ != nullptr &&
        !delegate_->IsJoinedGroup(group_id)) {
      Logger::Log(kLogWarn, kNotifyHandlerFile, "HandleGroupSystemNotify", 0,
                  FormatString("not a member of group_id:%s, notice %d ignored", group_id.c_str(),
                               notice.group_system_type));
      continue;
    }
    HandleSystem(group_id, group_type, self, notice);
  }
}

void GroupNotifyHandler::HandleSystem(const std::string& group_id, const std::string& group_type,
                                      const im::UserInfo& self, const im::GroupSystemElement& notice) {
  // A reference into the notice, valid throughout because the caller's held message owns the
  // element.
  const im::GroupMemberInfo& op = notice.operator_member_info;
  std::shared_ptr<im::IMGroupObserver> observer = observer_.lock();
  switch (notice.group_system_type) {
    case kJoinRequest:
      if (observer != nullptr) observer->OnReceiveJoinApplication(group_id, op, notice.operate_reason);
      break;
    case kJoinAccepted: {
      if (delegate_ != nullptr) delegate_->OnGroupJoined(group_id);
      if (observer == nullptr) break;
      // One acceptance gives the app two callbacks: first that the user entered, then the answer
      // to the application, with 1 for accepted where a refusal passes 2.
      observer->OnMemberEnter(group_id, {MakeSelfGroupMemberInfo(group_id, self)});
      uint32_t agreed = 1;
      observer->OnApplicationProcessed(group_id, op, agreed, notice.operate_reason);
      break;
    }
    case kJoinRefused: {
      uint32_t refused = 2;
      if (observer != nullptr) observer->OnApplicationProcessed(group_id, op, refused, notice.operate_reason);
      break;
    }
    case kKicked:
    case kBanned:
      // For the group module, being kicked, banned, dismissed, quitting and recycling all mean the
      // same: the user is out of the group. The observer's callback carries the difference, except
      // that kicked and banned share one.
      if (delegate_ != nullptr) delegate_->OnGroupQuit(group_id);
      if (observer != nullptr) observer->OnMemberKicked(group_id, op, {MakeSelfGroupMemberInfo(group_id, self)});
      break;
    case kDismissed:
      if (delegate_ != nullptr) delegate_->OnGroupQuit(group_id);
      if (observer != nullptr) observer->OnGroupDismissed(group_id, op);
      break;
    case kCreated:
      if (delegate_ != nullptr) delegate_->OnGroupJoined(group_id);
      if (observer != nullptr) observer->OnGroupCreated(group_id);
      break;
    case kInvited:
      if (delegate_ != nullptr) delegate_->OnGroupJoined(group_id);
      if (observer == nullptr) break;
      // The same split as for join tips, but with the login user as the only member.
      if (IsPrivateGroup(group_type)) {
        observer->OnMemberInvited(group_id, op, {MakeSelfGroupMemberInfo(group_id, self)});
      } else {
        observer->OnMemberEnter(group_id, {MakeSelfGroupMemberInfo(group_id, self)});
      }
      break;
    case kQuit:
      if (delegate_ != nullptr) delegate_->OnGroupQuit(group_id);
      if (observer != nullptr) observer->OnQuitFromGroup(group_id);
      break;
    case kRecycled:
      if (delegate_ != nullptr) delegate_->OnGroupQuit(group_id);
      if (observer != nullptr) observer->OnGroupRecycled(group_id, op);
      break;
    case kInviteRequestForInvitee:
      if (observer != nullptr) {
        // The first argument tells the two kinds of invitation request apart in one callback: 2
        // when the login user is the invitee, 3 when an administrator is asked. The delegate is
        // not told of either.
        observer->OnReceiveGroupApplication(2, group_id, op, notice.target_member_info_list, notice.operate_reason);
      }
      break;
    case kShutup: {
      // The counterpart of the item skipped under kTipsMemberInfoChanged: the login user's own
      // mute is applied here.
      im::GroupMemberInfoModifyParam param =
          ModifyRecord(group_id, self.user_id, self.tiny_id, im::GroupMemberInfoModifyParam::kModifyShutupTime);
      param.member_info.shutup_time = ShutupEnd(notice.shutup_time);
      if (delegate_ != nullptr) delegate_->OnGroupMemberInfoChangeNotify(group_id, group_type, param);
      if (observer != nullptr) {
        im::GroupMemberInfoChangeItem item;
        item.user_id = self.user_id;
        item.tiny_id = self.tiny_id;
        // The length as received, not the end time given to the delegate, so the observer reads
        // the field the same way as for tips about other members.
        item.shutup_time = notice.shutup_time;
        observer->OnMemberInfoChanged(group_id, {item});
      }
      break;
    }
    case kTopicCreated: {
      // The group ID of this notice is the topic's own, and the community has to be derived from
      // it. A deletion notice is the other way round: its group ID is the community and the topics
      // come as a list.
      const std::string community_id = GetCommunityIDFromTopicID(group_id);
      if (delegate_ != nullptr) delegate_->OnTopicCreated(community_id, group_id);
      if (observer != nullptr) observer->OnTopicCreated(community_id, group_id);
      break;
    }
    case kTopicDeleted:
      if (delegate_ != nullptr) delegate_->OnTopicsDeleted(group_id, notice.topic_id_list);
      if (observer != nullptr) observer->OnTopicDeleted(group_id, notice.topic_id_list);
      break;
    case kReceiveOptionChanged: {
      im::GroupMemberInfoModifyParam param = ModifyRecord(group_id, self.user_id, self.tiny_id,
                                                          im::GroupMemberInfoModifyParam::kModifyReceiveOption);
      // Goes to the group module only; the observer is not called for this change.
      param.member_info.message_receive_option = notice.group_message_recv_option;
      if (delegate_ != nullptr) delegate_->OnGroupMemberInfoChangeNotify(group_id, group_type, param);
      break;
    }
    case kInviteRequestForAdmin:
      // A shortfall is only logged: with three IDs and two member records, the request still goes
      // out with the two.
      if (notice.target_tiny_id_list.size() > notice.target_member_info_list.size()) {
        Logger::Log(kLogInfo, kNotifyHandlerFile, "HandleGroupSystemNotify", 0, "uncomplete invitee info list");
      }
      if (observer != nullptr) {
        observer->OnReceiveGroupApplication(3, group_id, op, notice.target_member_info_list, notice.operate_reason);
      }
      break;
    case kCustomInfo:
      if (observer != nullptr) observer->OnReceiveRESTCustomData(group_id, notice.custom_info);
      break;
    default:
      break;
  }
}
