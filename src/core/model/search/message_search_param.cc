/*
 * Handles copying, comparing and resetting a message search request. The conversation key is held
 * by unique_ptr, so the copy operations are written out field by field, while moves are defaulted
 * and leave the source without a key. A field added to the class must also be added to both copy
 * operations, and to IsEqualTo if it changes which messages match.
 */
#include "core/model/search/message_search_param.h"

namespace im {

MessageSearchParam::MessageSearchParam() = default;

// Dereferences the source key only when there is one; the copy gets its own object, so changing
// either key later leaves the other alone.
MessageSearchParam::MessageSearchParam(const MessageSearchParam& other)
    : keyword_list(other.keyword_list),
      keyword_list_match_type(other.keyword_list_match_type),
      sender_user_id_list(other.sender_user_id_list),
      message_type_list(other.message_type_list),
      conversation_key(other.conversation_key
                           ? std::make_unique<ConversationKey>(*other.conversation_key)
                           : nullptr),
      search_time_position(other.search_time_position),
      search_time_period(other.search_time_period),
      page_index(other.page_index),
      page_size(other.page_size),
      search_count(other.search_count),
      search_cursor(other.search_cursor) {}

MessageSearchParam::MessageSearchParam(MessageSearchParam&&) noexcept = default;

MessageSearchParam& MessageSearchParam::operator=(const MessageSearchParam& other) {
  if (this == &other) return *this;
  keyword_list = other.keyword_list;
  keyword_list_match_type = other.keyword_list_match_type;
  sender_user_id_list = other.sender_user_id_list;
  message_type_list = other.message_type_list;
  if (other.conversation_key) conversation_key = std::make_unique<ConversationKey>(*other.conversation_key);
  search_time_position = other.search_time_position;
  search_time_period = other.search_time_period;
  page_index = other.page_index;
  page_size = other.page_size;
  search_count = other.search_count;
  search_cursor = other.search_cursor;
  return *this;
}

MessageSearchParam& MessageSearchParam::operator=(MessageSearchParam&&) noexcept = default;
MessageSearchParam::~MessageSearchParam() = default;

bool MessageSearchParam::IsEqualTo(const MessageSearchParam& other) const {
  // The both-null case comes first, and keys are dereferenced only when both exist; one key
  // against null gives false.
  bool same_conversation = (!conversation_key && !other.conversation_key) ||
                           (conversation_key && other.conversation_key &&
                            *conversation_key == *other.conversation_key);
  return keyword_list == other.keyword_list && sender_user_id_list == other.sender_user_id_list &&
         message_type_list == other.message_type_list &&
         keyword_list_match_type == other.keyword_list_match_type && same_conversation &&
         search_time_position == other.search_time_position &&
         search_time_period == other.search_time_period;
}

// Assigning a temporary selects the move assignment, which replaces the conversation key with null
// along with resetting the other fields.
void MessageSearchParam::Clear() { *this = MessageSearchParam(); }

}  // namespace im
