// im::ConversationGroup: one conversation group (name and number). Ordered by
// its number alone. A plain value type.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_GROUP_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_GROUP_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ConversationGroup {
 public:
  ConversationGroup();
  ConversationGroup(const ConversationGroup&);
  ConversationGroup(ConversationGroup&&) noexcept;
  ConversationGroup& operator=(const ConversationGroup&);
  ConversationGroup& operator=(ConversationGroup&&) noexcept;
  virtual ~ConversationGroup();

  // By group_id only: groups with one number and different names are the
  // same key.
  bool operator<(const ConversationGroup& other) const;

  std::string group_name;
  uint64_t group_id = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_GROUP_H_
