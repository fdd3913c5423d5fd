/*
 * Supplies the fallbacks for elements: empty texts and a Clone that copies just the base part.
 */
#include "core/model/element/message_base_element.h"

namespace im {

MessageBaseElement::MessageBaseElement() = default;
MessageBaseElement::MessageBaseElement(const MessageBaseElement&) = default;
MessageBaseElement::MessageBaseElement(MessageBaseElement&&) noexcept = default;
MessageBaseElement& MessageBaseElement::operator=(const MessageBaseElement&) = default;
MessageBaseElement& MessageBaseElement::operator=(MessageBaseElement&&) noexcept = default;
MessageBaseElement::~MessageBaseElement() = default;

std::string MessageBaseElement::GetDescription() const { return std::string(); }

std::string MessageBaseElement::ToString() const { return std::string(); }

std::unique_ptr<MessageBaseElement> MessageBaseElement::Clone() const {
  // Makes a MessageBaseElement whatever the object's real type, so a subclass with fields must
  // override Clone, or a copy through the base pointer loses them and keeps element_type alone.
  return std::make_unique<MessageBaseElement>(*this);
}

}  // namespace im
