// OnlineCodec: the online and offline request "im_open_status.stat_reg" and
// its answer.
//
// Request fields: 1 uint64 (1 online, 0 offline), 2 = 0, 3 = 11, 4 = 0,
// 5 = 0, 6 = 0, 7 device ID, 20 tiny id (only when not 0), 22 device code,
// 24 library version, 25 (1 when the offline is caused by a kick-out).
// Answer fields: 1 {1 result code}, 2 error message, 3 server time (s),
// 6 client IP, 7 client port, 8 heartbeat interval (s), 9 custom status.
//
// Stateless; owned by the login module and used on the logic thread (the
// ticket-exchange codec also embeds its request).
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_ONLINE_CODEC_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_ONLINE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class PbFieldWriter;

class OnlineCodec {
 public:
  static constexpr char kCommand[] = "im_open_status.stat_reg";
  // The answer's result code of a session replaced elsewhere, and what it
  // becomes.
  static constexpr uint32_t kServerKickedCode = 1002;
  static constexpr uint32_t kKickedOffByOtherCode = 6208;

  OnlineCodec() = default;

  // The request body, device ID and device code from the system
  // configuration; null when it fails to serialise.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRequest(uint64_t tiny_id, bool online, bool kick_flag) const;
  // Writes the request's fields into |writer| (shared with the ticket
  // exchange, which embeds the request).
  static void FillRequest(PbFieldWriter* writer, uint64_t tiny_id, bool online, bool kick_flag);

  // "error_code" (UINT32) and "error_message": 6001 "decode response failed"
  // for a body that does not parse; the result code with field 2 when field
  // 1 carries one that is not 0 (1002 becomes 6208 "kicked off by other");
  // else 0 "OK" with the out values set (absent fields give 0 or empty).
  base::Value Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* server_time, uint32_t* heartbeat_interval,
                     std::string* client_ip, uint32_t* client_port, std::string* custom_status) const;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_ONLINE_CODEC_H_
