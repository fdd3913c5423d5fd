// SystemElementDecoder: the system content of a notification message (body
// field 2, a protocol-buffer message of its own) turned into one system
// element, chosen by the message's sub-type:
//
//   20, 56 group tips (9)            23 group system notice (16)
//   32 friendship change (17)        33 profile change of a user (18)
//   113 profile change of a friend (24)
//   55 conversation system (19)      97 group mention (20)
//   98 receive option of conversations (21)
//   99 clear unread (22)             105 global receive option (23)
//
// The group notices are read by GroupNoticeDecoder, the friendship and
// profile changes by FriendNoticeDecoder, the conversation notices by
// ConversationNoticeDecoder; the small ones here. These elements are only
// read, never written for the wire. Stateless; the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_SYSTEM_ELEMENT_DECODER_H_
#define NEROVA_CORE_MESSAGE_WIRE_SYSTEM_ELEMENT_DECODER_H_

#include <cstdint>
#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/element/message_base_element.h"
#include "core/model/message/message.h"

class SystemElementDecoder {
 public:
  // The most entries a repeated list of a notice yields; the rest are
  // dropped. Each entry becomes a record far larger than its bytes.
  static constexpr int kMaxListItems = 10000;

  SystemElementDecoder() = delete;

  // The element of |message|'s sub-type, or null for another sub-type or a
  // notice that carries nothing to report. Reads the message's group ID,
  // platform and sender tiny ID.
  static std::unique_ptr<im::MessageBaseElement> Decode(PbFieldReader* content, const im::Message& message);

  // Sub-type 97.
  static std::unique_ptr<im::MessageBaseElement> DecodeGroupMention(PbFieldReader* content);
  // Sub-type 98 (type 21).
  static std::unique_ptr<im::MessageBaseElement> DecodeReceiveOption(PbFieldReader* content);
  // Sub-type 105 (type 23).
  static std::unique_ptr<im::MessageBaseElement> DecodeGlobalReceiveOption(PbFieldReader* content);
  // Sub-type 99 (type 22).
  static std::unique_ptr<im::MessageBaseElement> DecodeClearUnread(PbFieldReader* content);

  // Repeated sub-messages of |field|, at most kMaxListItems of them.
  static int ListSize(PbFieldReader* reader, uint32_t field);
  static uint32_t RepeatedNumberCount(PbFieldReader* reader, uint32_t field);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_SYSTEM_ELEMENT_DECODER_H_
