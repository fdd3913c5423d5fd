/*
 * Derives a message's identity, classification, copies and log texts from its public fields. The
 * identity goes through MessageKey, which both builds the unique ID and supplies the key for maps.
 * Work that depends on an element's kind is left to the element's virtual methods, so the message
 * only walks its list, and the walks tolerate null entries. Nothing is cached: each answer
 * reflects the fields at the time of the call.
 */
#include "core/model/message/message.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

Message::Message() = default;
// Moving hands over the element pointers, so the elements stay at their addresses. Plain numbers
// and flags are merely copied, so a moved-from message is not back at its defaults.
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;

// The key is a snapshot. Sequence, random and both times take part in its comparison, so once one
// of them changes on the message, a key taken earlier no longer equals a new one.
MessageKey Message::GetMessageKey() const {
  MessageKey key;
  key.message_type = message_type;
  key.is_message_sender = is_message_sender;
  key.sender_user_id = sender_user_id;
  key.sender_tiny_id = sender_tiny_id;
  key.receiver_user_id = receiver_user_id;
  key.receiver_tiny_id = receiver_tiny_id;
  key.group_id = group_id;
  key.client_time = client_time;
  key.server_time = server_time;
  key.sequence = sequence;
  key.random = random;
  return key;
}

std::string Message::GetMessageUniqueID() const {
  // The writer does not check bounds, so the string is first sized to the worst case and then cut
  // to the length written.
  std::string id(MessageUniqueIDCapacity(), '\0');
  id.resize(WriteMessageUniqueID(id.data()));
  return id;
}

size_t Message::WriteMessageUniqueID(char* out) const {
  // An imported message keeps the ID it was created with, which names the
  // sender by user ID.
  const uint64_t tiny_id = message_status == 5 ? 0 : sender_tiny_id;
  // A tiny ID of 0 makes the writer fall back to the user ID. With user "bob", tiny ID 7, client
  // time 100 and random 9, status 5 gives "bob-100-9" and another status "7-100-9", so a change of
  // status to or from 5 changes the ID.
  return MessageKey::WriteUniqueID(sender_user_id, tiny_id, client_time, random, out);
}

// Depends on the user ID alone, yet has room for a tiny ID too, so the bound holds whichever form
// is written.
size_t Message::MessageUniqueIDCapacity() const { return MessageKey::UniqueIDCapacity(sender_user_id); }

// Only 0 counts as online only; another value, even above 1, reads as stored.
bool Message::IsOnlineOnly() const { return storable == 0; }

void Message::SetOnlineOnly(bool online_only) { storable = online_only ? 0 : 1; }

// 103 is decimal; the log forms print the sub-type in hexadecimal, where it shows as 0x67.
bool Message::IsBroadcastMessage() const { return message_sub_type == 103; }

bool Message::IsIdentifiedAsRiskMessage() const { return risk_type_identified > 1; }

// Collects the kinds as a set, so two images set the same bit once. A text (kind 1) and an image
// (kind 3) give 1 | 4 = 5; a merger (kind 10) adds 512.
uint32_t Message::GetElementTypes() const {
  uint32_t mask = 0;
  for (const auto& element : message_elements) {
    if (!element) continue;
    int32_t type = element->element_type;
    // The check also keeps the shift valid: a kind of 0 would shift by -1, which is undefined.
    // Kinds outside the check leave the mask unchanged.
    if ((type >= kElementTypeText && type <= kElementTypeLocation) || type == kElementTypeMerger) {
      mask |= 1u << (type - 1);
    }
  }
  return mask;
}

std::string Message::GetElementDescriptions() const {
  std::string text;
  for (const auto& element : message_elements) {
    if (!element) continue;
    std::string description = element->GetDescription();
    // The space goes before each description, so "a" and "b" give " a b", with a leading space the
    // caller must expect.
    if (!description.empty()) text += " " + description;
  }
  return text;
}

// Fields are copied by hand because the copy constructor is deleted, so a field added to the class
// must be added here too or the copy keeps its default. The result is a plain Message, even when
// called on a derived object.
std::unique_ptr<Message> Message::Clone() const {
  auto copy = std::make_unique<Message>();
  copy->message_type = message_type;
  copy->message_sub_type = message_sub_type;
  copy->message_version = message_version;
  copy->sender_user_id = sender_user_id;
  copy->sender_tiny_id = sender_tiny_id;
  copy->sender_user_info = sender_user_info;
  copy->sender_group_member_info = sender_group_member_info;
  copy->receiver_user_id = receiver_user_id;
  copy->receiver_tiny_id = receiver_tiny_id;
  copy->group_id = group_id;
  copy->group_type = group_type;
  copy->client_time = client_time;
  copy->server_time = server_time;
  copy->sequence = sequence;
  copy->random = random;
  copy->storable = storable;
  copy->message_status = message_status;
  copy->message_priority = message_priority;
  copy->is_forward = is_forward;
  copy->is_message_sender = is_message_sender;
  copy->is_self_read = is_self_read;
  copy->is_peer_read = is_peer_read;
  copy->receipt_peer_read = receipt_peer_read;
  copy->need_read_receipt = need_read_receipt;
  copy->has_sent_receipt = has_sent_receipt;
  copy->receipt_read_count = receipt_read_count;
  copy->receipt_unread_count = receipt_unread_count;
  copy->support_message_extension = support_message_extension;
  copy->has_offline_push_info = has_offline_push_info;
  copy->offline_push_info = offline_push_info;
  // Every element is copied as its own kind, whatever the kind: an element
  // the copy does not know is still part of the message.
  copy->message_elements.reserve(message_elements.size());
  for (const auto& element : message_elements) {
    // Null entries are dropped, so the copy can have fewer elements, and an index into one list
    // need not fit the other.
    if (element) copy->message_elements.push_back(element->Clone());
  }
  copy->message_content = message_content;
  copy->local_custom_number = local_custom_number;
  copy->local_custom_string = local_custom_string;
  copy->cloud_custom_data = cloud_custom_data;
  copy->wire_text_list = wire_text_list;
  copy->platform = platform;
  copy->group_at_info_list = group_at_info_list;
  copy->target_group_member_user_id_list = target_group_member_user_id_list;
  copy->target_group_member_tiny_id_list = target_group_member_tiny_id_list;
  copy->excluded_from_unread_count = excluded_from_unread_count;
  copy->excluded_from_last_message = excluded_from_last_message;
  copy->excluded_from_content_moderation = excluded_from_content_moderation;
  copy->receive_time = receive_time;
  copy->has_been_modified = has_been_modified;
  copy->user_id_map = user_id_map;
  copy->is_sequence_continuous = is_sequence_continuous;
  copy->is_xchatroom = is_xchatroom;
  copy->is_target_receiver = is_target_receiver;
  copy->revoker_info = revoker_info;
  copy->revoke_reason = revoke_reason;
  copy->risk_type_identified = risk_type_identified;
  return copy;
}

namespace {

// Each entry starts on a new line after the "message_elements:" label. A null entry still adds its
// line feed and shows as an empty line, so positions in the list remain visible.
std::string ElementsText(const std::vector<std::unique_ptr<MessageBaseElement>>& elements) {
  std::string text;
  for (const auto& element : elements) {
    text += "\n";
    if (element) text += element->ToString();
  }
  return text;
}

}  // namespace

std::string Message::ToString() const {
  // Only type 1 names a receiver; the other values, 0 and 3 included, print the group fields,
  // which may be empty.
  std::string conversation = message_type == 1
                                 ? "receiver_user_id:" + receiver_user_id
                                 : "group_id:" + group_id + "|group_type:" + group_type;
  std::string push = "has_offline_push_info:" + BoolToString(has_offline_push_info);
  // The push details are added only when the flag says they are there.
  if (has_offline_push_info) push += "|" + offline_push_info.ToString();
  // The format and its arguments must stay in step. uint64_t is not unsigned long long on every
  // platform, so those values pass through internal::Ull to suit %llu.
  return internal::Format(
      "message_type:%s|message_sub_type:0x%x\n"
      "sender_user_info|sender_user_id:%s|nick_name:%s|face_url:%s\n"
      "sender_group_member_info|user_id:%s|nick_name:%s|name_card:%s\n"
      "%s\n"
      "client_time:%llu\nserver_time:%llu\nsequence:%llu\nrandom:%llu\n"
      "excluded_from_unread_count:%d\nexcluded_from_last_message:%d\n"
      "excluded_from_content_moderation:%d\n"
      "message_status:%s\nmessage_priority:%s\nIsOnlineOnly:%s\nIsBroadcastMessage:%s\n"
      "%s\n"
      "is_message_sender:%s|is_peer_read:%s|receipt_peer_read:%s|is_self_read:%s\n"
      "local_custom_number:%d|local_custom_string:%s\n"
      "platform:%s\n"
      "message_elements:%s\n"
      "has_been_modified:%s\nis_sequence_continuous:%s\nis_xchatroom:%s\nis_target_receiver:%s\n"
      "risk_type_identified:%u\n",
      MessageTypeToString(message_type).c_str(), message_sub_type, sender_user_id.c_str(),
      sender_user_info.nick_name.c_str(), sender_user_info.face_url.c_str(),
      sender_group_member_info.user_id.c_str(), sender_group_member_info.nick_name.c_str(),
      sender_group_member_info.name_card.c_str(), conversation.c_str(), internal::Ull(client_time),
      internal::Ull(server_time), internal::Ull(sequence), internal::Ull(random),
      excluded_from_unread_count ? 1 : 0, excluded_from_last_message ? 1 : 0,
      excluded_from_content_moderation ? 1 : 0, MessageStatusToString(message_status).c_str(),
      MessagePriorityToString(message_priority).c_str(), BoolToString(IsOnlineOnly()).c_str(),
      BoolToString(IsBroadcastMessage()).c_str(), push.c_str(),
      BoolToString(is_message_sender).c_str(), BoolToString(is_peer_read).c_str(),
      BoolToString(receipt_peer_read).c_str(), BoolToString(is_self_read).c_str(),
      local_custom_number, local_custom_string.c_str(), PlatformToString(platform).c_str(),
      ElementsText(message_elements).c_str(), BoolToString(has_been_modified).c_str(),
      BoolToString(is_sequence_continuous).c_str(), BoolToString(is_xchatroom).c_str(),
      BoolToString(is_target_receiver).c_str(), risk_type_identified);
}

std::string Message::ToBriefString() const {
  std::string conversation;
  std::string receipt;
  if (message_type == 1) {
    conversation = "receiver_user_id:" + receiver_user_id;
  } else {
    conversation = "group_id:" + group_id;
    // Group type and receive time are logged for incoming messages only, which keeps the line for
    // a sent message shorter.
    if (!is_message_sender) conversation += "|group_type:" + group_type;
    if (!target_group_member_user_id_list.empty()) {
      conversation += "|target_group_member_user_id_list:<" +
                      internal::Join(target_group_member_user_id_list, ",",
                                     [](const std::string& id) { return id; }) +
                      ">";
    }
    // Set only in this branch, so a C2C line has no receipt part.
    receipt = "|need_read_receipt:" + BoolToString(need_read_receipt);
  }
  if (!is_message_sender) conversation += "|receive_time:" + std::to_string(receive_time);

  std::string flags;
  // Only raised flags are named, so a missing name means false, whereas ToString prints each as 0
  // or 1.
  if (excluded_from_unread_count) flags += "|excluded_from_unread_count:true";
  if (excluded_from_last_message) flags += "|excluded_from_last_message:true";
  if (excluded_from_content_moderation) flags += "|excluded_from_content_moderation:true";

  std::string mentions;
  if (!group_at_info_list.empty()) {
    mentions = "|group_at_info_list:<" +
               internal::Join(group_at_info_list, ", ",
                              [](const MessageGroupAtInfo& at) { return at.ToString(); }) +
               ">";
  }
  // The optional parts carry their own leading "|", so an empty one leaves no stray separator. A
  // sent message to group "g1", excluded from the unread count, reads
  // "group_id:g1|excluded_from_unread_count:true|need_read_receipt:" and so on.
  return internal::Format(
      "message_type:%s|message_sub_type:0x%x\nsender_user_id:%s|%s%s%s%s\n"
      "client_time:%llu|server_time:%llu|sequence:%llu|random:%llu\n"
      "message_status:%s|IsOnlineOnly:%s|platform:%s\nmessage_elements:%s\n",
      MessageTypeToString(message_type).c_str(), message_sub_type, sender_user_id.c_str(),
      conversation.c_str(), flags.c_str(), receipt.c_str(), mentions.c_str(),
      internal::Ull(client_time), internal::Ull(server_time), internal::Ull(sequence),
      internal::Ull(random), MessageStatusToString(message_status).c_str(),
      BoolToString(IsOnlineOnly()).c_str(), PlatformToString(platform).c_str(),
      ElementsText(message_elements).c_str());
}

}  // namespace im
