/*
 * Renders the reactions of one message as text. It is the middle level of the nesting:
 * MessageReactionResult calls this ToString for each entry, and this one calls
 * MessageReactionItem::ToString for each reaction.
 */
#include "core/model/extension/message_reaction_result_item.h"

#include "core/model/internal/text_format.h"

namespace im {

MessageReactionResultItem::MessageReactionResultItem() = default;
MessageReactionResultItem::MessageReactionResultItem(const MessageReactionResultItem&) = default;
MessageReactionResultItem::MessageReactionResultItem(MessageReactionResultItem&&) noexcept = default;
MessageReactionResultItem& MessageReactionResultItem::operator=(const MessageReactionResultItem&) = default;
MessageReactionResultItem& MessageReactionResultItem::operator=(MessageReactionResultItem&&) noexcept = default;
MessageReactionResultItem::~MessageReactionResultItem() = default;

std::string MessageReactionResultItem::ToString() const {
  std::string items =
      internal::Join(reaction_item_list, ",", [](const MessageReactionItem& item) { return item.ToString(); });
  // The string returned by message_key.ToString() is a temporary that lives until the full
  // expression ends, so its c_str() stays valid while Format runs.
  return internal::Format("error_code:%u|error_message:%s|message_key:%s|reaction_item_list:%s", error_code,
                          error_message.c_str(), message_key.ToString().c_str(), items.c_str());
}

}  // namespace im
