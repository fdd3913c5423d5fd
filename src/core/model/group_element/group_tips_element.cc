/*
 * Builds, copies and prints the group tips element. The constructor stamps the element kind,
 * copies and moves go member by member, and Clone hands the caller an owned copy behind the base
 * type. ToString is the one method with branches: it gathers the part that depends on the tips
 * kind first, then places it after the fixed group, operator and target fields.
 */
#include "core/model/group_element/group_tips_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupTipsElement::GroupTipsElement() { element_type = kElementTypeGroupTips; }
GroupTipsElement::GroupTipsElement(const GroupTipsElement&) = default;
GroupTipsElement::GroupTipsElement(GroupTipsElement&&) noexcept = default;
GroupTipsElement& GroupTipsElement::operator=(const GroupTipsElement&) = default;
GroupTipsElement& GroupTipsElement::operator=(GroupTipsElement&&) noexcept = default;
GroupTipsElement::~GroupTipsElement() = default;

std::unique_ptr<MessageBaseElement> GroupTipsElement::Clone() const { return std::make_unique<GroupTipsElement>(*this); }

std::string GroupTipsElement::ToString() const {
  const char* indent = "\n             ";
  // Each ID is followed by a space, the last one too: IDs a and b give "a b ", and an empty list
  // gives an empty text.
  std::string targets = internal::EachFollowedBy(target_user_id_list, " ", [](const std::string& id) { return id; });
  std::string extra;
  if (group_tips_type == 4 || group_tips_type == 5 || group_tips_type == 6) {
    extra = std::string(indent) + "group_info_change_list:";
    for (const auto& item : group_info_change_list) extra += "<" + item.ToString() + ">";
  } else if (group_tips_type == 7) {
    extra = std::string(indent) + "group_member_info_change_list:";
    for (const auto& item : group_member_info_change_list) extra += "<" + item.ToString() + ">";
  }
  // The count info is a plain member and so exists in every element; only the flag tells whether
  // it is worth printing.
  if (has_online_member_count_info) extra += indent + online_member_count_info.ToString();
  if (!group_counter_change_info_list.empty()) {
    extra = std::string(indent) + "group_counter_change_info_list:<" +
            internal::Join(group_counter_change_info_list, ",",
                           [](const GroupCounterChangeInfo& info) { return info.ToString(); }) +
            ">";
  }
  return internal::Format(
      "[group_tips] group_tips_type::%s\n             group_id:%s|group_type:%s\n             operator_user_id:%s|"
      "target_user_id_list:%s%s",
      GroupTipsTypeToString(group_tips_type).c_str(), group_id.c_str(), group_type.c_str(),
      operator_user_id.c_str(), targets.c_str(), extra.c_str());
}

}  // namespace im
