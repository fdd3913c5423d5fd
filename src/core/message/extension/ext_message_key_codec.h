// ExtMessageKeyCodec: the message key as the extension and reaction
// commands write it and read it back.
//
//   C2C key:   1 uint64 sender tiny ID, 2 uint64 receiver tiny ID,
//              3 uint32 sequence, 4 uint32 random, 5 uint32 server time,
//              6 uint32 client time
//   group key: 1 string group ID (a topic's community ID), 2 string topic ID
//              (topics only), 3 uint64 sender tiny ID, 4 uint32 sequence,
//              5 uint32 random, 6 uint32 client time, 7 uint32 server time
//
// The 32-bit fields carry the low 32 bits of the key's values. A key of
// message type 1 is a C2C key, any other a group key. Stateless; used on the
// logic thread by the extension and reaction codecs.
#ifndef NEROVA_CORE_MESSAGE_EXTENSION_EXT_MESSAGE_KEY_CODEC_H_
#define NEROVA_CORE_MESSAGE_EXTENSION_EXT_MESSAGE_KEY_CODEC_H_

#include <cstdint>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message/message_key.h"

class ExtMessageKeyCodec {
 public:
  static constexpr uint32_t kC2CKeyField = 1;
  static constexpr uint32_t kGroupKeyField = 2;

  // Adds the key to |parent| as field 1 (C2C) or 2 (group).
  static void Write(PbFieldWriter* parent, const im::MessageKey& key);
  // Adds the key to |parent| under |field| in the form of its type.
  static void WriteC2C(PbFieldWriter* parent, uint32_t field, const im::MessageKey& key);
  static void WriteGroup(PbFieldWriter* parent, uint32_t field, const im::MessageKey& key);

  // Message type 1, the six values; is_message_sender when the sender is
  // |self_tiny_id|. User IDs are not on the wire.
  static im::MessageKey ReadC2C(PbFieldReader* reader, uint64_t self_tiny_id);
  // Message type 2; group ID = the topic ID when there is one, else field 1;
  // is_message_sender when the sender is |self_tiny_id|, as the stored row
  // of the message says, so that the key finds it among stored keys.
  static im::MessageKey ReadGroup(PbFieldReader* reader, uint64_t self_tiny_id);
};

#endif  // NEROVA_CORE_MESSAGE_EXTENSION_EXT_MESSAGE_KEY_CODEC_H_
