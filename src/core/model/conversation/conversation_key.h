// im::ConversationKey: the identity of a conversation (type and the peer's
// user ID or the group ID). Every map and set keyed by conversation orders
// by it. A plain value type.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_KEY_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_KEY_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ConversationKey {
 public:
  ConversationKey();
  ConversationKey(int32_t conversation_type, std::string conversation_id);
  ConversationKey(const ConversationKey&);
  ConversationKey(ConversationKey&&) noexcept;
  ConversationKey& operator=(const ConversationKey&);
  ConversationKey& operator=(ConversationKey&&) noexcept;
  virtual ~ConversationKey();

  // Byte-wise order of the texts "<type in decimal>_<ID>" (so type 10 sorts
  // before type 2). Consistent with ==: the text names one key only.
  bool operator<(const ConversationKey& other) const;
  bool operator==(const ConversationKey& other) const;
  bool operator!=(const ConversationKey& other) const { return !(*this == other); }
  // Type not 0 and ID not empty.
  bool IsValid() const;
  // The type's text, "_" and the ID, for example "c2c_alice".
  std::string ToString() const;

  // 1 C2C, 2 group.
  int32_t conversation_type = 0;
  // The peer's user ID (C2C) or the group ID.
  std::string conversation_id;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_KEY_H_
