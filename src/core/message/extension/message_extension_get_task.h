// MessageExtensionGetTask: one pending read of one message's extensions:
// the callers that wait for it and what the pages answered so far. Shared
// by MessageExtension's read queue and the pending step; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_GET_TASK_H_
#define NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_GET_TASK_H_

#include <cstdint>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/message/message_key.h"

struct MessageExtensionGetTask {
  using Callback = ModuleCallback<const std::vector<im::MessageExtensionItem>&>;

  // The message read; its tiny IDs are filled in before the first request.
  im::MessageKey message_key;
  // First the stored extension sequence, then the one the last page reached.
  uint32_t sequence = 0;
  std::vector<im::MessageExtensionItem> local_extensions;
  // Every page's items, in arrival order.
  std::vector<im::MessageExtensionItem> server_extensions;
  // Pages asked for so far (bounded).
  uint32_t pages = 0;
  std::vector<Callback> callbacks;
};

#endif  // NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_GET_TASK_H_
