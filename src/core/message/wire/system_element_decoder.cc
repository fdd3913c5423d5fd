/*
 * Turns the system content of a notice into a single element picked by the message's sub-type.
 * Decode is the dispatcher: group, friend and conversation notices go to decoders of their own,
 * while mentions, receive options and unread clearing are built here. The loops here take their
 * length from ListSize or RepeatedNumberCount, which cap it, so an oversized list is cut short
 * rather than refused. An unknown sub-type yields null, which callers must expect.
 */
#include "core/message/wire/system_element_decoder.h"

#include <algorithm>

#include "core/foundation/enum/enum_texts.h"
#include "core/message/wire/conversation_notice_decoder.h"
#include "core/message/wire/friend_notice_decoder.h"
#include "core/message/wire/group_notice_decoder.h"
#include "core/model/group_element/group_at_element.h"
#include "core/model/notify_element/clear_unread_message_element.h"
#include "core/model/notify_element/receive_message_option_element.h"

std::unique_ptr<im::MessageBaseElement> SystemElementDecoder::Decode(PbFieldReader* content,
                                                                     const im::Message& message) {
  // The sub-type, group ID, platform and sender tiny ID come from |message|, not from |content|,
  // so they must be filled in before this call.
  switch (message.message_sub_type) {
    case 20:
    case 56:
      return GroupNoticeDecoder::DecodeGroupTips(content, message.group_id, message.platform);
    case 23:
      return GroupNoticeDecoder::DecodeGroupSystem(content, message.group_id, message.platform);
    case 32:
      return FriendNoticeDecoder::DecodeFriendshipChange(content, message.sender_tiny_id);
    case 33:
      return FriendNoticeDecoder::DecodeProfileChange(content);
    case 113: {
      std::unique_ptr<im::MessageBaseElement> element = FriendNoticeDecoder::DecodeProfileChange(content);
      // The content is read exactly as for sub-type 33; only the element type tells a friend's
      // change from a user's. The null check is needed because a notice with nothing to report
      // yields no element.
      if (element != nullptr) element->element_type = im::kElementTypeUserInfoChange;
      return element;
    }
    case 55:
      return ConversationNoticeDecoder::Decode(content);
    case 97:
      return DecodeGroupMention(content);
    case 98:
      return DecodeReceiveOption(content);
    case 99:
      return DecodeClearUnread(content);
    case 105:
      return DecodeGlobalReceiveOption(content);
    default:
      return nullptr;
  }
}

std::unique_ptr<im::MessageBaseElement> SystemElementDecoder::DecodeGroupMention(PbFieldReader* content) {
  auto element = std::make_unique<im::GroupAtElement>();
  element->group_id = content->GetString(5);
  // Field 5 takes precedence and field 1 is only the fallback: with "A" in field 5 and "B" in
  // field 1 the group is "A"; with field 5 empty or absent it is "B".
  if (element->group_id.empty()) element->group_id = content->GetString(1);
  element->at_message_sequence = content->GetUint32(2);
  element->at_from_tiny_id = content->GetUint64(3);
  const uint32_t types = RepeatedNumberCount(content, 4);
  for (uint32_t i = 0; i < types; ++i) {
    element->at_type_list.push_back(static_cast<int32_t>(content->GetRepeatedUint32(4, i)));
  }
  return element;
}

std::unique_ptr<im::MessageBaseElement> SystemElementDecoder::DecodeReceiveOption(PbFieldReader* content) {
  auto element = std::make_unique<im::ReceiveMessageOptionElement>();
  // This element class also serves the global option, so the type set here is what tells the two
  // apart.
  element->element_type = im::kElementTypeReceiveMessageOption;
  element->receive_option = ServerFlagToMessageReceiveOption(content->GetUint32(2));
  const uint32_t peers = RepeatedNumberCount(content, 1);
  for (uint32_t i = 0; i < peers; ++i) element->tiny_id_set.insert(content->GetRepeatedUint64(1, i));
  return element;
}

std::unique_ptr<im::MessageBaseElement> SystemElementDecoder::DecodeGlobalReceiveOption(PbFieldReader* content) {
  auto element = std::make_unique<im::ReceiveMessageOptionElement>();
  element->element_type = im::kElementTypeGlobalReceiveMessageOption;
  element->start_time = content->GetUint32(1);
  element->end_time = content->GetUint32(2);
  // Only the value 1 means repeated; 0, an absent field or any other number, such as 2, reads as
  // false.
  element->is_repeated = content->GetUint32(3) == 1;
  element->receive_option = ServerFlagToMessageReceiveOption(content->GetUint32(4));
  return element;
}

std::unique_ptr<im::MessageBaseElement> SystemElementDecoder::DecodeClearUnread(PbFieldReader* content) {
  auto element = std::make_unique<im::ClearUnreadMessageElement>();
  element->element_type = im::kElementTypeClearUnreadMessage;
  element->clear_c2c_unread_message = content->GetUint32(1) == 1;
  const int groups = ListSize(content, 2);
  for (int i = 0; i < groups; ++i) {
    std::shared_ptr<PbFieldReader> entry = content->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    // Each entry pairs a group ID (1) with a sequence (2). If a group is listed twice, the later
    // entry replaces the earlier one, even when its sequence is lower.
    element->group_latest_sequence_map[entry->GetString(1)] = entry->GetUint32(2);
  }
  // This flag is derived from the entries, so it must be set after the loop. A notice with field 1
  // set to 1 and no group entries clears C2C unread only.
  element->clear_group_unread_message = !element->group_latest_sequence_map.empty();
  return element;
}

int SystemElementDecoder::ListSize(PbFieldReader* reader, uint32_t field) {
  // A list of 12000 entries gives 10000, one of 3 gives 3.
  return std::min(reader->GetRepeatedMessageSize(field), kMaxListItems);
}

uint32_t SystemElementDecoder::RepeatedNumberCount(PbFieldReader* reader, uint32_t field) {
  // The same count serves lists read as 32-bit numbers (mention types) and as 64-bit ones (tiny
  // IDs). The cast is needed because std::min takes two arguments of one type.
  return std::min(reader->GetRepeatedUint64Size(field), static_cast<uint32_t>(kMaxListItems));
}
