// Decodes arbitrary bytes as the stored content blob of a message and as
// each side blob of the message table; a blob that decodes is encoded again
// (within the size limit, or refused). Damaged blobs must fail cleanly,
// never crash or read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/message/store/message_storage_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> blob(data, data + size);
  MessageStorageCodec codec;
  im::Message message;
  if (codec.Decode(blob, &message)) {
    std::vector<uint8_t> again;
    if (codec.Encode(&message, &again) && again.size() > MessageStorageCodec::kMaxBlobSize) __builtin_trap();
    if (message.message_elements.size() > 1000) __builtin_trap();
  }
  MessageStorageCodec::ReadMemberList read;
  MessageStorageCodec::ReadMemberList unread;
  codec.DecodeGroupMessageReadMembers(blob, &read, &unread);
  std::vector<im::MessageExtensionItem> extensions;
  codec.DecodeMessageExtensions(blob, &extensions);
  std::vector<im::MessageReactionItem> reactions;
  codec.DecodeMessageReactions(blob, 8, &reactions);
  for (const im::MessageReactionItem& item : reactions) {
    if (item.user_id_list.size() > 8) __builtin_trap();
  }
  return 0;
}
