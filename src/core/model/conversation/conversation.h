// im::Conversation: one conversation with its C2C or group details, unread
// state, last message, draft, mentions, marks and conversation groups. The
// conversation module keeps these records in its cache and table on the
// logic thread and shares them by std::shared_ptr; observers and the
// interfaces get copies made with Clone. Not copyable (it owns its draft).
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/group/group_at_info.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

namespace im {

class NEROVA_CORE_API Conversation {
 public:
  // Separator of the stored conversation-group-ID text: "|". Never
  // destroyed: the library's threads may still use it while the process
  // runs its exit handlers.
  static const std::string& ID_SEPARATOR;
  // Bit 62 of active_time: the conversation is pinned ("place head").
  static constexpr uint64_t kPlaceHeadBit = uint64_t{1} << 62;

  Conversation();
  Conversation(Conversation&&) noexcept;
  Conversation& operator=(Conversation&&) noexcept;
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;
  virtual ~Conversation();

  // A copy with every field; the last message and the draft are cloned.
  std::unique_ptr<Conversation> Clone() const;
  // Copies every field of |other| as Clone does (a missing last message or
  // draft clears this one's). Nothing for null or this object itself.
  void Assign(const std::shared_ptr<Conversation>& other);

  // (1, user ID) for type 1, otherwise (2, group ID).
  ConversationKey GetConversationKey() const;
  // Key type 1 sets type 1 and the user ID; any other sets type 2 and the
  // group ID.
  void SetConversationKey(const ConversationKey& key);

  bool IsPlaceHead() const;
  // Sets or clears the pin bit; the other bits stay.
  void SetPlaceHead(bool place_head);
  // Active time becomes |time| or-ed with the current pin bit.
  void SetActiveTime(uint64_t time);
  // The active-time word is not 0 (a pinned conversation counts).
  bool IsLocalExist() const;
  // Group type exactly "AVChatRoom" or "BChatRoom".
  bool IsXChatRoom() const;
  // Stores the message and its key (a default key for null).
  void SetLastMessage(std::shared_ptr<Message> message);

  // The stored form of the group IDs: for each ID in ascending order the
  // separator, the decimal ID and the separator; empty for no ID.
  std::string GetConversationGroupID() const;
  // Adds every ID of such a text to the set (IDs present stay). Pieces that
  // are not unsigned decimal numbers of 64 bits are skipped.
  void SetConversationGroupID(std::string_view text);
  // The flag word of the conversation table: bit 0 topic conversation, bit 1
  // pending @ mentions, bit 2 not stored locally (active time 0) but marked,
  // carrying custom data or in a conversation group.
  uint64_t GetConversationFlag() const;

  std::string ToString() const;
  std::string ToBriefString() const;

  // 1 C2C; any other value is treated as group.
  int32_t conversation_type = 0;
  // C2C part.
  std::string user_id;
  uint64_t tiny_id = 0;
  std::string remark;
  std::string nick_name;
  std::string c2c_face_url;
  uint64_t c2c_read_timestamp = 0;
  uint64_t c2c_receipt_timestamp = 0;
  int32_t c2c_receive_message_option = 0;
  // Group part.
  std::string group_id;
  std::string group_name;
  // "AVChatRoom", "BChatRoom" and others.
  std::string group_type;
  std::string group_face_url;
  std::string group_extra_info;
  // The logged-in user's own name card in the group.
  std::string group_self_name_card;
  uint64_t group_latest_sequence = 0;
  uint64_t group_read_sequence = 0;
  uint32_t group_ignored_unread_sequence_count = 0;
  uint64_t group_revoke_timestamp = 0;
  int32_t group_receive_message_option = 0;
  // A topic conversation, or one of a group that supports topics.
  bool is_topic = false;
  // Activity time in the low bits; bit 62 = pinned.
  uint64_t active_time = 0;
  uint64_t unread_message_count = 0;
  MessageKey last_message_key;
  std::shared_ptr<Message> last_message;
  std::unique_ptr<DraftMessage> draft;
  std::vector<GroupAtInfo> group_at_info_list;
  uint64_t mark_value = 0;
  std::string custom_data;
  std::set<uint64_t> conversation_group_ids;
  std::set<std::string> conversation_group_names;

 private:
  // Every field but the last message and the draft.
  void CopyValuesFrom(const Conversation& other);
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CONVERSATION_H_
