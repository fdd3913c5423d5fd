// SearchTask: one cloud search request while it waits in MessageSearch's
// queue and while it runs: its checked parameter, the tiny IDs found for
// it, everything the server answered, the merged results and the page
// handed back, and the caller's callback. Shared by the queue and by every
// step of the request still pending; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SEARCH_SEARCH_TASK_H_
#define NEROVA_CORE_MESSAGE_SEARCH_SEARCH_TASK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/message/message.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"

using CloudSearchCallback =
    ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&>;
using SearchResultMap = std::map<im::ConversationKey, im::MessageSearchResultItem>;

struct SearchTask {
  // Set when the task starts; a step whose task number is no longer the
  // current one belongs to a search that was ended.
  uint32_t task_number = 0;
  im::MessageSearchParam param;
  // Result entries to hand back: conversations for a search of all
  // conversations, messages for a conversation search.
  uint32_t search_count = 0;
  uint64_t peer_tiny_id = 0;
  std::vector<uint64_t> sender_tiny_ids;
  uint32_t total_count = 0;
  // Server requests made so far (bounded).
  uint32_t requests = 0;
  std::vector<std::shared_ptr<im::Message>> server_messages;
  SearchResultMap results;
  std::string result_cursor;
  std::vector<im::MessageSearchResultItem> result_items;
  CloudSearchCallback callback;
};

#endif  // NEROVA_CORE_MESSAGE_SEARCH_SEARCH_TASK_H_
