// C2CCloudMessageCodec: the body of "im_open_msg.c2cramble", the C2C
// history fetch from the cloud. The body wraps a frame of two messages, a
// header and a request, each preceded by its length:
//
//   body:    1 {2 {2 frame}}
//   frame:   u32 header length, u32 request length (big-endian), header,
//            request
//   header:  1 {1 uint64 own tiny ID, 2 1}, 2 {1 own tiny ID, 2 peer tiny
//            ID, 3 SDK app ID}
//   request: 1 own tiny ID, 2 {2 count, 3 position {1 time, 2 sequence,
//            3 random}, 4 6}, 3 {1 range {1 direction, 2 first time,
//            3 second time}}
//   answer:  1 {1 code, 2 message}, 2 frame; framed header 1 {7 code,
//            8 message}; framed response 1 {1 complete}, 2 {1 items
//            {1 {8 state}, 3 whole message, 4 peer read}}
//
// Directions: 2 older from a point, 5 newer from a point, 6 older within a
// time range, 7 newer within a time range. Stateless; made around each
// call on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_C2C_CLOUD_MESSAGE_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_C2C_CLOUD_MESSAGE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"

class C2CCloudMessageCodec {
 public:
  static constexpr int32_t kDirectionOlderFromPoint = 2;
  static constexpr int32_t kDirectionNewerFromPoint = 5;
  static constexpr int32_t kDirectionOlderInRange = 6;
  static constexpr int32_t kDirectionNewerInRange = 7;
  // Length of the frame's two length words.
  static constexpr uint32_t kFrameHeadSize = 8;

  C2CCloudMessageCodec();
  explicit C2CCloudMessageCodec(std::unique_ptr<MessageEncoder> encoder);
  C2CCloudMessageCodec(const C2CCloudMessageCodec&) = delete;
  C2CCloudMessageCodec& operator=(const C2CCloudMessageCodec&) = delete;
  ~C2CCloudMessageCodec();

  // The request for the page |option| selects; a point without a position
  // is the current server time. Null when the header or the request does
  // not encode.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(uint64_t self_tiny_id, uint64_t peer_tiny_id,
                                                        const im::MessageListGetOption& option) const;
  // As above with the point of a position-less request given (seconds).
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(uint64_t self_tiny_id, uint64_t peer_tiny_id,
                                                        const im::MessageListGetOption& option,
                                                        uint64_t server_now) const;

  // False, logged, for a body or frame that does not read, a result or
  // service code other than 0, or lengths that do not add up to the frame.
  // Otherwise sets |complete| and appends the decodable messages in order,
  // a state of 8 making one revoked (6) and 4 deleted (4).
  bool Decode(const im::basic::NQCopyOnWriteBuffer& body, bool* complete,
              std::vector<std::shared_ptr<im::Message>>* messages) const;

 private:
  std::unique_ptr<MessageEncoder> encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_C2C_CLOUD_MESSAGE_CODEC_H_
