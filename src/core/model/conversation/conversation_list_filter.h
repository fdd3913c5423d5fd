// im::ConversationListFilter: the filter and paging cursor of a conversation
// list query. A plain value type, ordered so that it can key a cache of
// query results.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_LIST_FILTER_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_LIST_FILTER_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ConversationListFilter {
 public:
  ConversationListFilter();
  ConversationListFilter(const ConversationListFilter&);
  ConversationListFilter(ConversationListFilter&&) noexcept;
  ConversationListFilter& operator=(const ConversationListFilter&);
  ConversationListFilter& operator=(ConversationListFilter&&) noexcept;
  virtual ~ConversationListFilter();

  // Nothing selected: type, mark type, last sequence and count 0, no group
  // name, both flags false (the conversation group ID is not looked at).
  bool IsNull() const;
  // Type (signed), mark type, has unread, has group at, last sequence,
  // count, group ID, then the group name byte-wise.
  bool operator<(const ConversationListFilter& other) const;
  // "conversation_type:%s|mark_type:%llu|conversation_group_name:%s|
  // conversation_group_id:%llu|has_unread_count:%s|has_group_at_info:%s|
  // last_sequence:%llu|count:%u".
  std::string ToString() const;

  // 0 not set, else the conversation type.
  int32_t conversation_type = 0;
  uint64_t mark_type = 0;
  std::string conversation_group_name;
  uint64_t conversation_group_id = 0;
  bool has_unread_count = false;
  bool has_group_at_info = false;
  // Paging cursor.
  uint64_t last_sequence = 0;
  // Page size.
  uint32_t count = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_LIST_FILTER_H_
