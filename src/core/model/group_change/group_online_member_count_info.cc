/*
 * Renders a cached online-member count and its lifetime as text; nothing here checks whether the
 * count has expired.
 */
#include "core/model/group_change/group_online_member_count_info.h"

#include "core/model/internal/text_format.h"

namespace im {

GroupOnlineMemberCountInfo::GroupOnlineMemberCountInfo() = default;
GroupOnlineMemberCountInfo::GroupOnlineMemberCountInfo(const GroupOnlineMemberCountInfo&) = default;
GroupOnlineMemberCountInfo::GroupOnlineMemberCountInfo(GroupOnlineMemberCountInfo&&) noexcept = default;
GroupOnlineMemberCountInfo& GroupOnlineMemberCountInfo::operator=(const GroupOnlineMemberCountInfo&) = default;
GroupOnlineMemberCountInfo& GroupOnlineMemberCountInfo::operator=(GroupOnlineMemberCountInfo&&) noexcept = default;
GroupOnlineMemberCountInfo::~GroupOnlineMemberCountInfo() = default;

std::string GroupOnlineMemberCountInfo::ToString() const {
  // The second number is a duration, not a point in time: a default-constructed record gives
  // "online_member_count:0|expired_time:60".
  return internal::Format("online_member_count:%u|expired_time:%u", online_member_count, expired_time);
}

}  // namespace im
