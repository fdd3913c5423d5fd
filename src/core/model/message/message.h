// im::Message: one message with its owned elements, its sender's profile and
// member record, its stamps, flags and offline push info. Usually held as
// std::unique_ptr<im::Message> and shared between modules as
// std::shared_ptr<im::Message>; copies are made with Clone (deep: every
// element is copied), never by a copy constructor. Not thread-safe: one
// thread uses a message at a time.
#ifndef NEROVA_CORE_MODEL_MESSAGE_MESSAGE_H_
#define NEROVA_CORE_MODEL_MESSAGE_MESSAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/friend/friend_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/message/message_group_at_info.h"
#include "core/model/message/message_key.h"
#include "core/model/message_push/message_offline_push_info.h"
#include "core/model/user/user_info.h"

namespace im {

class NEROVA_CORE_API Message {
 public:
  Message();
  Message(Message&&) noexcept;
  Message& operator=(Message&&) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  virtual ~Message();

  // A key with the identity fields copied from the message.
  MessageKey GetMessageKey() const;
  // The key's unique ID; a locally imported message (status 5) is always
  // named by its sender's user ID.
  std::string GetMessageUniqueID() const;
  // The same ID written into |out|, which holds at least
  // MessageUniqueIDCapacity() bytes, without allocating; answers its length
  // (no NUL is written).
  size_t WriteMessageUniqueID(char* out) const;
  size_t MessageUniqueIDCapacity() const;
  // storable == 0.
  bool IsOnlineOnly() const;
  void SetOnlineOnly(bool online_only);
  // Sub-type 103.
  bool IsBroadcastMessage() const;
  // The server's content check rated the message above 1.
  bool IsIdentifiedAsRiskMessage() const;
  // Bit (kind - 1) for each content element of kind 1 to 7 or 10.
  uint32_t GetElementTypes() const;
  // " " + description for each element whose description is not empty.
  std::string GetElementDescriptions() const;
  // Deep copy: every field, and a copy of every element of every kind.
  std::unique_ptr<Message> Clone() const;

  // Multi-line log form of the whole message.
  std::string ToString() const;
  // The one-message log line of the send and receive paths.
  std::string ToBriefString() const;

  // 1 C2C, 2 group, 3 multiple synchronisation.
  int32_t message_type = 0;
  // Server sub-type; 103 broadcast, notification kinds use their own.
  uint32_t message_sub_type = 0;
  uint64_t message_version = 0;
  std::string sender_user_id;
  uint64_t sender_tiny_id = 0;
  // Sender's profile and, for a friend, the friend fields.
  FriendInfo sender_user_info;
  GroupMemberInfo sender_group_member_info;
  std::string receiver_user_id;
  uint64_t receiver_tiny_id = 0;
  std::string group_id;
  // Type text of the group, for example "AVChatRoom".
  std::string group_type;
  uint64_t client_time = 0;
  uint64_t server_time = 0;
  uint64_t sequence = 0;
  uint64_t random = 0;
  // 1 retained (storage, history, unread counts); 0 online only.
  uint32_t storable = 1;
  // 1 sending, 2 success, 3 send failed, 4 deleted, 5 local imported,
  // 6 revoked, 7 need notified, 8 revoked need notified.
  int32_t message_status = 0;
  // 1 high, 2 normal, 3 low, 4 lowest.
  int32_t message_priority = 2;
  bool is_forward = false;
  bool is_message_sender = true;
  bool is_self_read = false;
  bool is_peer_read = false;
  bool receipt_peer_read = false;
  bool need_read_receipt = false;
  bool has_sent_receipt = false;
  int32_t receipt_read_count = 0;
  // -1 until a count arrives.
  int32_t receipt_unread_count = -1;
  bool support_message_extension = false;
  bool has_offline_push_info = false;
  MessageOfflinePushInfo offline_push_info;
  std::vector<std::unique_ptr<MessageBaseElement>> message_elements;
  // Undecoded body of a server notification message.
  std::string message_content;
  int32_t local_custom_number = 0;
  std::string local_custom_string;
  std::string cloud_custom_data;
  // Texts the wire encoder writes as field 18; nothing fills it.
  std::vector<std::string> wire_text_list;
  // Sender's platform: 1 Windows, 2 Android, 3 iOS, 4 Mac, 5 Simulator, 13 iPad.
  int32_t platform = 0;
  std::vector<MessageGroupAtInfo> group_at_info_list;
  // A group message meant only for these members.
  std::vector<std::string> target_group_member_user_id_list;
  std::vector<uint64_t> target_group_member_tiny_id_list;
  bool excluded_from_unread_count = false;
  bool excluded_from_last_message = false;
  bool excluded_from_content_moderation = false;
  uint64_t receive_time = 0;
  bool has_been_modified = false;
  // Tiny ID to user ID pairs the server delivered with the message.
  std::multimap<uint64_t, std::string> user_id_map;
  bool is_sequence_continuous = false;
  bool is_xchatroom = false;
  bool is_target_receiver = true;
  UserInfo revoker_info;
  std::string revoke_reason;
  // Risk level of the server's content check; above 1 means risky.
  uint32_t risk_type_identified = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_MESSAGE_H_
