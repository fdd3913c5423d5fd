// OfflinePushWireCodec: the offline push information of a message (options
// field 14 of the whole message) written into and read from its sub-message:
//
//   1 description, 2 extension, 3 sound file, 4 push flag, 7 Android notify
//   mode, 8 title, 9 APNs {1 sound, 2 badge mode, 4 title, 6 description,
//   8 push type}, 10 Android {1 sound, 3 description, 5 title, 7 OPPO
//   channel, 9 Xiaomi channel, 12 FCM channel, 13 vivo classification,
//   24 Huawei category, 25 vivo category}
//
// Stateless; used by MessageEncoder on the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_OFFLINE_PUSH_WIRE_CODEC_H_
#define NEROVA_CORE_MESSAGE_WIRE_OFFLINE_PUSH_WIRE_CODEC_H_

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message_push/message_offline_push_info.h"

class OfflinePushWireCodec {
 public:
  OfflinePushWireCodec() = delete;

  static void Encode(const im::MessageOfflinePushInfo& info, PbFieldWriter* writer);
  // Absent fields read as 0 or empty.
  static void Decode(PbFieldReader* reader, im::MessageOfflinePushInfo* info);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_OFFLINE_PUSH_WIRE_CODEC_H_
