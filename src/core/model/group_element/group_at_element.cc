/*
 * Implements the mention notice as a message element: it tags itself with its kind, copies itself
 * through the base-class interface and renders itself as text.
 */
#include "core/model/group_element/group_at_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

// Sets the inherited kind, which tells this element apart when it is held as a MessageBaseElement.
GroupAtElement::GroupAtElement() { element_type = kElementTypeGroupAt; }
GroupAtElement::GroupAtElement(const GroupAtElement&) = default;
GroupAtElement::GroupAtElement(GroupAtElement&&) noexcept = default;
GroupAtElement& GroupAtElement::operator=(const GroupAtElement&) = default;
GroupAtElement& GroupAtElement::operator=(GroupAtElement&&) noexcept = default;
GroupAtElement::~GroupAtElement() = default;

std::unique_ptr<MessageBaseElement> GroupAtElement::Clone() const { return std::make_unique<GroupAtElement>(*this); }

std::string GroupAtElement::ToString() const {
  // Each kind is followed by a space, the last one included; an empty list leaves at_type blank.
  std::string types = internal::EachFollowedBy(at_type_list, " ", [](int32_t t) { return GroupAtTypeToString(t); });
  return internal::Format(
      "[group_at] group_id:%s\n           at_from_tiny_id:%llu\n           at_message_sequence:%u\n           at_type:%s",
      group_id.c_str(), internal::Ull(at_from_tiny_id), at_message_sequence, types.c_str());
}

}  // namespace im
