/*
 * Defines the defaulted special members of the member search; a new one has empty group, keyword
 * and field lists, and copies duplicate all three lists.
 */
#include "core/model/group_search/group_member_search_param.h"

namespace im {

GroupMemberSearchParam::GroupMemberSearchParam() = default;
GroupMemberSearchParam::GroupMemberSearchParam(const GroupMemberSearchParam&) = default;
GroupMemberSearchParam::GroupMemberSearchParam(GroupMemberSearchParam&&) noexcept = default;
GroupMemberSearchParam& GroupMemberSearchParam::operator=(const GroupMemberSearchParam&) = default;
GroupMemberSearchParam& GroupMemberSearchParam::operator=(GroupMemberSearchParam&&) noexcept = default;
GroupMemberSearchParam::~GroupMemberSearchParam() = default;

}  // namespace im
