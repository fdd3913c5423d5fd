/*
 * Copies search result items deeply and defines their sort order. Messages are owned through
 * unique_ptr, so copying clones them, while moving hands over the pointers.
 */
#include "core/model/search/message_search_result_item.h"

namespace im {

MessageSearchResultItem::MessageSearchResultItem() = default;

MessageSearchResultItem::MessageSearchResultItem(const MessageSearchResultItem& other)
    : conversation_type(other.conversation_type),
      conversation_id(other.conversation_id),
      message_count(other.message_count),
      message_time(other.message_time) {
  message_list.reserve(other.message_list.size());
  for (const auto& message : other.message_list) {
    // Null entries are skipped, so the copied list can be shorter than the source's.
    if (message) message_list.push_back(message->Clone());
  }
}

MessageSearchResultItem::MessageSearchResultItem(MessageSearchResultItem&&) noexcept = default;

MessageSearchResultItem& MessageSearchResultItem::operator=(const MessageSearchResultItem& other) {
  if (this == &other) return *this;
  // Cloning finishes before this object changes; if it throws, the old content stays.
  MessageSearchResultItem copy(other);
  *this = std::move(copy);
  return *this;
}

MessageSearchResultItem& MessageSearchResultItem::operator=(MessageSearchResultItem&&) noexcept = default;
MessageSearchResultItem::~MessageSearchResultItem() = default;

// Strict at every step, so two equal items give false both ways, as std::sort requires.
// message_list takes no part.
bool MessageSearchResultItemGreater(const MessageSearchResultItem& a, const MessageSearchResultItem& b) {
  if (a.message_time != b.message_time) return a.message_time > b.message_time;
  if (a.conversation_id != b.conversation_id) return a.conversation_id > b.conversation_id;
  if (a.message_count != b.message_count) return a.message_count > b.message_count;
  return a.conversation_type > b.conversation_type;
}

}  // namespace im
