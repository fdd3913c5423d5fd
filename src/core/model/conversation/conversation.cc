/*
 * Implements the conversation record: copying, identity, pinning, the stored text of conversation
 * groups, the table's flag word and the log lines. Clone and Assign share CopyValuesFrom and then
 * clone the last message and draft themselves. Pin state and activity time share the word
 * |active_time|, so the pin, time, existence and flag methods all depend on one another through
 * it. The last message is stored beside its key, and SetLastMessage changes the two together.
 * Nothing here locks; callers keep to one thread.
 */
#include "core/model/conversation/conversation.h"

#include <charconv>
#include <vector>

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

namespace {

// A topic of a community: the community prefix and the topic marker.
bool IsTopicGroupId(const std::string& group_id) {
  // Searching backwards from position 0 tests the prefix alone, without scanning the whole ID.
  // "@QRV#_a@TOPIC#_b" is a topic; "@QRV#_a" is only a community.
  return group_id.rfind("@QRV#_", 0) == 0 && group_id.find("@TOPIC#_") != std::string::npos;
}

}  // namespace

const std::string& Conversation::ID_SEPARATOR = *new std::string("|");

Conversation::Conversation() = default;
Conversation::Conversation(Conversation&&) noexcept = default;
Conversation& Conversation::operator=(Conversation&&) noexcept = default;
Conversation::~Conversation() = default;

// A new field must be added here by hand: the compiler does not notice an omission, and Clone and
// Assign would silently lose the value.
void Conversation::CopyValuesFrom(const Conversation& other) {
  conversation_type = other.conversation_type;
  user_id = other.user_id;
  tiny_id = other.tiny_id;
  remark = other.remark;
  nick_name = other.nick_name;
  c2c_face_url = other.c2c_face_url;
  c2c_read_timestamp = other.c2c_read_timestamp;
  c2c_receipt_timestamp = other.c2c_receipt_timestamp;
  c2c_receive_message_option = other.c2c_receive_message_option;
  group_id = other.group_id;
  group_name = other.group_name;
  group_type = other.group_type;
  group_face_url = other.group_face_url;
  group_extra_info = other.group_extra_info;
  group_self_name_card = other.group_self_name_card;
  group_latest_sequence = other.group_latest_sequence;
  group_read_sequence = other.group_read_sequence;
  group_ignored_unread_sequence_count = other.group_ignored_unread_sequence_count;
  group_revoke_timestamp = other.group_revoke_timestamp;
  group_receive_message_option = other.group_receive_message_option;
  is_topic = other.is_topic;
  active_time = other.active_time;
  unread_message_count = other.unread_message_count;
  // Copied as it stands, not derived from the message, so a conversation that knows its key but
  // holds no last message keeps that key in the copy.
  last_message_key = other.last_message_key;
  group_at_info_list = other.group_at_info_list;
  mark_value = other.mark_value;
  custom_data = other.custom_data;
  conversation_group_ids = other.conversation_group_ids;
  conversation_group_names = other.conversation_group_names;
}

std::unique_ptr<Conversation> Conversation::Clone() const {
  auto copy = std::make_unique<Conversation>();
  copy->CopyValuesFrom(*this);
  if (last_message) copy->last_message = std::shared_ptr<Message>(last_message->Clone());
  if (draft) copy->draft = draft->Clone();
  return copy;
}

void Conversation::Assign(const std::shared_ptr<Conversation>& other) {
  if (!other || other.get() == this) return;
  CopyValuesFrom(*other);
  // Clone fills an empty object, but here an older message or draft may be present. Without the
  // null branches it would stay behind next to the newly copied key.
  last_message = other->last_message ? std::shared_ptr<Message>(other->last_message->Clone()) : nullptr;
  draft = other->draft ? other->draft->Clone() : nullptr;
}

ConversationKey Conversation::GetConversationKey() const {
  // A fresh conversation (type 0) yields the key (2, ""), which IsValid rejects for its empty ID.
  if (conversation_type == 1) return ConversationKey(1, user_id);
  return ConversationKey(2, group_id);
}

void Conversation::SetConversationKey(const ConversationKey& key) {
  // The ID of the other kind is left as it was; GetConversationKey picks by type and so ignores
  // it. A key (3, "x") is stored as type 2 and reads back as (2, "x").
  if (key.conversation_type == 1) {
    conversation_type = 1;
    user_id = key.conversation_id;
  } else {
    conversation_type = 2;
    group_id = key.conversation_id;
  }
}

bool Conversation::IsPlaceHead() const { return (active_time & kPlaceHeadBit) != 0; }

void Conversation::SetPlaceHead(bool place_head) {
  if (place_head) {
    active_time |= kPlaceHeadBit;
  } else {
    // Unpinning a conversation without an activity time brings the whole word to 0, after which
    // IsLocalExist returns false.
    active_time &= ~kPlaceHeadBit;
  }
}

// The pin can be gained here but not lost: SetActiveTime(0) on a pinned conversation leaves bit 62
// set, and a |time| that carries bit 62 itself pins the conversation. Use SetPlaceHead(false) to
// unpin.
void Conversation::SetActiveTime(uint64_t time) { active_time = time | (active_time & kPlaceHeadBit); }

bool Conversation::IsLocalExist() const { return active_time != 0; }

bool Conversation::IsXChatRoom() const { return group_type == "AVChatRoom" || group_type == "BChatRoom"; }

void Conversation::SetLastMessage(std::shared_ptr<Message> message) {
  // The key must be taken before the move on the next line, which leaves |message| null.
  last_message_key = message ? message->GetMessageKey() : MessageKey();
  last_message = std::move(message);
}

std::string Conversation::GetConversationGroupID() const {
  std::string text;
  // IDs 3 and 12 give "|3||12|". With a separator on both sides, a text search for "|1|" cannot
  // match inside 12.
  for (uint64_t id : conversation_group_ids) text += ID_SEPARATOR + std::to_string(id) + ID_SEPARATOR;
  return text;
}

void Conversation::SetConversationGroupID(std::string_view text) {
  // Read in place: the list's reads call this for every row.
  const std::string_view separator = ID_SEPARATOR;
  while (!text.empty()) {
    // Without a further separator |end| is npos: the piece is then the whole rest, and the next
    // line empties |text| to end the loop.
    const size_t end = text.find(separator);
    const std::string_view piece = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + separator.size());
    // The doubled separators produce empty pieces: "|3||12|" splits into "", "3", "" and "12".
    if (piece.empty()) continue;
    uint64_t id = 0;
    const char* last = piece.data() + piece.size();
    auto [ptr, error] = std::from_chars(piece.data(), last, id);
    // Both checks are needed: "12x" parses as 12 without an error but stops before the "x", and
    // 18446744073709551616 is all digits but overflows 64 bits.
    if (error != std::errc() || ptr != last) continue;  // not a number we wrote
    conversation_group_ids.insert(id);
  }
}

uint64_t Conversation::GetConversationFlag() const {
  uint64_t flag = 0;
  if (IsTopicGroupId(group_id) || is_topic) flag |= 1;
  if (!group_at_info_list.empty()) flag |= 2;
  // The whole word is tested, pin bit included, so a pinned conversation does not get bit 2. With
  // active time 0, a mark and pending mentions but no topic, the flag is 4 + 2 = 6. Group names
  // alone do not count, only group IDs.
  if (active_time == 0 &&
      (mark_value != 0 || !custom_data.empty() || !conversation_group_ids.empty())) {
    flag |= 4;
  }
  return flag;
}

std::string Conversation::ToString() const {
  std::string details;
  if (conversation_type == 1) {
    details = internal::Format(
        "c2c remark:%s|nickname:%s|face url:%s|read timestamp:%llu|receipt timestamp:%llu",
        remark.c_str(), nick_name.c_str(), c2c_face_url.c_str(), internal::Ull(c2c_read_timestamp),
        internal::Ull(c2c_receipt_timestamp));
  } else {
    // The arguments must follow the order and widths of the format text: 64-bit values pass
    // through Ull for "%llu", the 32-bit count goes straight to "%u".
    details = internal::Format(
        "group name:%s|group type:%s|face url:%s|latest sequence:%llu|read sequence:%llu|"
        "group_ignored_unread_sequence_count:%u|revoke timestamp:%llu|message receive option:%s",
        group_name.c_str(), group_type.c_str(), group_face_url.c_str(),
        internal::Ull(group_latest_sequence), internal::Ull(group_read_sequence),
        group_ignored_unread_sequence_count, internal::Ull(group_revoke_timestamp),
        MessageReceiveOptionToString(group_receive_message_option).c_str());
  }
  std::string last = last_message ? last_message->GetMessageUniqueID() : "nullptr";
  std::string draft_text = draft ? draft->ToString() : "nullptr";
  std::string at_list;
  for (const GroupAtInfo& at : group_at_info_list) at_list += "<" + at.ToString() + ">";
  std::string ids = internal::Join(conversation_group_ids, ",", [](uint64_t id) { return std::to_string(id); });
  std::string names = internal::Join(conversation_group_names, ",", [](const std::string& n) { return n; });
  // The temporary strings behind the c_str() calls live until this full expression ends, so Format
  // must finish with them before it returns.
  return internal::Format(
      "conversation_key:%s|is_place_head:%s|unread message count:%llu|active time:%llu|%s|"
      "last message(id):%s|draft %s|group at list:%s|custom_data:%s|mark_value:%llu|"
      "conversation group ids:%s|conversation group names:%s|",
      GetConversationKey().ToString().c_str(), BoolToString(IsPlaceHead()).c_str(),
      internal::Ull(unread_message_count), internal::Ull(active_time), details.c_str(), last.c_str(),
      draft_text.c_str(), at_list.c_str(), custom_data.c_str(), internal::Ull(mark_value), ids.c_str(),
      names.c_str());
}

std::string Conversation::ToBriefString() const {
  // Appended piece by piece rather than formatted: the conversation list
  // logs this line for every conversation of every page. Texts go in as C
  // strings, as a "%s" would take them.
  const int32_t option = conversation_type == 2 ? group_receive_message_option : c2c_receive_message_option;
  std::string out;
  out.reserve(256);
  out += "conversation_key:";
  out += GetConversationKey().ToString().c_str();
  out += "|unread_message_count:";
  out += std::to_string(unread_message_count);
  out += "|active_time:";
  // The raw word is printed, pin bit included: a conversation pinned at time 100 shows
  // 4611686018427388004, which is 2^62 + 100.
  out += std::to_string(active_time);
  out += "|message_receive_option:";
  out += MessageReceiveOptionToString(option).c_str();
  out += "|";
  if (conversation_type == 1) {
    out += "c2c_receipt_timestamp:";
    out += std::to_string(c2c_receipt_timestamp);
    out += "|";
  }
  out += "last_message:";
  // The line ends here for a missing message, because everything below dereferences it.
  if (!last_message) {
    out += "null";
    return out;
  }
  out += "<sender_user_id:";
  out += last_message->sender_user_id.c_str();
  out += "|client_time:";
  out += std::to_string(last_message->client_time);
  out += "|server_time:";
  out += std::to_string(last_message->server_time);
  out += "|sequence:";
  out += std::to_string(last_message->sequence);
  out += "|random:";
  out += std::to_string(last_message->random);
  out += "|message_status:";
  out += MessageStatusToString(last_message->message_status).c_str();
  out += ">";
  return out;
}

}  // namespace im
