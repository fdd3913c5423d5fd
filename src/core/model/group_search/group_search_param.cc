/*
 * Defines the defaulted special members of the group search, which starts with no keywords and no
 * fields; copies own separate lists.
 */
#include "core/model/group_search/group_search_param.h"

namespace im {

GroupSearchParam::GroupSearchParam() = default;
GroupSearchParam::GroupSearchParam(const GroupSearchParam&) = default;
GroupSearchParam::GroupSearchParam(GroupSearchParam&&) noexcept = default;
GroupSearchParam& GroupSearchParam::operator=(const GroupSearchParam&) = default;
GroupSearchParam& GroupSearchParam::operator=(GroupSearchParam&&) noexcept = default;
GroupSearchParam::~GroupSearchParam() = default;

}  // namespace im
