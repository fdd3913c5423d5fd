// ConversationMarkListCodec: the bodies of "Recentcontact.GetContactGroup_PB",
// the pages of the marks, custom data and conversation groups that the
// server keeps per conversation.
//
// Request: 1 uint64 the login user's tiny ID, 2 uint64 the time stamp of
// the last complete run, 3 uint64 the page cursor (0 first).
// Answer: 1 repeated {1 type, 2 peer tiny ID (type 1), 3 group ID (other
// types), 4 mark, 5 custom data, 6 repeated conversation group IDs};
// 2 1 on the last page; 3 the time stamp to save; 4 the next cursor;
// 1001 result code; 1002 error text.
//
// Stateless; used on the logic thread by ConversationMarkListSynchronizer.
#ifndef NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_CODEC_H_
#define NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation_change/conversation_item.h"

// One decoded page; user IDs of the items are not filled.
struct ConversationMarkListPage {
  uint32_t code = 0;
  std::string error_message;
  std::vector<im::ConversationItem> items;
  bool is_last_page = false;
  uint64_t timestamp = 0;
  uint64_t next_cursor = 0;
};

class ConversationMarkListCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(uint64_t self_tiny_id, uint64_t last_timestamp,
                                                                uint64_t cursor);
  // A body that does not parse (an empty one included): 6001 "decode pb
  // failed" and no items.
  static ConversationMarkListPage Decode(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_CODEC_H_
