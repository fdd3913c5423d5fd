/*
 * Implements the group system notice as a message element that sets its own kind, can be copied
 * through the base class and renders itself as text. The text has a part common to the notices,
 * then an extra line for two notice types.
 */
#include "core/model/group_element/group_system_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupSystemElement::GroupSystemElement() { element_type = kElementTypeGroupSystem; }
GroupSystemElement::GroupSystemElement(const GroupSystemElement&) = default;
GroupSystemElement::GroupSystemElement(GroupSystemElement&&) noexcept = default;
GroupSystemElement& GroupSystemElement::operator=(const GroupSystemElement&) = default;
GroupSystemElement& GroupSystemElement::operator=(GroupSystemElement&&) noexcept = default;
GroupSystemElement::~GroupSystemElement() = default;

// The copy keeps the concrete type, and the caller owns it.
std::unique_ptr<MessageBaseElement> GroupSystemElement::Clone() const { return std::make_unique<GroupSystemElement>(*this); }

std::string GroupSystemElement::ToString() const {
  // Target lists, topic IDs and the ban time are not printed, whatever the notice type.
  std::string text = internal::Format(
      "[group_system] group_system_type:%s\n               group_id:%s\n               operate_reason:%s|custom_info:%s\n"
      "               operator_user_id:%s\n               operator_platform:%s",
      GroupSystemNoticeTypeToString(group_system_type).c_str(), group_id.c_str(), operate_reason.c_str(),
      custom_info.c_str(), operator_user_id.c_str(), operator_platform.c_str());
  // The receive option and the receipts are written for their own notice type alone, since they
  // carry no meaning for the others.
  if (group_system_type == 20) {
    text += "\n               group_message_recv_option:" + MessageReceiveOptionToString(group_message_recv_option);
  } else if (group_system_type == 19) {
    text += "\n               group_message_read_receipt:";
    for (const auto& receipt : group_message_read_receipt_list) text += "<" + receipt.ToString() + ">";
  }
  return text;
}

}  // namespace im
