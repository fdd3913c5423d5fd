/*
 * Copies and describes a bundle of messages. Copy assignment and Clone both rest on the copy
 * constructor, which holds the one deep-copy path; moves hand over the message pointers instead.
 */
#include "core/model/element/relay_element.h"

#include "core/model/internal/text_format.h"

namespace im {

RelayElement::RelayElement() { element_type = kElementTypeMerger; }

// Written by hand because a list of unique_ptr cannot be copied; a new field must be added here,
// or copies lose it.
RelayElement::RelayElement(const RelayElement& other)
    : MessageBaseElement(other),
      title(other.title),
      compatible_text(other.compatible_text),
      abstract_list(other.abstract_list),
      relay_pb_key(other.relay_pb_key),
      relay_json_key(other.relay_json_key),
      relay_buffer(other.relay_buffer),
      message_number(other.message_number),
      layer_over_limit(other.layer_over_limit),
      message_key(other.message_key) {
  message_list.reserve(other.message_list.size());
  for (const auto& message : other.message_list) {
    // Null entries are skipped: three entries with one null become two.
    if (message) message_list.push_back(message->Clone());
  }
}

RelayElement::RelayElement(RelayElement&&) noexcept = default;

RelayElement& RelayElement::operator=(const RelayElement& other) {
  if (this == &other) return *this;
  // Cloning finishes before this object changes, so a clone that throws leaves it intact.
  RelayElement copy(other);
  *this = std::move(copy);
  return *this;
}

RelayElement& RelayElement::operator=(RelayElement&&) noexcept = default;
RelayElement::~RelayElement() = default;

std::string RelayElement::GetDescription() const {
  std::string text = title;
  // Title Trip with lines a and b gives "Trip a b".
  for (const std::string& line : abstract_list) text += " " + line;
  return text;
}

std::unique_ptr<MessageBaseElement> RelayElement::Clone() const {
  return std::make_unique<RelayElement>(*this);
}

std::string RelayElement::ToString() const {
  return internal::Format("[relay] title:%s\n", title.c_str());
}

}  // namespace im
