// OpenA2D2OnlineCodec: the bodies of the ticket exchange with its embedded
// online request ("velrun64.trans_emp_reg_online").
//
// Request and ticket answer travel in a frame (big-endian):
//   0x28 | head length H (4) | body length B (4) | head | body | 0x29
// Request head: 2 = 2571, 3 = 2. Request body: 1 = {1 app id, 3 user id,
// 4 user signature, 6 = 15}, 2 = an online request (OnlineCodec) without a
// tiny id. The network answer is a message {1 transport package, 2 online
// answer}; the transport package's payload is the framed ticket answer with
// head {7 result code, 8 error message} and body {1 tiny id, 2 A2, 3 D2,
// 4 D2 key, 13 encrypt-type index}.
//
// Stateless; owned by the login module and used on the logic thread. The
// user signature, A2, D2 and D2 key are never logged.
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_ONLINE_CODEC_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_ONLINE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class OpenA2D2OnlineCodec {
 public:
  static constexpr char kCommand[] = "velrun64.trans_emp_reg_online";

  OpenA2D2OnlineCodec() = default;

  // The framed request; null when the head or the body fails to serialise
  // ("encode head failed" / "encode body failed" logged) or the frame would
  // not fit its lengths.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRequest(uint32_t app_id, const std::string& user_id,
                                                                const std::string& user_sig) const;

  // Splits the network answer into field 1 (the transport package) and
  // field 2 (the online answer). An answer that does not parse leaves both
  // empty; a missing field 1 leaves both empty; a missing field 2 leaves
  // the online answer empty. Each case is logged.
  void DecodeResponse(const im::basic::NQCopyOnWriteBuffer& body, im::basic::NQCopyOnWriteBuffer* transport_package,
                      im::basic::NQCopyOnWriteBuffer* online_answer) const;

  // Reads the framed ticket answer (the transport package's payload).
  // Returns a dictionary with "error_code" (UINT32; the server's negative
  // codes arrive as their 32-bit pattern, read them back as int32) and
  // "error_message": 0 and "OK" with the out values filled; 6001 with
  // "invalid buffer", "invalid STX or ETX", "invalid buffer length",
  // "decode head failed" or "decode body failed"; or the head's own result
  // code and message. The out values are written only on success;
  // *encrypt_type is the packet encrypt type (index 0 TEA = 1, 1 AES = 6,
  // 2 SM4 ECB = 4, 3 SM4 GCM = 5, anything else TEA).
  base::Value DecodeTicketResponse(const im::basic::NQCopyOnWriteBuffer& plain, uint64_t* tiny_id, std::string* a2,
                                   std::string* d2, std::string* d2_key, uint32_t* encrypt_type) const;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_ONLINE_CODEC_H_
