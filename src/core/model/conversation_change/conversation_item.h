// im::ConversationItem: one conversation named in a conversation notice or a
// batch result. A plain value type, ordered for use as a map key.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_ITEM_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_ITEM_H_

#include <cstdint>
#include <set>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ConversationItem {
 public:
  ConversationItem();
  ConversationItem(const ConversationItem&);
  ConversationItem(ConversationItem&&) noexcept;
  ConversationItem& operator=(const ConversationItem&);
  ConversationItem& operator=(ConversationItem&&) noexcept;
  virtual ~ConversationItem();

  // By type (unsigned), then tiny ID; then by group ID when the group IDs
  // differ, else by user ID.
  bool operator<(const ConversationItem& other) const;

  // "conversation_type:c2c|user_id:%s, tiny_id:%llu" for C2C, else
  // "conversation_type:group|group_id:%s".
  std::string ToString() const;

  // 1 C2C, otherwise group.
  int32_t conversation_type = 0;
  std::string user_id;
  uint64_t tiny_id = 0;
  std::string group_id;
  // Mark bits after a mark change.
  uint64_t mark = 0;
  // Custom data after a change.
  std::string custom_data;
  std::set<uint64_t> conversation_group_ids;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_ITEM_H_
