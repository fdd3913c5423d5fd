// KickoutNotifyCodec: the server's force-offline push
// "im_open_status.stat_forceoffline" and the acknowledgement the client sends
// back under the same command.
//
// Push fields: 1 a value echoed in the acknowledgement, 7 kick_offline_type,
// 8 {1 platform}. Acknowledgement fields: 1 the push's field 1, 2 = 1.
//
// Stateless; any thread (the login module uses it on the logic thread).
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_KICKOUT_NOTIFY_CODEC_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_KICKOUT_NOTIFY_CODEC_H_

#include <cstdint>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class KickoutNotifyCodec {
 public:
  static constexpr char kCommand[] = "im_open_status.stat_forceoffline";

  KickoutNotifyCodec() = delete;

  // Every output starts at 0 and stays 0 when the body does not parse or
  // the field is absent. Null outputs are allowed.
  static void Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* field_1, uint32_t* kick_offline_type,
                     uint32_t* platform);
  // The acknowledgement body; never null in practice.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeAck(uint32_t field_1);
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_KICKOUT_NOTIFY_CODEC_H_
