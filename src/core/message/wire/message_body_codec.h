// MessageBodyCodec: the body of the whole message (its field 2), the
// message's content on the wire:
//
//   body:      1 rich text, 2 system content (read only), 4 cloud custom
//              data, 5 uint64 message version
//   rich text: 2 one entry per element (text 1, face 2, image 4, video 19,
//              custom 31, location 32, merger 54), 3 the file, 4 the sound
//
// Sound and file travel outside the entry list, one of each: a message's
// first sound and first file are sent, further ones are not, and on decode
// the file and then the sound come first. Group tips and system elements
// never go out; the system content of a notification message is decoded by
// message sub-type into one system element.
//
// Stateless; called by MessageEncoder on the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_MESSAGE_BODY_CODEC_H_
#define NEROVA_CORE_MESSAGE_WIRE_MESSAGE_BODY_CODEC_H_

#include <cstdint>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message/message.h"

class MessageBodyCodec {
 public:
  // Derived image sizes: the shorter side of the thumbnail is capped at
  // this, and of the large image at kLargeSideLimit.
  static constexpr uint32_t kThumbSideLimit = 198;
  static constexpr uint32_t kLargeSideLimit = 720;

  MessageBodyCodec() = delete;

  // Writes body fields 1, 4 and 5. An empty file name of an image, sound or
  // video element is set, in the element itself, to the file name of its
  // local path.
  static void Encode(PbFieldWriter* writer, im::Message& message);
  // Replaces |message|'s elements with the body's (at most
  // MessageEncoder::kMaxElements) and sets its system content, cloud custom
  // data and version. The message's type, group ID, sub-type, platform and
  // sender must already be decoded: the sound and file business IDs and the
  // system elements depend on them. A null reader only empties the list.
  static void Decode(PbFieldReader* reader, im::Message* message);

  // The width of a derived rendition of a w x h image whose shorter side
  // is capped at |limit| (the height is ScaledWidth(h, w, limit)). 0 when a
  // side is 0; never wider than the origin.
  static uint32_t ScaledWidth(uint32_t width, uint32_t height, uint32_t limit);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_MESSAGE_BODY_CODEC_H_
