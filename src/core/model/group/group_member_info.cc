/*
 * Renders one group member as a single formatted text, turning the role and receive option into
 * readable text on the way. GroupInfo::ToString ends with this text for the logged-in user's
 * membership.
 */
#include "core/model/group/group_member_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/group/custom_info_text.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupMemberInfo::GroupMemberInfo() = default;
GroupMemberInfo::GroupMemberInfo(const GroupMemberInfo&) = default;
GroupMemberInfo::GroupMemberInfo(GroupMemberInfo&&) noexcept = default;
GroupMemberInfo& GroupMemberInfo::operator=(const GroupMemberInfo&) = default;
GroupMemberInfo& GroupMemberInfo::operator=(GroupMemberInfo&&) noexcept = default;
GroupMemberInfo::~GroupMemberInfo() = default;

std::string GroupMemberInfo::ToString() const {
  // Only the size of the ignored set is printed, cast to unsigned because size_t can be wider than
  // %u expects. The tiny ID, friend remark and last update time do not appear.
  return internal::Format(
      "group_id:%s|user_id:%s|name_card:%s|nick_name:%s|face_url:%s|join_time:%u|role:%s|"
      "shutup_time:%u|is_online:%d|message_receive_option:%s|message_read_sequence:%u|"
      "ignored_unread_sequence size:%u|custom_info:%s",
      group_id.c_str(), user_id.c_str(), name_card.c_str(), nick_name.c_str(), face_url.c_str(),
      join_time, GroupMemberRoleToString(role).c_str(), shutup_time, is_online ? 1 : 0,
      MessageReceiveOptionToString(message_receive_option).c_str(), message_read_sequence,
      static_cast<unsigned>(ignored_unread_sequence.size()), internal::CustomInfoToString(custom_info).c_str());
}

}  // namespace im
