// SupplyConversationTask: one ConversationInfoSupplement::SupplyConversationInfo
// call while its provider answers are pending; shared by every pending
// answer. Logic thread only.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_SUPPLY_CONVERSATION_TASK_H_
#define NEROVA_CORE_CONVERSATION_QUERY_SUPPLY_CONVERSATION_TASK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "platform/base/callback.h"

struct SupplyConversationTask {
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Conversation>> conversations)>;

  // The usable conversations (C2C with a user ID, group with a group ID), in
  // request order; shared with the caller and filled in place.
  std::vector<std::shared_ptr<im::Conversation>> conversations;
  bool user_info_done = false;
  bool group_info_done = false;
  bool last_message_done = false;
  bool finished = false;
  uint64_t last_message_count = 0;
  Callback callback;
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_SUPPLY_CONVERSATION_TASK_H_
