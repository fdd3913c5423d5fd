// HeartbeatCodec: the heartbeat "im_open_status.stat_hello" and its answer.
//
// Request fields: 2 device ID, 11 device code, 13 library version.
// Answer fields: 1 {1 result code}, 2 error message, 3 heartbeat interval
// (s), 4 client IP, 5 client port.
//
// Stateless; owned by the login module and used on the logic thread.
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_HEARTBEAT_CODEC_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_HEARTBEAT_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class HeartbeatCodec {
 public:
  static constexpr char kCommand[] = "im_open_status.stat_hello";

  HeartbeatCodec() = default;

  // The request body from the system configuration; null when it fails to
  // serialise.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRequest() const;

  // "error_code" (UINT32) and "error_message": 6001 "decode response failed"
  // for a body that does not parse; the result code with field 2 when field
  // 1 carries one that is not 0; else 0 "OK" with the out values set.
  base::Value Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* heartbeat_interval, std::string* client_ip,
                     uint32_t* client_port) const;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_HEARTBEAT_CODEC_H_
