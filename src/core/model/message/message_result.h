// im::MessageResult: what the engine's send and local-insert operations
// return at once: the key stamped on the message and the sender's profile. A
// plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_MESSAGE_RESULT_H_
#define NEROVA_CORE_MODEL_MESSAGE_MESSAGE_RESULT_H_


#include "core/foundation/export/core_api.h"
#include "core/model/message/message_key.h"
#include "core/model/user/user_info.h"

namespace im {

class NEROVA_CORE_API MessageResult {
 public:
  MessageResult();
  MessageResult(const MessageResult&);
  MessageResult(MessageResult&&) noexcept;
  MessageResult& operator=(const MessageResult&);
  MessageResult& operator=(MessageResult&&) noexcept;
  virtual ~MessageResult();

  MessageKey message_key;
  // Profile of the logged-in user as sender.
  UserInfo sender_info;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_MESSAGE_RESULT_H_
