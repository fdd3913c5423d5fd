/*
 * Defines the attribute record and its text form, which GroupInfoChangeItem::ToString appends for
 * each entry of an attribute change.
 */
#include "core/model/group/group_attribute_item.h"

namespace im {

GroupAttributeItem::GroupAttributeItem() = default;
GroupAttributeItem::GroupAttributeItem(const GroupAttributeItem&) = default;
GroupAttributeItem::GroupAttributeItem(GroupAttributeItem&&) noexcept = default;
GroupAttributeItem& GroupAttributeItem::operator=(const GroupAttributeItem&) = default;
GroupAttributeItem& GroupAttributeItem::operator=(GroupAttributeItem&&) noexcept = default;
GroupAttributeItem::~GroupAttributeItem() = default;

std::string GroupAttributeItem::ToString() const {
  // For example, key "a", sequence 5 and value "x" give "a|5|x".
  return key + "|" + std::to_string(sequence) + "|" + value;
}

}  // namespace im
