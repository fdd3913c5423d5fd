// MessageModifyCodec: the bodies of message modification. Every body is
// written field by field in ascending field order; a 64-bit field written
// as uint32 sends its low 32 bits.
//
//   "im_open_msg.modify_msg" request: 1 C2C locator {1 uint64 sender tiny
//     ID, 2 uint64 receiver tiny ID, 3 uint32 server time, 4 uint32
//     sequence, 5 uint32 random} (message type 1 only); 2 group locator
//     {1 string group ID (a topic's community ID), 2 string topic ID
//     (topics only), 3 uint32 sequence} (any other type); 3 the message
//     body with the new content (MessageEncoder::EncodeMessageBody).
//   Answer: 1 uint32 code, 2 string text, 3 the message as the server now
//     holds it (whole-message form; on success and on a conflict).
//   Modify notify (the content of a notification message of sub type
//     100): 1 the modified message (whole-message form); 3 C2C locator
//     {1 uint64 sender tiny ID, 2 uint64 receiver tiny ID, 3 uint32
//     sequence, 4 uint32 random, 5 uint32 server time, 6 uint32 client
//     time}; 4 group locator {1 string group ID, 2 string topic ID (used
//     instead of field 1 when not empty), 3 uint64 sender tiny ID, 4 uint32
//     sequence, 5 uint32 random, 6 uint32 client time}; 5 uint32 risk type.
//
// The message parts come back as field readers, for
// MessageEncoder::DecodeModifiedMessage. Stateless; used on the logic
// thread by MessageModify.
#ifndef NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_CODEC_H_
#define NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

// A decoded modify notify.
struct ModifyNotify {
  int32_t code = 0;
  std::string message;
  im::MessageKey key;
  uint32_t risk_type = 0;
  // Field 1; null when absent.
  std::shared_ptr<PbFieldReader> modified;
};

class MessageModifyCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  // Null (logged "invalid message") for a null message.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeMessageModifyRequest(im::Message* message);
  // Sets |code| and |text| from fields 1 and 2 and returns field 3 (null
  // when absent) whatever the code; a body that does not parse gives 6001
  // "decode response failed" and null.
  static std::shared_ptr<PbFieldReader> DecodeMessageModifyResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                    uint32_t* code, std::string* text);
  // The key gets type 1 from field 3 (is_message_sender when its sender is
  // |self_tiny_id|) and then type 2 from field 4; fields the notify does not
  // carry keep their defaults. 6001 "decode pb failed" when it does not
  // parse.
  static ModifyNotify DecodeModifyNotify(const std::string& content, uint64_t self_tiny_id);
};

#endif  // NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_CODEC_H_
