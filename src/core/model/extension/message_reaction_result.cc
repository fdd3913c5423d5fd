/*
 * Renders a whole reaction query as text: each message's entry is turned into text by its own
 * ToString, the pieces are joined, and the overall code and message go in front.
 */
#include "core/model/extension/message_reaction_result.h"

#include "core/model/internal/text_format.h"

namespace im {

MessageReactionResult::MessageReactionResult() = default;
MessageReactionResult::MessageReactionResult(const MessageReactionResult&) = default;
MessageReactionResult::MessageReactionResult(MessageReactionResult&&) noexcept = default;
MessageReactionResult& MessageReactionResult::operator=(const MessageReactionResult&) = default;
MessageReactionResult& MessageReactionResult::operator=(MessageReactionResult&&) noexcept = default;
MessageReactionResult::~MessageReactionResult() = default;

// Both the items and the fields inside them are separated by "|", so the text is meant for
// reading, not for splitting back into fields.
std::string MessageReactionResult::ToString() const {
  std::string items = internal::Join(reaction_result_item_list, "|",
                                     [](const MessageReactionResultItem& item) { return item.ToString(); });
  return internal::Format("error_code:%u|error_message:%s|reaction_result_item_list:%s", error_code,
                          error_message.c_str(), items.c_str());
}

}  // namespace im
