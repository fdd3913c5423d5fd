// im::MessageSearchResultItem: one conversation of a message search result
// with its matching messages (owned). A value type; copying clones every
// message. Used by the search module, not part of the app-facing types.
#ifndef NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_RESULT_ITEM_H_
#define NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_RESULT_ITEM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/message/message.h"

namespace im {

class NEROVA_CORE_API MessageSearchResultItem {
 public:
  MessageSearchResultItem();
  MessageSearchResultItem(const MessageSearchResultItem& other);
  MessageSearchResultItem(MessageSearchResultItem&&) noexcept;
  // Drops its own messages and takes clones of the other's.
  MessageSearchResultItem& operator=(const MessageSearchResultItem& other);
  MessageSearchResultItem& operator=(MessageSearchResultItem&&) noexcept;
  virtual ~MessageSearchResultItem();

  // 1 C2C, 2 group.
  int32_t conversation_type = 0;
  std::string conversation_id;
  // Matching messages in the conversation.
  uint32_t message_count = 0;
  // Time of the first message of message_list (server time, else client time).
  uint64_t message_time = 0;
  std::vector<std::unique_ptr<Message>> message_list;
};

// The order of search results: later message_time first; on equal times the
// greater conversation ID (byte-wise), then the greater message count, then
// the greater conversation type.
NEROVA_CORE_API bool MessageSearchResultItemGreater(const MessageSearchResultItem& a, const MessageSearchResultItem& b);

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_RESULT_ITEM_H_
