/*
 * Converts message keys to nested protobuf messages and back, with one layout for C2C and another
 * for groups. Each reader mirrors the field numbers of its writer, so the two must change
 * together. The sender flag is not sent; the readers work it out from the caller's own tiny ID.
 */
#include "core/message/extension/ext_message_key_codec.h"

#include <memory>

#include "core/engine/util/module_util.h"

namespace {

constexpr int32_t kExtMessageKeyCodecC2C = 1;
constexpr int32_t kExtMessageKeyCodecGroup = 2;

uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

// Picks the layout by message type; a key whose type is neither 1 nor 2 is still written as a
// group key and reads back as type 2.
void ExtMessageKeyCodec::Write(PbFieldWriter* parent, const im::MessageKey& key) {
  if (key.message_type == kExtMessageKeyCodecC2C) {
    WriteC2C(parent, kC2CKeyField, key);
  } else {
    WriteGroup(parent, kGroupKeyField, key);
  }
}

void ExtMessageKeyCodec::WriteC2C(PbFieldWriter* parent, uint32_t field, const im::MessageKey& key) {
  std::shared_ptr<PbFieldWriter> c2c = parent->AddMessage(field);
  c2c->AddUint64(1, key.sender_tiny_id);
  c2c->AddUint64(2, key.receiver_tiny_id);
  c2c->AddUint32(3, Low32(key.sequence));
  // The random value is cut as well: 4294967303 is written as 7 and reads back as 7, so a larger
  // value does not survive the round trip.
  c2c->AddUint32(4, Low32(key.random));
  c2c->AddUint32(5, Low32(key.server_time));
  c2c->AddUint32(6, Low32(key.client_time));
}

void ExtMessageKeyCodec::WriteGroup(PbFieldWriter* parent, uint32_t field, const im::MessageKey& key) {
  std::shared_ptr<PbFieldWriter> group = parent->AddMessage(field);
  const bool topic = IsTopicID(key.group_id);
  group->AddString(1, topic ? GetCommunityIDFromTopicID(key.group_id) : key.group_id);
  if (topic) group->AddString(2, key.group_id);
  group->AddUint64(3, key.sender_tiny_id);
  group->AddUint32(4, Low32(key.sequence));
  group->AddUint32(5, Low32(key.random));
  // Client time precedes server time here, the reverse of the C2C layout; both are uint32, so a
  // mix-up would still parse and silently swap the times.
  group->AddUint32(6, Low32(key.client_time));
  group->AddUint32(7, Low32(key.server_time));
}

im::MessageKey ExtMessageKeyCodec::ReadC2C(PbFieldReader* reader, uint64_t self_tiny_id) {
  im::MessageKey key;
  key.message_type = kExtMessageKeyCodecC2C;
  key.sender_tiny_id = reader->GetUint64(1);
  key.receiver_tiny_id = reader->GetUint64(2);
  key.sequence = reader->GetUint32(3);
  key.random = reader->GetUint32(4);
  key.server_time = reader->GetUint32(5);
  key.client_time = reader->GetUint32(6);
  key.is_message_sender = key.sender_tiny_id == self_tiny_id;
  return key;
}

im::MessageKey ExtMessageKeyCodec::ReadGroup(PbFieldReader* reader, uint64_t self_tiny_id) {
  im::MessageKey key;
  key.message_type = kExtMessageKeyCodecGroup;
  const std::string& topic = reader->GetString(2);
  // Preferring the topic ID restores the group_id that WriteGroup was given, since field 1 then
  // holds just the community ID.
  key.group_id = topic.empty() ? reader->GetString(1) : topic;
  key.sender_tiny_id = reader->GetUint64(3);
  key.sequence = reader->GetUint32(4);
  key.random = reader->GetUint32(5);
  key.client_time = reader->GetUint32(6);
  key.server_time = reader->GetUint32(7);
  key.is_message_sender = key.sender_tiny_id == self_tiny_id;
  return key;
}
