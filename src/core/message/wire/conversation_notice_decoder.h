// ConversationNoticeDecoder: the system content of conversation
// notifications (sub-type 55) into a conversation system element (19).
// Field 1 is the kind; a conversation item is {1 type, 2 peer tiny ID,
// 3 group ID} and a conversation group {1 name, 2 ID}:
//
//   1 delete, 2 place head, 3 unplace head: field 1 + kind {1 items}
//   4 marks: 4 {1 {1 item, 2 change flags, 3 mark, 4 custom data}}
//   5 groups created: 5 {1 {1 group, 2 items}}
//   6 groups deleted: 6 {1 groups}
//   7 group changed: 7 {1 must be 1, 2 {1 operation, 2 new name, 3 name,
//     4 ID, 5 {1 item, 2 added 1 / removed 2}}}
//   8 group order: 8 {1 order data}
//
// Stateless; the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_CONVERSATION_NOTICE_DECODER_H_
#define NEROVA_CORE_MESSAGE_WIRE_CONVERSATION_NOTICE_DECODER_H_

#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/element/message_base_element.h"

class ConversationNoticeDecoder {
 public:
  ConversationNoticeDecoder() = delete;

  // Null for a kind outside 1 to 8, for kinds 1 to 3 without items, for
  // kind 4 without an entry and for kinds 5 to 8 without their field.
  static std::unique_ptr<im::MessageBaseElement> Decode(PbFieldReader* content);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_CONVERSATION_NOTICE_DECODER_H_
