// MessageSenderCodec: the body of the three send commands,
// "im_open_msg.msg_send" (C2C), "group_open_svc.group_msg_send" and
// "million_group_open_svc.group_msg_send" (groups, communities), and their
// answers:
//
//   request: 1 the whole message in the send form, and for a group
//            4 uint64 target member tiny IDs (when any), 5 need read receipt
//   answer:  1 {1 code, 2 message}; group: 2 sequence, 3 server time,
//            4 uint64 rejected targets, 5 read-receipt code; C2C: 5 server
//            time
//
// Stateless; the message sender makes one around each use, on the logic
// thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_MESSAGE_SENDER_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_MESSAGE_SENDER_CODEC_H_

#include <cstdint>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/message/message.h"

class MessageSenderCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  MessageSenderCodec();
  explicit MessageSenderCodec(std::unique_ptr<MessageEncoder> encoder);
  MessageSenderCodec(const MessageSenderCodec&) = delete;
  MessageSenderCodec& operator=(const MessageSenderCodec&) = delete;
  ~MessageSenderCodec();

  // The request body; null, logged "encode message failed, invalid
  // message_type:%d", for a type other than 1 or 2, and null when the body
  // does not serialise. The encoder may complete the file names of the
  // message's media elements.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(im::Message& message) const;

  // The result dictionary of |message_type|'s answer: "uint32_code" and
  // "bytes_err_msg" always (6001 "decode pb failed" when the body does not
  // parse; 0 and "" without a result head); for a group
  // "Group::RspBody::uint32_server_time", "Group::RspBody::uint32_msg_seq",
  // "read_receipt_code" and, when there are any,
  // "Group::RspBody::rpt_uint64_invalid_group_member"; for C2C
  // "C2C::RspBody::uint32_server_time". Null, logged, for a type other than
  // 1 or 2.
  std::unique_ptr<base::Value> Decode(uint32_t message_type, const im::basic::NQCopyOnWriteBuffer& body) const;

 private:
  std::unique_ptr<MessageEncoder> encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_MESSAGE_SENDER_CODEC_H_
