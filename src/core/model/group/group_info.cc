/*
 * Renders a group record as text in two forms, a multi-line dump and a single-line summary. Both
 * hand the fields to a printf-style formatter, with option codes and flags first turned into text
 * by the enum helpers. The full form also embeds the logged-in user's member record, so a change
 * to GroupMemberInfo::ToString shows up here too.
 */
#include "core/model/group/group_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/group/custom_info_text.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupInfo::GroupInfo() = default;
GroupInfo::GroupInfo(const GroupInfo&) = default;
GroupInfo::GroupInfo(GroupInfo&&) noexcept = default;
GroupInfo& GroupInfo::operator=(const GroupInfo&) = default;
GroupInfo& GroupInfo::operator=(GroupInfo&&) noexcept = default;
GroupInfo::~GroupInfo() = default;

std::string GroupInfo::ToString() const {
  // Placeholders and arguments pair up by position, so a new field needs its argument at the same
  // place and of the matching width. The temporary strings behind c_str() live until the whole
  // call ends, which keeps their pointers valid meanwhile.
  return internal::Format(
      "group_id:%s|group_name:%s|group_type:%s\n"
      "face_url:%s|introduction:%s|notification:%s\n"
      "create_time:%u|owner_user_id:%s\n"
      "member_count:%u|member_online_count:%u|member_max_count:%u\n"
      "apply_approve_option:%s|invite_approve_option:%s|is_all_shutup:%s|is_group_searchable:%s|"
      "is_group_member_visible:%s\n"
      "group_info_sequence:%u|group_info_timestamp:%u\n"
      "last_message_timestamp:%u|next_message_sequence:%u|message_revoke_timestamp:%llu|"
      "last_update_time:%llu\n"
      "custom_info:%s\n"
      "group_self_info:%s\n",
      group_id.c_str(), group_name.c_str(), group_type.c_str(), face_url.c_str(), introduction.c_str(),
      notification.c_str(), create_time, owner_user_id.c_str(), member_count, member_online_count,
      member_max_count, GroupAddOptionToString(apply_approve_option).c_str(),
      GroupAddOptionToString(invite_approve_option).c_str(), BoolToString(is_all_shutup).c_str(),
      BoolToString(is_group_searchable).c_str(), BoolToString(is_group_member_visible).c_str(),
      group_info_sequence, group_info_timestamp, last_message_timestamp, next_message_sequence,
      internal::Ull(message_revoke_timestamp), internal::Ull(last_update_time),
      internal::CustomInfoToString(custom_info).c_str(), self_member_info.ToString().c_str());
}

std::string GroupInfo::ToBriefString() const {
  // Counts, times, flags, custom info and the member record are left out.
  return internal::Format(
      "group_id:%s|group_name:%s|group_type:%s|face_url:%s|introduction:%s|notification:%s|"
      "apply_approve_option:%s|invite_approve_option:%s",
      group_id.c_str(), group_name.c_str(), group_type.c_str(), face_url.c_str(), introduction.c_str(),
      notification.c_str(), GroupAddOptionToString(apply_approve_option).c_str(),
      GroupAddOptionToString(invite_approve_option).c_str());
}

}  // namespace im
