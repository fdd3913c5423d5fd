// im::MessageReactionResultItem: the reactions of one message. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_ITEM_H_
#define NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/message/message_key.h"

namespace im {

// Holds its key and reactions by value, so a copy duplicates everything below it, including the
// user lists of each reaction.
class NEROVA_CORE_API MessageReactionResultItem {
 public:
  MessageReactionResultItem();
  MessageReactionResultItem(const MessageReactionResultItem&);
  // A growing std::vector moves its elements only if this is noexcept; otherwise it would copy
  // each entry of a MessageReactionResult.
  MessageReactionResultItem(MessageReactionResultItem&&) noexcept;
  MessageReactionResultItem& operator=(const MessageReactionResultItem&);
  MessageReactionResultItem& operator=(MessageReactionResultItem&&) noexcept;
  virtual ~MessageReactionResultItem();

  // "error_code:%u|error_message:%s|message_key:%s|reaction_item_list:%s", the
  // items joined by ",".
  std::string ToString() const;

  // 0 success.
  uint32_t error_code = 0;
  std::string error_message;
  // Tells which message error_code and the reactions belong to.
  MessageKey message_key;
  std::vector<MessageReactionItem> reaction_item_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_ITEM_H_
