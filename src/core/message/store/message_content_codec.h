// MessageContentCodec: the storage form of a message's content elements, as
// the "content" blob of the message table and the draft of a conversation
// keep them. One entry per element under the field number the caller names;
// each entry holds one element field (8 text, 9 custom, 5 image, 6 sound,
// 7 file, 11 location, 10 face, 12 group tips, 16 video, 18 merger). These
// numbers are the storage's own, not the wire's.
//
// System elements (16 to 24) and a merger's message list are not stored.
// Reading puts sound and file elements at the front of the list, as the
// stored form has always been read back. Stateless; any thread.
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_CONTENT_CODEC_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_CONTENT_CODEC_H_

#include <cstdint>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message/message.h"

class MessageContentCodec {
 public:
  // The most elements one message reads back; entries beyond are dropped.
  static constexpr uint32_t kMaxElements = 1000;

  // Entry fields of the storage element.
  static constexpr uint32_t kImageField = 5;
  static constexpr uint32_t kSoundField = 6;
  static constexpr uint32_t kFileField = 7;
  static constexpr uint32_t kTextField = 8;
  static constexpr uint32_t kCustomField = 9;
  static constexpr uint32_t kFaceField = 10;
  static constexpr uint32_t kLocationField = 11;
  static constexpr uint32_t kGroupTipsField = 12;
  static constexpr uint32_t kVideoField = 16;
  static constexpr uint32_t kMergerField = 18;

  // Adds one entry per element of |message| under |field|, in list order.
  // Image, sound and video elements with an empty file name get the name of
  // their local path first; group tips are completed from their member
  // records (GroupTipsStorageCodec). A null message adds nothing.
  static void EncodeMessageContent(PbFieldWriter* writer, uint32_t field, im::Message* message);
  // Appends the elements of every entry of |field| to |message| (sound and
  // file at the front). Stops at kMaxElements elements in the list.
  static void DecodeMessageContent(PbFieldReader* reader, uint32_t field, im::Message* message);
};

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_CONTENT_CODEC_H_
