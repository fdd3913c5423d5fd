// MessageRelayCodec: the relay buffer (the message list of a merged
// message, kept on the server apart from the merged message when it is too
// large to travel inside it) and the bodies of "im_long_msg.save_relay_pb_msg"
// and "im_long_msg.get_relay_pb_msg":
//
//   relay buffer:      repeated 1 whole message (relay form)
//   upload request:    1 bytes relay buffer
//   upload answer:     1 code, 2 text, 3 protobuf key, 4 JSON key
//   download request:  1 relay key
//   download answer:   1 code, 2 text, 3 relay buffer
//
// Stateless; one is made around each use, on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RELAY_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RELAY_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/message/message.h"

class MessageRelayCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  // The relay buffer of |messages|, each in the relay form; null for an
  // empty list or when a message cannot be encoded.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeMessageList(
      const std::vector<std::unique_ptr<im::Message>>& messages) const;
  // The messages of a relay buffer in order; empty (logged) when it does
  // not parse.
  std::vector<std::shared_ptr<im::Message>> DecodeMessageList(const im::basic::NQCopyOnWriteBuffer& buffer) const;
  // Null (logged "invalid buffer") for an empty buffer.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeMessageUploadRequest(
      const im::basic::NQCopyOnWriteBuffer& buffer) const;
  // "uint32_code", "bytes_err_msg", "bytes_pb_msg_key", "bytes_json_msg_key"
  // (all present, 0 or empty when absent); 6001 "decode response failed"
  // alone when the body does not parse.
  base::Value DecodeMessageUploadResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  // Null (logged "invalid relay key") for an empty key.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeMessageDownloadRequest(const std::string& key) const;
  // "uint32_code", "bytes_err_msg", "bytes_msg_list" (all present, 0 or
  // empty when absent); 6001 "decode response failed" alone when the body
  // does not parse.
  base::Value DecodeMessageDownloadResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_MESSAGE_RELAY_CODEC_H_
