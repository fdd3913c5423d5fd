/*
 * Makes a text element whose content doubles as its summary, while the log text gives just its
 * size.
 */
#include "core/model/element/text_element.h"

#include "core/model/internal/text_format.h"

namespace im {

TextElement::TextElement() { element_type = kElementTypeText; }
TextElement::TextElement(const TextElement&) = default;
TextElement::TextElement(TextElement&&) noexcept = default;
TextElement& TextElement::operator=(const TextElement&) = default;
TextElement& TextElement::operator=(TextElement&&) noexcept = default;
TextElement::~TextElement() = default;

std::string TextElement::GetDescription() const { return content; }

std::unique_ptr<MessageBaseElement> TextElement::Clone() const { return std::make_unique<TextElement>(*this); }

// size() counts bytes, not characters: a single three-byte UTF-8 character prints 3.
std::string TextElement::ToString() const { return internal::Format("[text] content size:%zu", content.size()); }

}  // namespace im
