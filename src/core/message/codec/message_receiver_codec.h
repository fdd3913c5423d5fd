// MessageReceiverCodec: the bodies of the two pushes that deliver new
// messages, "im_open_push.msg_push" (one message) and
// "im_open_push.multi_msg_push" (several), and of their acknowledgement:
//
//   push: 1 whole message (repeated in the multiple push), 2 session data,
//         3 flag (asks for a C2C synchronisation), 4 no need to acknowledge
//   ack:  2 the session data as received
//
// Stateless; the message receiver makes one around each push, on the logic
// thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RECEIVER_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RECEIVER_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/message/message.h"

class MessageReceiverCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  MessageReceiverCodec();
  explicit MessageReceiverCodec(std::unique_ptr<MessageEncoder> encoder);
  MessageReceiverCodec(const MessageReceiverCodec&) = delete;
  MessageReceiverCodec& operator=(const MessageReceiverCodec&) = delete;
  ~MessageReceiverCodec();

  // What a push says besides its messages: "uint32_code" and
  // "bytes_err_msg" (6001 "decode pb failed" when the body does not parse;
  // then nothing else), "bytes_session_data", "uint32_flag" and
  // "uint32_no_need_ack". A plain record: a push arrives with every
  // message, and a dictionary of these cost a dozen allocations each time.
  struct PushHead {
    uint32_t code = 0;
    std::string error;
    std::string session_data;
    bool flag = false;
    bool no_need_ack = false;
  };

  // The push's head; |message| becomes the push's first message, or empty
  // when it has none.
  PushHead DecodeMessagePush(const im::basic::NQCopyOnWriteBuffer& body, std::shared_ptr<im::Message>* message) const;
  // As above; every message of the push is appended in order (its
  // acknowledgement covers them all; the packet size limit bounds it).
  PushHead DecodeMultiMessagePush(const im::basic::NQCopyOnWriteBuffer& body,
                                  std::vector<std::shared_ptr<im::Message>>* messages) const;
  // A push read for its messages to be decoded a slice at a time: the head
  // now, the messages as asked. |reader| (null when the body does not
  // parse) holds the body; |count| is the number of messages the push
  // holds (a multiple push's messages that parse, at most one of a single
  // push).
  PushHead ReadPush(const im::basic::NQCopyOnWriteBuffer& body, bool multiple, std::unique_ptr<PbFieldReader>* reader,
                    uint32_t* count) const;
  // Appends messages [first, first + count) of a push read by ReadPush, in
  // order; a message that does not decode is appended as null.
  void DecodePushedMessages(PbFieldReader* reader, bool multiple, uint32_t first, uint32_t count,
                            std::vector<std::shared_ptr<im::Message>>* messages) const;
  // The acknowledgement: field 2, the session data unchanged.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeAck(const std::string& session_data) const;

 private:
  std::unique_ptr<MessageEncoder> encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RECEIVER_CODEC_H_
