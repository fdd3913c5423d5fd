// im::MessageExtensionResultItem: the result for one extension key of a set
// or delete request. A plain value type.
#ifndef NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_RESULT_ITEM_H_
#define NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_RESULT_ITEM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/extension/message_extension_item.h"

namespace im {

class NEROVA_CORE_API MessageExtensionResultItem {
 public:
  MessageExtensionResultItem();
  MessageExtensionResultItem(const MessageExtensionResultItem&);
  MessageExtensionResultItem(MessageExtensionResultItem&&) noexcept;
  MessageExtensionResultItem& operator=(const MessageExtensionResultItem&);
  MessageExtensionResultItem& operator=(MessageExtensionResultItem&&) noexcept;
  virtual ~MessageExtensionResultItem();

  // As ToString without the value.
  std::string ToBriefString() const;

  // "error_code:%u|error_message:%s|extension_key:%s|extension_sequence:%u|
  // extension_value:%s".
  std::string ToString() const;

  // 0 success.
  uint32_t error_code = 0;
  std::string error_message;
  MessageExtensionItem extension;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_RESULT_ITEM_H_
