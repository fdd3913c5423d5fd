/*
 * Defines the defaulted special members: a new result starts with code 0, the success value, and a
 * copy carries its own group information.
 */
#include "core/model/group_result/group_info_get_result.h"

namespace im {

GroupInfoGetResult::GroupInfoGetResult() = default;
GroupInfoGetResult::GroupInfoGetResult(const GroupInfoGetResult&) = default;
GroupInfoGetResult::GroupInfoGetResult(GroupInfoGetResult&&) noexcept = default;
GroupInfoGetResult& GroupInfoGetResult::operator=(const GroupInfoGetResult&) = default;
GroupInfoGetResult& GroupInfoGetResult::operator=(GroupInfoGetResult&&) noexcept = default;
GroupInfoGetResult::~GroupInfoGetResult() = default;

}  // namespace im
