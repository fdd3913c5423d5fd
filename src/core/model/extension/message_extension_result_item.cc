/*
 * Turns the outcome for one extension key into text, with or without the extension's value. The
 * code and message of the result come first, followed by the fields of the nested extension, read
 * directly from it.
 */
#include "core/model/extension/message_extension_result_item.h"

#include "core/model/internal/text_format.h"

namespace im {

MessageExtensionResultItem::MessageExtensionResultItem() = default;
MessageExtensionResultItem::MessageExtensionResultItem(const MessageExtensionResultItem&) = default;
MessageExtensionResultItem::MessageExtensionResultItem(MessageExtensionResultItem&&) noexcept = default;
MessageExtensionResultItem& MessageExtensionResultItem::operator=(const MessageExtensionResultItem&) = default;
MessageExtensionResultItem& MessageExtensionResultItem::operator=(MessageExtensionResultItem&&) noexcept = default;
MessageExtensionResultItem::~MessageExtensionResultItem() = default;

// The nested fields get an "extension_" prefix instead of going through extension.ToString(), so a
// change to the format of MessageExtensionItem does not reach this text and has to be made here
// too.
std::string MessageExtensionResultItem::ToString() const {
  return internal::Format("error_code:%u|error_message:%s|extension_key:%s|extension_sequence:%u|extension_value:%s",
                          error_code, error_message.c_str(), extension.key.c_str(), extension.sequence,
                          extension.value.c_str());
}

std::string MessageExtensionResultItem::ToBriefString() const {
  return internal::Format("error_code:%u|error_message:%s|extension_key:%s|extension_sequence:%u", error_code,
                          error_message.c_str(), extension.key.c_str(), extension.sequence);
}

}  // namespace im
