// ConversationContentCodec: the "content" blob of a row of the conversation
// table: the conversation's draft and its unread group mentions, as one
// protocol-buffer message:
//
//   2 draft custom info, 3 draft edit time, 4 repeated storage element of the
//   draft's message, 11 repeated mention {1 repeated mention type, 2 group
//   ID, 3 at-message sequence, 4 at-from tiny ID, 5 sender tiny ID,
//   6 receiver tiny ID, 7 message sequence, 8 message random}
//
// The draft's message elements are in the message table's storage element
// form (MessageContentCodec). Stateless; made where it is needed, any thread.
#ifndef NEROVA_CORE_CONVERSATION_BLOB_CONVERSATION_CONTENT_CODEC_H_
#define NEROVA_CORE_CONVERSATION_BLOB_CONVERSATION_CONTENT_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/conversation/draft_message.h"
#include "core/model/group/group_at_info.h"

class ConversationContentCodec {
 public:
  // A blob above this size is not written.
  static constexpr size_t kMaxByteSize = 102400;

  // The blob; empty when there is neither a draft nor a mention, when it
  // would exceed kMaxByteSize ("invalid byte_size:%u") or when the write
  // fails ("encode buffer failed").
  std::vector<uint8_t> Encode(const im::DraftMessage* draft, const std::vector<im::GroupAtInfo>& at_list) const;
  // The draft; null for an empty or damaged blob and when its custom info,
  // edit time and message are all empty.
  std::unique_ptr<im::DraftMessage> DecodeDraftMessage(const std::vector<uint8_t>& blob) const;
  // The mentions in stored order; empty for an empty or damaged blob.
  std::vector<im::GroupAtInfo> DecodeGroupAtInfoList(const std::vector<uint8_t>& blob) const;
};

#endif  // NEROVA_CORE_CONVERSATION_BLOB_CONVERSATION_CONTENT_CODEC_H_
