// im::MessageKey: the identity of one message (conversation side, sender,
// receiver or group, the client's and the server's stamps). Used as the key
// of maps and sets of messages. A plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_MESSAGE_KEY_H_
#define NEROVA_CORE_MODEL_MESSAGE_MESSAGE_KEY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API MessageKey {
 public:
  MessageKey();
  MessageKey(const MessageKey&);
  MessageKey(MessageKey&&) noexcept;
  MessageKey& operator=(const MessageKey&);
  MessageKey& operator=(MessageKey&&) noexcept;
  virtual ~MessageKey();

  // Type not 0, sender user ID not empty and client time not 0.
  bool IsValid() const;
  // The ID the interfaces show: the sender's tiny ID in decimal (its user ID
  // when the tiny ID is 0), "-", the client time, "-", the random.
  std::string GetMessageUniqueID() const;
  // The same ID for these fields written into |out| without allocating;
  // answers its length. |out| holds at least UniqueIDCapacity(sender_user_id)
  // bytes; no NUL is written.
  static size_t WriteUniqueID(const std::string& sender_user_id, uint64_t sender_tiny_id, uint64_t client_time,
                              uint64_t random, char* out);
  static size_t UniqueIDCapacity(const std::string& sender_user_id);

  // Equality and order look at the same fields, so that keys equal under ==
  // are exactly the keys that a map or set treats as the same: sequence,
  // random, receiver user ID, group ID, message type, client time, server
  // time and the sender side. The sender's IDs and the receiver's tiny ID
  // take no part: either form of an ID may still be missing on one side
  // (before the tiny-ID conversion), and the stamps already tell messages
  // apart.
  bool operator<(const MessageKey& other) const;
  bool operator==(const MessageKey& other) const;
  bool operator!=(const MessageKey& other) const { return !(*this == other); }

  // "message_type:%s|is_message_sender:%s|sender_user_id:%s|sender_tiny_id:%llu|
  // receiver_user_id:%s|receiver_tiny_id:%llu|group_id:%s|client_time:%llu|
  // server_time:%llu|sequence:%llu|random:%llu".
  std::string ToString() const;

  // 1 C2C, 2 group, 3 multiple synchronisation.
  int32_t message_type = 0;
  // The logged-in user sent the message.
  bool is_message_sender = true;
  std::string sender_user_id;
  uint64_t sender_tiny_id = 0;
  std::string receiver_user_id;
  uint64_t receiver_tiny_id = 0;
  std::string group_id;
  // Seconds, stamped by the sending client.
  uint64_t client_time = 0;
  // Seconds, assigned by the server.
  uint64_t server_time = 0;
  uint64_t sequence = 0;
  uint64_t random = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_MESSAGE_KEY_H_
