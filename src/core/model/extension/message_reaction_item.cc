/*
 * Gives a one-line text of a reaction with its id and total, and defines the value type's special
 * members.
 */
#include "core/model/extension/message_reaction_item.h"

#include "core/model/internal/text_format.h"

namespace im {

MessageReactionItem::MessageReactionItem() = default;
MessageReactionItem::MessageReactionItem(const MessageReactionItem&) = default;
MessageReactionItem::MessageReactionItem(MessageReactionItem&&) noexcept = default;
MessageReactionItem& MessageReactionItem::operator=(const MessageReactionItem&) = default;
MessageReactionItem& MessageReactionItem::operator=(MessageReactionItem&&) noexcept = default;
MessageReactionItem::~MessageReactionItem() = default;

// The three user lists are left out. A reaction "ok" with a total of 12 prints
// "reaction_id:ok|total_user_count:12", however many users are listed.
std::string MessageReactionItem::ToString() const {
  return internal::Format("reaction_id:%s|total_user_count:%u", reaction_id.c_str(), total_user_count);
}

}  // namespace im
