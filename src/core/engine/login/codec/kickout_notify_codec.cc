/*
 * Reads the force-offline push into optional outputs and builds the acknowledgement, which needs
 * field 1 from that push, so decoding comes first.
 */
#include "core/engine/login/codec/kickout_notify_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"

void KickoutNotifyCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* field_1,
                                uint32_t* kick_offline_type, uint32_t* platform) {
  // Zeroing before the parse gives the early return below defined outputs.
  if (field_1) *field_1 = 0;
  if (kick_offline_type) *kick_offline_type = 0;
  if (platform) *platform = 0;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) return;
  if (field_1) *field_1 = reader->GetUint32(1);
  if (kick_offline_type) *kick_offline_type = reader->GetUint32(7);
  if (platform) {
    // The platform sits one level down, in a nested message; without that message the 0 set above
    // stays.
    std::shared_ptr<PbFieldReader> device = reader->GetMessage(8);
    if (device) *platform = device->GetUint32(1);
  }
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> KickoutNotifyCodec::EncodeAck(uint32_t field_1) {
  PbFieldWriter writer;
  writer.AddUint32(1, field_1);
  writer.AddUint32(2, 1);
  auto body = IPbCodec::Encode(&writer);
  if (!body) NEROVA_LOG(kLogError, "encode ack failed");
  return body;
}
