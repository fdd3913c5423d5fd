// KeyListReadTask: one running read of conversations by key, in pages of
// ConversationStorage::kKeysPerPage keys. Owned by the storage's task map
// from its start to its answer; logic thread only.
#ifndef NEROVA_CORE_CONVERSATION_STORE_KEY_LIST_READ_TASK_H_
#define NEROVA_CORE_CONVERSATION_STORE_KEY_LIST_READ_TASK_H_

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/callback.h"

struct KeyListReadTask {
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Conversation>> conversations)>;

  // The keys still to read, front first.
  std::deque<im::ConversationKey> keys;
  std::vector<std::shared_ptr<im::Conversation>> conversations;
  Callback callback;
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_KEY_LIST_READ_TASK_H_
