/*
 * Packs a message key into a small protobuf buffer and unpacks it again. The two methods mirror
 * each other by field number, so a field changed in one has to change in the other, or stored keys
 * read back wrongly. Neither throws nor returns a code: a failed encode shows as an empty vector,
 * a failed decode as a default key.
 */
#include "core/message/codec/message_key_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

std::vector<uint8_t> MessageKeyCodec::Encode(const im::MessageKey& key) const {
  if (!key.IsValid()) return {};
  PbFieldWriter writer;
  writer.AddUint32(1, static_cast<uint32_t>(key.message_type));
  writer.AddBool(2, key.is_message_sender);
  writer.AddString(3, key.sender_user_id);
  writer.AddString(4, key.receiver_user_id);
  writer.AddString(5, key.group_id);
  writer.AddUint32(6, static_cast<uint32_t>(key.client_time));
  writer.AddUint32(7, static_cast<uint32_t>(key.server_time));
  // Only the low 32 bits survive: a sequence of 4294967297 is written as 1, and Decode gives back
  // 1.
  writer.AddUint32(8, static_cast<uint32_t>(key.sequence));
  writer.AddUint32(9, static_cast<uint32_t>(key.random));
  const uint32_t size = writer.ByteSize();
  if (size == 0 || size > kMaxBufferSize) {
    NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
    return {};
  }
  // SerializeToArray gets a bare pointer and no length, so the buffer must already have the full
  // ByteSize().
  std::vector<uint8_t> buffer(size);
  if (!writer.SerializeToArray(buffer.data())) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    return {};
  }
  return buffer;
}

im::MessageKey MessageKeyCodec::Decode(std::span<const uint8_t> buffer) const {
  im::MessageKey key;
  if (buffer.empty()) return key;
  PbFieldReader reader;
  if (!reader.ParseFromArray(buffer.data(), buffer.size())) {
    NEROVA_LOG(kLogError, "decode buffer failed");
    return key;
  }
  key.message_type = static_cast<int32_t>(reader.GetUint32(1));
  key.is_message_sender = reader.GetBool(2);
  key.sender_user_id = reader.GetString(3);
  key.receiver_user_id = reader.GetString(4);
  key.group_id = reader.GetString(5);
  key.client_time = reader.GetUint32(6);
  key.server_time = reader.GetUint32(7);
  key.sequence = reader.GetUint32(8);
  key.random = reader.GetUint32(9);
  return key;
}
