/*
 * Renders one change of group information as text, where the change type decides which of the
 * record's fields are read. Fields that belong to other types are ignored, even when set.
 */
#include "core/model/group_change/group_info_change_item.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupInfoChangeItem::GroupInfoChangeItem() = default;
GroupInfoChangeItem::GroupInfoChangeItem(const GroupInfoChangeItem&) = default;
GroupInfoChangeItem::GroupInfoChangeItem(GroupInfoChangeItem&&) noexcept = default;
GroupInfoChangeItem& GroupInfoChangeItem::operator=(const GroupInfoChangeItem&) = default;
GroupInfoChangeItem& GroupInfoChangeItem::operator=(GroupInfoChangeItem&&) noexcept = default;
GroupInfoChangeItem::~GroupInfoChangeItem() = default;

std::string GroupInfoChangeItem::ToString() const {
  std::string value_text;
  switch (change_type) {
    case 1:
    case 2:
    case 3:
    case 4:
      value_text = value;
      break;
    case 5:
      value_text = owner_user_id;
      break;
    case 6:
      value_text = "<" + key + ":" + value + ">";
      break;
    // One attribute k with sequence 1 and value v gives "k|1|v " between the change kind and the
    // force-fetch flag.
    case 7:
      value_text = "<" + GroupAttributeChangeTypeToString(attribute_change_type) + ":";
      for (const auto& entry : attributes) value_text += entry.second.ToString() + " ";
      value_text += std::string(", force_fetch_all_attributes:") + (force_fetch_all_attributes ? "1" : "0") + ">";
      break;
    case 8:
      // Any value other than 1 counts as off.
      value_text = int_value == 1 ? "On" : "Off";
      break;
    case 11:
    case 12:
      value_text = std::to_string(int_value);
      break;
    default:
      // Returns at once, so types such as 0, 9 and 10 give a bare "none" without the type prefix.
      return "none";
  }
  return GroupInfoChangeTypeToString(change_type) + ":" + value_text;
}

}  // namespace im
