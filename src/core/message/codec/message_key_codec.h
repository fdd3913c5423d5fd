// MessageKeyCodec: the key of a conversation's last message as kept in the
// blob column "last_message_key" of the table "session":
//
//   1 uint32 message type, 2 bool is sender, 3 sender user ID, 4 receiver
//   user ID, 5 group ID, 6 client time, 7 server time, 8 sequence,
//   9 random (times, sequence and random cut to 32 bits)
//
// Tiny IDs are not kept. Stateless; users make one where they need it, on
// any thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_MESSAGE_KEY_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_MESSAGE_KEY_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/model/message/message_key.h"

class MessageKeyCodec {
 public:
  // A buffer above this size is refused.
  static constexpr size_t kMaxBufferSize = 102400;

  // The buffer; empty for a key that is not valid (no log), and for a buffer
  // of 0 bytes or above kMaxBufferSize ("invalid byte_size:%u") or a write
  // that fails ("encode buffer failed").
  std::vector<uint8_t> Encode(const im::MessageKey& key) const;
  // The key; a default key for an empty buffer (no log) and for one that
  // does not parse ("decode buffer failed"). Absent fields read as 0 or
  // empty; is_message_sender as false when field 2 is absent.
  im::MessageKey Decode(std::span<const uint8_t> buffer) const;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_MESSAGE_KEY_CODEC_H_
