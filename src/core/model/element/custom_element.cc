/*
 * Holds the app's payload behind the element interface: the description serves as the summary, and
 * the log text shows sizes only.
 */
#include "core/model/element/custom_element.h"

#include "core/model/internal/text_format.h"

namespace im {

CustomElement::CustomElement() { element_type = kElementTypeCustom; }
CustomElement::CustomElement(const CustomElement&) = default;
CustomElement::CustomElement(CustomElement&&) noexcept = default;
CustomElement& CustomElement::operator=(const CustomElement&) = default;
CustomElement& CustomElement::operator=(CustomElement&&) noexcept = default;
CustomElement::~CustomElement() = default;

std::string CustomElement::GetDescription() const { return description; }

// Copying the full type keeps all four strings, which the base Clone would slice off.
std::unique_ptr<MessageBaseElement> CustomElement::Clone() const { return std::make_unique<CustomElement>(*this); }

std::string CustomElement::ToString() const {
  // These are byte counts, so zero bytes inside the payload are counted too.
  return internal::Format("[custom] data size:%zu|description size:%zu", data.size(), description.size());
}

}  // namespace im
