/*
 * Renders a member change from a group event as a short text of user ID and mute time.
 */
#include "core/model/group_change/group_member_info_change_item.h"

#include "core/model/internal/text_format.h"

namespace im {

GroupMemberInfoChangeItem::GroupMemberInfoChangeItem() = default;
GroupMemberInfoChangeItem::GroupMemberInfoChangeItem(const GroupMemberInfoChangeItem&) = default;
GroupMemberInfoChangeItem::GroupMemberInfoChangeItem(GroupMemberInfoChangeItem&&) noexcept = default;
GroupMemberInfoChangeItem& GroupMemberInfoChangeItem::operator=(const GroupMemberInfoChangeItem&) = default;
GroupMemberInfoChangeItem& GroupMemberInfoChangeItem::operator=(GroupMemberInfoChangeItem&&) noexcept = default;
GroupMemberInfoChangeItem::~GroupMemberInfoChangeItem() = default;

std::string GroupMemberInfoChangeItem::ToString() const {
  // The tiny ID is not printed, so a record that has only that shows an empty user ID. User "u1"
  // with 60 seconds gives "user_id:u1|shutup_time:60".
  return internal::Format("user_id:%s|shutup_time:%u", user_id.c_str(), shutup_time);
}

}  // namespace im
