/*
 * Orders conversation items as map keys and prints them for logs; mark, custom data and
 * conversation group IDs stay out of both.
 */
#include "core/model/conversation_change/conversation_item.h"

#include "core/model/internal/text_format.h"

namespace im {

ConversationItem::ConversationItem() = default;
ConversationItem::ConversationItem(const ConversationItem&) = default;
ConversationItem::ConversationItem(ConversationItem&&) noexcept = default;
ConversationItem& ConversationItem::operator=(const ConversationItem&) = default;
ConversationItem& ConversationItem::operator=(ConversationItem&&) noexcept = default;
ConversationItem::~ConversationItem() = default;

bool ConversationItem::operator<(const ConversationItem& other) const {
  // The unsigned comparison puts negative types last: -1 becomes 4294967295.
  uint32_t type = static_cast<uint32_t>(conversation_type);
  uint32_t other_type = static_cast<uint32_t>(other.conversation_type);
  if (type != other_type) return type < other_type;
  if (tiny_id != other.tiny_id) return tiny_id < other.tiny_id;
  if (group_id != other.group_id) return group_id < other.group_id;
  // Reached only when type, tiny ID and group ID are all equal, so the user ID breaks the last
  // tie.
  return user_id < other.user_id;
}

std::string ConversationItem::ToString() const {
  // Each value but 1 prints as a group, the default 0 included.
  if (conversation_type == 1) {
    return internal::Format("conversation_type:c2c|user_id:%s, tiny_id:%llu", user_id.c_str(), internal::Ull(tiny_id));
  }
  return internal::Format("conversation_type:group|group_id:%s", group_id.c_str());
}

}  // namespace im
