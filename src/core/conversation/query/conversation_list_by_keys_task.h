// ConversationListByKeysTask: one read of conversations by key while its
// steps run. Shared by the pending steps of ConversationQuery; logic thread.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_KEYS_TASK_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_KEYS_TASK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/callback.h"

struct ConversationListByKeysTask {
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Conversation>> conversations)>;

  std::vector<im::ConversationKey> keys;
  uint32_t supply_conversation_type = 0;
  // Append an empty conversation for each key the table lacks.
  bool create_if_missing = false;
  Callback callback;
  std::vector<std::shared_ptr<im::Conversation>> conversations;
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_KEYS_TASK_H_
