#include "api/cpp/convert/group_convert.h"

#include "api/cpp/convert/group_change_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

// The engine's kinds of a group information change.
constexpr int32_t kChangeOwner = 5;
constexpr int32_t kChangeShutUpAll = 8;
constexpr int32_t kChangeReceiveOption = 10;
constexpr int32_t kChangeAddOption = 11;
constexpr int32_t kChangeApproveOption = 12;

uint32_t ReceiveOption(uint32_t engine) { return engine == 2 ? 1 : engine == 3 ? 2 : 0; }
uint32_t AddOption(uint32_t engine) { return engine == 1 ? 0 : engine == 2 ? 1 : 2; }

}  // namespace

V2KEVGroupMemberFullInfo ConvertToV2KEVGroupMemberFullInfo(const im::GroupMemberInfo& member) {
  V2KEVGroupMemberFullInfo out;
  out.userID = ConvertToV2KEVString(member.user_id);
  out.nickName = ConvertToV2KEVString(member.nick_name);
  out.friendRemark = ConvertToV2KEVString(member.friend_remark);
  out.nameCard = ConvertToV2KEVString(member.name_card);
  out.faceURL = ConvertToV2KEVString(member.face_url);
  for (const auto& [key, value] : member.custom_info) {
    out.customInfo.Insert(ConvertToV2KEVString(key), ConvertToV2KEVBuffer(value));
  }
  out.role = member.role;
  out.muteUntil = member.shutup_time;
  out.joinTime = static_cast<int64_t>(member.join_time);
  out.isOnline = member.is_online;
  return out;
}

V2KEVGroupMemberInfo ConvertToV2KEVGroupMemberInfo(const im::GroupMemberInfo& member) {
  V2KEVGroupMemberInfo out;
  out.userID = ConvertToV2KEVString(member.user_id);
  out.nickName = ConvertToV2KEVString(member.nick_name);
  out.friendRemark = ConvertToV2KEVString(member.friend_remark);
  out.nameCard = ConvertToV2KEVString(member.name_card);
  out.faceURL = ConvertToV2KEVString(member.face_url);
  return out;
}

NQV2KEVGroupMemberInfoVector ConvertToNQV2KEVGroupMemberInfoVector(const std::vector<im::GroupMemberInfo>& members) {
  NQV2KEVGroupMemberInfoVector out;
  for (const auto& member : members) out.PushBack(ConvertToV2KEVGroupMemberInfo(member));
  return out;
}

V2KEVGroupChangeInfo ConvertToV2KEVGroupChangeInfo(const im::GroupInfoChangeItem& change) {
  V2KEVGroupChangeInfo out;
  out.type = static_cast<V2KEVGroupInfoChangeType>(ConvertToV2KEVGroupInfoChangeType(change.change_type));
  out.key = ConvertToV2KEVString(change.key);
  switch (change.change_type) {
    case kChangeOwner:
      out.value = ConvertToV2KEVString(change.owner_user_id);
      break;
    case kChangeShutUpAll:
      out.boolValue = change.int_value == 1;
      break;
    case kChangeReceiveOption:
      out.intValue = ReceiveOption(change.int_value);
      break;
    case kChangeAddOption:
    case kChangeApproveOption:
      out.intValue = AddOption(change.int_value);
      break;
    default:
      out.value = ConvertToV2KEVString(change.value);
      break;
  }
  return out;
}

V2KEVGroupMemberChangeInfo ConvertToV2KEVGroupMemberChangeInfo(const im::GroupMemberInfoChangeItem& change) {
  V2KEVGroupMemberChangeInfo out;
  out.userID = ConvertToV2KEVString(change.user_id);
  out.muteTime = change.shutup_time;
  return out;
}
