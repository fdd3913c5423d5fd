/*
 * Turns a message's position into the key used to look it up, and defines the locator's defaulted
 * copies and moves.
 */
#include "core/model/message/message_locator.h"

namespace im {

MessageLocator::MessageLocator() = default;
MessageLocator::MessageLocator(const MessageLocator&) = default;
MessageLocator::MessageLocator(MessageLocator&&) noexcept = default;
MessageLocator& MessageLocator::operator=(const MessageLocator&) = default;
MessageLocator& MessageLocator::operator=(MessageLocator&&) noexcept = default;
MessageLocator::~MessageLocator() = default;

MessageKey MessageLocator::ToMessageKey() const {
  MessageKey key;
  key.message_type = conversation_type;
  key.is_message_sender = is_message_sender;
  // The group test comes first, so the sender flag never picks a group's ID field. With type 1 and
  // conversation_id "bob", a sent message fills receiver_user_id and a received one fills
  // sender_user_id.
  if (conversation_type == 2) {
    key.group_id = conversation_id;
  } else if (is_message_sender) {
    key.receiver_user_id = conversation_id;
  } else {
    key.sender_user_id = conversation_id;
  }
  key.server_time = server_time;
  key.sequence = sequence;
  key.random = random;
  return key;
}

}  // namespace im
