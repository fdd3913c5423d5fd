// Decodes arbitrary bytes as the "content" blob of a conversation row (the
// draft and the unread mentions); what decodes is encoded again and must
// decode to the same mentions. Damaged blobs must read as nothing, never
// crash or read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/conversation/blob/conversation_content_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> blob(data, data + size);
  ConversationContentCodec codec;
  std::unique_ptr<im::DraftMessage> draft = codec.DecodeDraftMessage(blob);
  std::vector<im::GroupAtInfo> mentions = codec.DecodeGroupAtInfoList(blob);
  const std::vector<uint8_t> again = codec.Encode(draft.get(), mentions);
  if (again.size() > ConversationContentCodec::kMaxByteSize) __builtin_trap();
  if (!again.empty()) {
    std::vector<im::GroupAtInfo> reread = codec.DecodeGroupAtInfoList(again);
    if (reread.size() != mentions.size()) __builtin_trap();
    for (size_t i = 0; i < reread.size(); ++i) {
      if (reread[i].at_types != mentions[i].at_types || reread[i].group_id != mentions[i].group_id ||
          reread[i].message_sequence != mentions[i].message_sequence) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
