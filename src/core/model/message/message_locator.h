// im::MessageLocator: what a caller knows of a stored message when it asks
// for it by position (conversation, side, server stamps). A plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_MESSAGE_LOCATOR_H_
#define NEROVA_CORE_MODEL_MESSAGE_MESSAGE_LOCATOR_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/message/message_key.h"

namespace im {

class NEROVA_CORE_API MessageLocator {
 public:
  MessageLocator();
  MessageLocator(const MessageLocator&);
  MessageLocator(MessageLocator&&) noexcept;
  MessageLocator& operator=(const MessageLocator&);
  MessageLocator& operator=(MessageLocator&&) noexcept;
  virtual ~MessageLocator();

  // The key a message query looks for: the type and side copied; the ID
  // goes to group_id for a group, else to receiver_user_id when the user
  // sent the message, else to sender_user_id; the server stamps copied; the
  // other fields at their defaults.
  MessageKey ToMessageKey() const;

  // 1 C2C, 2 group.
  int32_t conversation_type = 0;
  // Group ID for a group; for C2C the peer's user ID.
  std::string conversation_id;
  bool is_message_sender = true;
  uint64_t server_time = 0;
  uint64_t sequence = 0;
  uint64_t random = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_MESSAGE_LOCATOR_H_
