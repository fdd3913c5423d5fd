/*
 * Defines the defaulted special members; a move hands over the conversation pointer and leaves the
 * source's null, while a copy adds an owner.
 */
#include "core/model/group_result/group_topic_info.h"

namespace im {

GroupTopicInfo::GroupTopicInfo() = default;
GroupTopicInfo::GroupTopicInfo(const GroupTopicInfo&) = default;
GroupTopicInfo::GroupTopicInfo(GroupTopicInfo&&) noexcept = default;
GroupTopicInfo& GroupTopicInfo::operator=(const GroupTopicInfo&) = default;
GroupTopicInfo& GroupTopicInfo::operator=(GroupTopicInfo&&) noexcept = default;
GroupTopicInfo::~GroupTopicInfo() = default;

}  // namespace im
