/*
 * Renders a requested change of one group member as text: the two IDs that name the member, then
 * the fields whose bits are set in modify_flag. It works like GroupInfoModifyParam::ToString, on a
 * GroupMemberInfo.
 */
#include "core/model/group_change/group_member_info_modify_param.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/group/custom_info_text.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupMemberInfoModifyParam::GroupMemberInfoModifyParam() = default;
GroupMemberInfoModifyParam::GroupMemberInfoModifyParam(const GroupMemberInfoModifyParam&) = default;
GroupMemberInfoModifyParam::GroupMemberInfoModifyParam(GroupMemberInfoModifyParam&&) noexcept = default;
GroupMemberInfoModifyParam& GroupMemberInfoModifyParam::operator=(const GroupMemberInfoModifyParam&) = default;
GroupMemberInfoModifyParam& GroupMemberInfoModifyParam::operator=(GroupMemberInfoModifyParam&&) noexcept = default;
GroupMemberInfoModifyParam::~GroupMemberInfoModifyParam() = default;

std::string GroupMemberInfoModifyParam::ToString() const {
  const GroupMemberInfo& m = member_info;
  // Both IDs are written whatever the flags are. Flag 0x6 with a mute time of 60 then adds the
  // role (0x2) and "|shutup_time:60s" (0x4); modify_reserved is not shown.
  std::string text = "group_id:" + m.group_id + "|user_id:" + m.user_id;
  if (modify_flag & kModifyReceiveOption) {
    text += "|message_receive_option:" + MessageReceiveOptionToString(m.message_receive_option);
  }
  if (modify_flag & kModifyRole) text += "|role:" + GroupMemberRoleToString(m.role);
  if (modify_flag & kModifyShutupTime) text += "|shutup_time:" + std::to_string(m.shutup_time) + "s";
  if (modify_flag & kModifyNameCard) text += "|name_card:" + m.name_card;
  if (modify_flag & kModifyCustomInfo) text += "|custom_info:" + internal::CustomInfoToString(m.custom_info);
  return text;
}

}  // namespace im
