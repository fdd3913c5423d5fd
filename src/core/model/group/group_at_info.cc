/*
 * Prints one at-mention record of a group, its types as text and its sender and message as
 * numbers, and defines the special members.
 */
#include "core/model/group/group_at_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupAtInfo::GroupAtInfo() = default;
GroupAtInfo::GroupAtInfo(const GroupAtInfo&) = default;
GroupAtInfo::GroupAtInfo(GroupAtInfo&&) noexcept = default;
GroupAtInfo& GroupAtInfo::operator=(const GroupAtInfo&) = default;
GroupAtInfo& GroupAtInfo::operator=(GroupAtInfo&&) noexcept = default;
GroupAtInfo::~GroupAtInfo() = default;

std::string GroupAtInfo::ToString() const {
  // One record can hold several types; each is converted on its own. The joined text stays in a
  // local so that its c_str() is valid in the Format call.
  std::string types = internal::EachFollowedBy(at_types, " ", [](int32_t t) { return GroupAtTypeToString(t); });
  return internal::Format("at_types:%s|at_from_tiny_id:%llu|at_message_sequence:%llu", types.c_str(),
                          internal::Ull(at_from_tiny_id), internal::Ull(at_message_sequence));
}

}  // namespace im
