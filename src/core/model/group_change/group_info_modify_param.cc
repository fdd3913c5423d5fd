/*
 * Renders a requested change of group information as text, showing the group ID and then just the
 * fields whose bits are set in modify_flag. The values come from the embedded GroupInfo, whose
 * other fields may hold defaults that are not part of the change.
 */
#include "core/model/group_change/group_info_modify_param.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/group/custom_info_text.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupInfoModifyParam::GroupInfoModifyParam() = default;
GroupInfoModifyParam::GroupInfoModifyParam(const GroupInfoModifyParam&) = default;
GroupInfoModifyParam::GroupInfoModifyParam(GroupInfoModifyParam&&) noexcept = default;
GroupInfoModifyParam& GroupInfoModifyParam::operator=(const GroupInfoModifyParam&) = default;
GroupInfoModifyParam& GroupInfoModifyParam::operator=(GroupInfoModifyParam&&) noexcept = default;
GroupInfoModifyParam::~GroupInfoModifyParam() = default;

std::string GroupInfoModifyParam::ToString() const {
  const GroupInfo& g = group_info;
  // The ID is written whatever the flags are, so a zero modify_flag yields this part alone. With
  // flag 0x11 the name (0x1) and the apply option (0x10) follow it.
  std::string text = "group_id:" + g.group_id;
  if (modify_flag & kModifyGroupName) text += "|group_name:" + g.group_name;
  if (modify_flag & kModifyNotification) text += "|notification:" + g.notification;
  if (modify_flag & kModifyIntroduction) text += "|introduction:" + g.introduction;
  if (modify_flag & kModifyFaceUrl) text += "|face_url:" + g.face_url;
  if (modify_flag & kModifyApplyApproveOption) {
    text += "|apply_approve_option:" + GroupAddOptionToString(g.apply_approve_option);
  }
  // The two approval options are written side by side.
  if (modify_flag & kModifyInviteApproveOption) {
    text += "|invite_approve_option:" + GroupAddOptionToString(g.invite_approve_option);
  }
  // The remaining parts follow ascending bit order, 0x20 to 0x200; the invite option (0x1000) has
  // already been written. The owner, topic custom string and self name card bits add no part.
  if (modify_flag & kModifyMemberMaxCount) text += "|member_max_count:" + std::to_string(g.member_max_count);
  if (modify_flag & kModifyMemberVisible) text += "|is_group_member_visible:" + BoolToString(g.is_group_member_visible);
  if (modify_flag & kModifySearchable) text += "|is_group_searchable:" + BoolToString(g.is_group_searchable);
  if (modify_flag & kModifyAllShutup) text += "|is_all_shutup:" + BoolToString(g.is_all_shutup);
  if (modify_flag & kModifyCustomInfo) text += "|custom_info:" + internal::CustomInfoToString(g.custom_info);
  return text;
}

}  // namespace im
