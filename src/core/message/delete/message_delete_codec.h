// MessageDeleteCodec: the bodies of the commands that delete messages on
// the server. Every body is written field by field in ascending field
// order; a 64-bit key field written as uint32 sends its low 32 bits.
//
//   "im_open_msg.delete_c2c_ramble" request: 1 repeated {1 uint64 sender
//     tiny ID, 2 uint64 receiver tiny ID, 3 uint32 sequence, 4 uint64
//     random, 5 uint32 server time}, one entry per key.
//   "group_open_svc.delete_group_ramble_msg" / "million_group_open_svc.
//     delete_group_ramble_msg" request: 1 uint32 2; 3 {1 string group ID
//     (a topic's community ID), 2 repeated uint32 sequence of each key,
//     3 uint64 the user's own tiny ID, 4 string topic ID (topics only)}.
//   Both delete answers: 1 head {1 uint32 code, 2 string text}; no head or
//     code 0 is success ("OK", a text sent with code 0 is dropped).
//   "Recentcontact.ClearMsg_PB" / "million_group_open_svc.
//     clear_group_ramble_msg" request: 1 uint64 own tiny ID; 2 uint64
//     conversation type (1 C2C, 2 group); 3 uint64 peer tiny ID (C2C
//     only); 4 string group ID, a topic's community ID (group only);
//     5 string topic ID (topics only).
//   Clear answer: 1001 uint64 code, 1002 string text.
//
// A delete answer that does not parse gives 6001 "decode response failed";
// a clear answer that does not parse, or is empty, 6001 "decode pb failed".
// Stateless; used on the logic thread by MessageDelete.
#ifndef NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_CODEC_H_
#define NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message_key.h"

// A decoded answer: the server's code and text ("OK" on success).
struct MessageDeleteResult {
  int32_t code = 0;
  std::string message = "OK";
};

class MessageDeleteCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  // Null for an empty key list (a message without fields is not written).
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDeleteC2CCloudMessageRequest(
      const std::vector<im::MessageKey>& keys);
  static MessageDeleteResult DecodeDeleteC2CCloudMessageResponse(const im::basic::NQCopyOnWriteBuffer& body);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDeleteGroupCloudMessageRequest(
      const std::string& group_id, uint64_t self_tiny_id, const std::vector<im::MessageKey>& keys);
  static MessageDeleteResult DecodeDeleteGroupCloudMessageResponse(const im::basic::NQCopyOnWriteBuffer& body);

  // |peer_tiny_id| is written for type 1 only, |group_id| for any other.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeClearCloudMessageRequest(
      uint32_t conversation_type, uint64_t self_tiny_id, uint64_t peer_tiny_id, const std::string& group_id);
  static MessageDeleteResult DecodeClearCloudMessageResponse(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_CODEC_H_
