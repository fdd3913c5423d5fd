// im::MessageExtensionItem: one extension (key and value) of a message. A
// plain value type.
#ifndef NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_ITEM_H_
#define NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_ITEM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API MessageExtensionItem {
 public:
  MessageExtensionItem();
  MessageExtensionItem(const MessageExtensionItem&);
  MessageExtensionItem(MessageExtensionItem&&) noexcept;
  MessageExtensionItem& operator=(const MessageExtensionItem&);
  MessageExtensionItem& operator=(MessageExtensionItem&&) noexcept;
  virtual ~MessageExtensionItem();

  // "key:%s|sequence:%u".
  std::string ToBriefString() const;

  // "key:%s|sequence:%u|value:%s".
  std::string ToString() const;

  std::string key;
  std::string value;
  // Version of the key on the server.
  uint32_t sequence = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_EXTENSION_MESSAGE_EXTENSION_ITEM_H_
