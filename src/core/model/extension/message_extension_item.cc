/*
 * Builds the text forms of one extension, a full one and a brief one, and defines the defaulted
 * special members here. Both forms read the fields as they stand and change nothing.
 */
#include "core/model/extension/message_extension_item.h"

#include "core/model/internal/text_format.h"

namespace im {

MessageExtensionItem::MessageExtensionItem() = default;
MessageExtensionItem::MessageExtensionItem(const MessageExtensionItem&) = default;
MessageExtensionItem::MessageExtensionItem(MessageExtensionItem&&) noexcept = default;
MessageExtensionItem& MessageExtensionItem::operator=(const MessageExtensionItem&) = default;
MessageExtensionItem& MessageExtensionItem::operator=(MessageExtensionItem&&) noexcept = default;
MessageExtensionItem::~MessageExtensionItem() = default;

// With key "k", value "v" and sequence 3 the text is "key:k|sequence:3|value:v".
std::string MessageExtensionItem::ToString() const {
  return internal::Format("key:%s|sequence:%u|value:%s", key.c_str(), sequence, value.c_str());
}

// Same text without the value, which can be long.
std::string MessageExtensionItem::ToBriefString() const {
  return internal::Format("key:%s|sequence:%u", key.c_str(), sequence);
}

}  // namespace im
