/*
 * Carries a group tips element both ways between the engine's record and the interface's element.
 * The kind numbers differ by one for most kinds, because the interface splits the engine's single
 * join into joined and invited. The two element functions build a new object and pass each nested
 * member or change record to a smaller converter. Numbers outside the known ranges become 0 and
 * are not passed on.
 */
#include "api/cpp/convert/group_tips_convert.h"

#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

constexpr int32_t kEngineTipsJoin = 1;
constexpr int32_t kEngineTipsMemberInfoChange = 7;
constexpr int32_t kEngineChangeOwner = 5;

}  // namespace

uint32_t ConvertToV2KEVGroupTipsType(int32_t engine_type, const std::string& group_type) {
  if (engine_type == kEngineTipsJoin) {
    return group_type == "Private" ? V2KEV_GROUP_TIPS_TYPE_INVITE : V2KEV_GROUP_TIPS_TYPE_JOIN;
  }
  // Kind 1 is settled above, so 2 to 7 move up by one to leave room for the invited kind: 2 gives
  // 3 and 7 gives 8.
  if (engine_type > kEngineTipsJoin && engine_type <= kEngineTipsMemberInfoChange) {
    return static_cast<uint32_t>(engine_type) + 1;
  }
  return V2KEV_GROUP_TIPS_TYPE_UNKNOWN;
}

// Joined and invited fold into one engine kind, so an invite (2) comes back as 1. Only the group's
// type text tells the two apart when the engine's kind is converted again.
int32_t ConvertToIMGroupTipsType(uint32_t type) {
  if (type == V2KEV_GROUP_TIPS_TYPE_JOIN || type == V2KEV_GROUP_TIPS_TYPE_INVITE) return kEngineTipsJoin;
  if (type > V2KEV_GROUP_TIPS_TYPE_INVITE && type <= V2KEV_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE) {
    return static_cast<int32_t>(type) - 1;
  }
  return 0;
}

int32_t ConvertToIMGroupInfoChangeType(int32_t type) { return type >= 1 && type <= 6 ? type : 0; }

im::GroupInfoChangeItem ConvertToIMGroupInfoChangeItem(const V2KEVGroupChangeInfo& change) {
  im::GroupInfoChangeItem out;
  out.change_type = ConvertToIMGroupInfoChangeType(change.type);
  out.key = ConvertToStdString(change.key);
  // Tests the converted kind, not change.type. The text lands in one field and the other keeps its
  // default: kind 5 fills owner_user_id, kind 1 fills value.
  if (out.change_type == kEngineChangeOwner) {
    out.owner_user_id = ConvertToStdString(change.value);
  } else {
    out.value = ConvertToStdString(change.value);
  }
  return out;
}

im::GroupMemberInfoChangeItem ConvertToIMGroupMemberInfoChangeItem(const V2KEVGroupMemberChangeInfo& change) {
  im::GroupMemberInfoChangeItem out;
  out.user_id = ConvertToStdString(change.userID);
  out.shutup_time = change.muteTime;
  return out;
}

V2KEVGroupTipsElem* ConvertToV2KEVGroupTipsElem(const im::GroupTipsElement& element) {
  auto* out = new V2KEVGroupTipsElem();
  out->groupID = ConvertToV2KEVString(element.group_id);
  out->type = ConvertToV2KEVGroupTipsType(element.group_tips_type, element.group_type);
  out->opMember = ConvertToV2KEVGroupMemberInfo(element.operator_member_info);
  out->memberList = ConvertToNQV2KEVGroupMemberInfoVector(element.target_member_info_list);
  for (const auto& change : element.group_info_change_list) {
    out->groupChangeInfoList.PushBack(ConvertToV2KEVGroupChangeInfo(change));
  }
  for (const auto& change : element.group_member_info_change_list) {
    out->memberChangeInfoList.PushBack(ConvertToV2KEVGroupMemberChangeInfo(change));
  }
  out->memberCount = element.member_count;
  return out;
}

// The caller owns the result. The three lists keep their order and length, since no entry is
// filtered out.
std::unique_ptr<im::GroupTipsElement> ConvertToIMGroupTipsElement(const V2KEVGroupTipsElem& element) {
  auto out = std::make_unique<im::GroupTipsElement>();
  out->group_id = ConvertToStdString(element.groupID);
  out->group_tips_type = ConvertToIMGroupTipsType(element.type);
  out->operator_member_info = ConvertToIMGroupMemberInfo(element.opMember);
  for (size_t i = 0; i < element.memberList.Size(); ++i) {
    out->target_member_info_list.push_back(ConvertToIMGroupMemberInfo(element.memberList[i]));
  }
  for (size_t i = 0; i < element.groupChangeInfoList.Size(); ++i) {
    out->group_info_change_list.push_back(ConvertToIMGroupInfoChangeItem(element.groupChangeInfoList[i]));
  }
  for (size_t i = 0; i < element.memberChangeInfoList.Size(); ++i) {
    out->group_member_info_change_list.push_back(
        ConvertToIMGroupMemberInfoChangeItem(element.memberChangeInfoList[i]));
  }
  out->member_count = element.memberCount;
  return out;
}
