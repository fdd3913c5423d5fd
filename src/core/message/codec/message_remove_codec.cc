/*
 * Writes one field 1 entry per key, in the order given. Keys are not checked or completed here, so
 * the tiny IDs must be filled in before the call or they go out as they stand.
 */
#include "core/message/codec/message_remove_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRemoveCodec::Encode(const std::vector<im::MessageKey>& keys) {
  PbFieldWriter writer;
  for (const im::MessageKey& key : keys) {
    std::shared_ptr<PbFieldWriter> item = writer.AddMessage(1);
    item->AddUint64(1, key.sender_tiny_id);
    item->AddUint64(2, key.receiver_tiny_id);
    item->AddUint32(3, static_cast<uint32_t>(key.sequence));
    item->AddUint32(4, static_cast<uint32_t>(key.random));
    item->AddString(5, key.group_id);
  }
  return IPbCodec::Encode(&writer);
}
