// im::MessageReactionResult: the overall result of a reaction query with one
// entry per message. A plain value type.
#ifndef NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_H_
#define NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/extension/message_reaction_result_item.h"

namespace im {

class NEROVA_CORE_API MessageReactionResult {
 public:
  MessageReactionResult();
  MessageReactionResult(const MessageReactionResult&);
  MessageReactionResult(MessageReactionResult&&) noexcept;
  MessageReactionResult& operator=(const MessageReactionResult&);
  MessageReactionResult& operator=(MessageReactionResult&&) noexcept;
  virtual ~MessageReactionResult();

  // "error_code:%u|error_message:%s|reaction_result_item_list:%s", the items
  // joined by "|".
  std::string ToString() const;

  uint32_t error_code = 0;
  std::string error_message;
  std::vector<MessageReactionResultItem> reaction_result_item_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_RESULT_H_
