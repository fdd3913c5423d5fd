// im::MessageSearchParam: a message search request (keywords, senders,
// element kinds, one conversation or all, a time window, paging). A value
// type; copying copies the conversation key.
#ifndef NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_PARAM_H_
#define NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_PARAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/conversation/conversation_key.h"

namespace im {

class NEROVA_CORE_API MessageSearchParam {
 public:
  MessageSearchParam();
  // Copies every field; the conversation key becomes a new equal key.
  MessageSearchParam(const MessageSearchParam& other);
  MessageSearchParam(MessageSearchParam&&) noexcept;
  // Replaces the conversation key only when the source has one.
  MessageSearchParam& operator=(const MessageSearchParam& other);
  MessageSearchParam& operator=(MessageSearchParam&&) noexcept;
  virtual ~MessageSearchParam();

  // The same search: equal keyword, sender and kind lists (in order), match
  // type, conversation (both absent, or both present with equal keys), time
  // position and period. The paging fields take no part, so a request for a
  // further page counts as the same search.
  bool IsEqualTo(const MessageSearchParam& other) const;
  // Every field back to its default.
  void Clear();

  std::vector<std::string> keyword_list;
  // 0 a message matches any keyword, 1 it must match all.
  uint32_t keyword_list_match_type = 0;
  std::vector<std::string> sender_user_id_list;
  std::vector<uint32_t> message_type_list;
  // Only this conversation; null for all.
  std::unique_ptr<ConversationKey> conversation_key;
  // Seconds to search back from; 0 now.
  uint64_t search_time_position = 0;
  // Length of the window in seconds; 0 unlimited.
  uint64_t search_time_period = 0;
  uint32_t page_index = 0;
  uint32_t page_size = 0;
  uint32_t search_count = 0;
  std::string search_cursor;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SEARCH_MESSAGE_SEARCH_PARAM_H_
