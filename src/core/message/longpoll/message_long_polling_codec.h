// MessageLongPollingCodec: the body of a long-polling request for one group
// and the decoder of its answer (result, new messages, broadcast messages,
// the key, interval and sequence of the next request, and the echo value
// the server wants back). The decoder's status keys are "uint32_code" and
// "bytes_err_msg". Owned by MessageLongPolling; logic thread.
#ifndef NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_CODEC_H_
#define NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/message/message.h"

class MessageLongPollingCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  struct Response {
    std::vector<std::shared_ptr<im::Message>> messages;
    std::vector<std::shared_ptr<im::Message>> broadcast_messages;
    std::string long_polling_key;
    uint32_t request_interval = 0;
    uint32_t sequence = 0;
  };

  MessageLongPollingCodec() = default;
  explicit MessageLongPollingCodec(MessageEncoder::SelfTinyIDSource self) : encoder_(self) {}

  // |echo| null leaves field 9 out.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeLongPollingRequest(const std::string& long_polling_key,
                                                                           uint32_t sequence,
                                                                           uint32_t request_interval,
                                                                           const uint32_t* echo) const;
  // Fills |*response| only on success. Field 12, when the body parses and
  // carries it, replaces |*echo| whatever the answer's code.
  base::Value DecodeLongPollingResponse(const im::basic::NQCopyOnWriteBuffer& body, Response* response,
                                        uint32_t* echo) const;

 private:
  MessageEncoder encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_CODEC_H_
