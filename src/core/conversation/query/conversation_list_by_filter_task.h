// ConversationListByFilterTask: one running filtered page of the
// conversation list; identical requests that arrive while it runs join it.
// Held by ConversationQuery's task map and by its pending steps; logic
// thread only.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_FILTER_TASK_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_FILTER_TASK_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "platform/base/callback.h"

struct ConversationListByFilterTask {
  // (code, message, the caller's own copies, next sequence, is finished).
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Conversation>> conversations,
                                           uint64_t next_sequence, bool is_finished)>;

  // Hash of the filter's text; for log lines only.
  uint64_t task_id = 0;
  im::ConversationListFilter filter;
  std::deque<Callback> callbacks;
  int32_t code = 0;
  std::string message = "OK";
  std::vector<std::shared_ptr<im::Conversation>> conversations;
  uint64_t next_sequence = 0;
  bool is_finished = false;
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_LIST_BY_FILTER_TASK_H_
