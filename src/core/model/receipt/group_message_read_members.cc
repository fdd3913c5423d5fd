/*
 * Supplies memberwise copies and moves for a page of group read members; copying duplicates both
 * member vectors, so moving is cheaper for long pages.
 */
#include "core/model/receipt/group_message_read_members.h"

namespace im {

GroupMessageReadMembers::GroupMessageReadMembers() = default;
GroupMessageReadMembers::GroupMessageReadMembers(const GroupMessageReadMembers&) = default;
GroupMessageReadMembers::GroupMessageReadMembers(GroupMessageReadMembers&&) noexcept = default;
GroupMessageReadMembers& GroupMessageReadMembers::operator=(const GroupMessageReadMembers&) = default;
GroupMessageReadMembers& GroupMessageReadMembers::operator=(GroupMessageReadMembers&&) noexcept = default;
GroupMessageReadMembers::~GroupMessageReadMembers() = default;

// The result is empty even for a filled page, so it cannot tell two pages apart.
std::string GroupMessageReadMembers::ToString() const { return std::string(); }

}  // namespace im
