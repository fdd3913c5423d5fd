/*
 * Gives the filter value its null test, its ordering and its log text. The ordering reads all
 * eight fields, so two filters share one map key only when every field matches; a change of cursor
 * or page size alone makes a new key.
 */
#include "core/model/conversation/conversation_list_filter.h"

#include <tuple>

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

ConversationListFilter::ConversationListFilter() = default;
ConversationListFilter::ConversationListFilter(const ConversationListFilter&) = default;
ConversationListFilter::ConversationListFilter(ConversationListFilter&&) noexcept = default;
ConversationListFilter& ConversationListFilter::operator=(const ConversationListFilter&) = default;
ConversationListFilter& ConversationListFilter::operator=(ConversationListFilter&&) noexcept = default;
ConversationListFilter::~ConversationListFilter() = default;

bool ConversationListFilter::IsNull() const {
  return conversation_type == 0 && mark_type == 0 && conversation_group_name.empty() &&
         !has_unread_count && !has_group_at_info && last_sequence == 0 && count == 0;
}

bool ConversationListFilter::operator<(const ConversationListFilter& other) const {
  // std::tie compares by reference, copying no string, and the first unequal pair decides: with
  // equal types and marks, has_unread_count false sorts before true. Both lists must name the same
  // fields in the same order, or the strict weak ordering that map keys need breaks.
  return std::tie(conversation_type, mark_type, has_unread_count, has_group_at_info, last_sequence,
                  count, conversation_group_id, conversation_group_name) <
         std::tie(other.conversation_type, other.mark_type, other.has_unread_count,
                  other.has_group_at_info, other.last_sequence, other.count,
                  other.conversation_group_id, other.conversation_group_name);
}

std::string ConversationListFilter::ToString() const {
  // Any temporary string behind a c_str() here lives until the full expression ends, so Format can
  // still read it.
  return internal::Format(
      "conversation_type:%s|mark_type:%llu|conversation_group_name:%s|conversation_group_id:%llu|"
      "has_unread_count:%s|has_group_at_info:%s|last_sequence:%llu|count:%u",
      ConversationTypeToString(conversation_type).c_str(), internal::Ull(mark_type),
      conversation_group_name.c_str(), internal::Ull(conversation_group_id),
      BoolToString(has_unread_count).c_str(), BoolToString(has_group_at_info).c_str(),
      internal::Ull(last_sequence), count);
}

}  // namespace im
