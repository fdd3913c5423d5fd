/*
 * Turns the engine's member, change and topic records into interface values, and members back
 * again. List converters apply the single-record ones to each entry in order. A group change is
 * sorted by its engine kind, which decides whether the news lands in a text, a flag or a number. A
 * topic is put together from its group record and, if present, its conversation, which is first
 * run through the conversation conversion.
 */
#include "api/cpp/convert/group_convert.h"

#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/group_change_convert.h"
#include "api/cpp/convert/group_info_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

// The engine's kinds of a group information change.
constexpr int32_t kChangeOwner = 5;
// This kind and the three below carry their news in int_value; the owner change and the remaining
// kinds carry text.
constexpr int32_t kChangeShutUpAll = 8;
constexpr int32_t kChangeReceiveOption = 10;
constexpr int32_t kChangeAddOption = 11;
constexpr int32_t kChangeApproveOption = 12;

// Follows the same table as ConvertToV2KEVReceiveMessageOpt, so a change notice and the group's
// own recvOpt show the same number; change both together.
uint32_t ReceiveOption(uint32_t engine) { return engine == 2 ? 1 : engine == 3 ? 2 : 0; }
// Agrees with ConvertToV2KEVGroupAddOpt: an engine 3 gives 2, and so does 0 or any unknown number.
uint32_t AddOption(uint32_t engine) { return engine == 1 ? 0 : engine == 2 ? 1 : 2; }

}  // namespace

V2KEVGroupMemberFullInfo ConvertToV2KEVGroupMemberFullInfo(const im::GroupMemberInfo& member) {
  V2KEVGroupMemberFullInfo out;
  out.userID = ConvertToV2KEVString(member.user_id);
  out.nickName = ConvertToV2KEVString(member.nick_name);
  out.friendRemark = ConvertToV2KEVString(member.friend_remark);
  out.nameCard = ConvertToV2KEVString(member.name_card);
  out.faceURL = ConvertToV2KEVString(member.face_url);
  for (const auto& [key, value] : member.custom_info) {
    out.customInfo.Insert(ConvertToV2KEVString(key), ConvertToV2KEVBuffer(value));
  }
  out.role = member.role;
  out.muteUntil = member.shutup_time;
  // Going from unsigned 32 bits to signed 64 keeps late times positive: 4000000000 stays
  // 4000000000.
  out.joinTime = static_cast<int64_t>(member.join_time);
  out.isOnline = member.is_online;
  return out;
}

V2KEVGroupMemberInfo ConvertToV2KEVGroupMemberInfo(const im::GroupMemberInfo& member) {
  V2KEVGroupMemberInfo out;
  out.userID = ConvertToV2KEVString(member.user_id);
  out.nickName = ConvertToV2KEVString(member.nick_name);
  out.friendRemark = ConvertToV2KEVString(member.friend_remark);
  out.nameCard = ConvertToV2KEVString(member.name_card);
  out.faceURL = ConvertToV2KEVString(member.face_url);
  return out;
}

NQV2KEVGroupMemberInfoVector ConvertToNQV2KEVGroupMemberInfoVector(const std::vector<im::GroupMemberInfo>& members) {
  NQV2KEVGroupMemberInfoVector out;
  for (const auto& member : members) out.PushBack(ConvertToV2KEVGroupMemberInfo(member));
  return out;
}

NQV2KEVGroupMemberFullInfoVector ConvertToNQV2KEVGroupMemberFullInfoVector(
    const std::vector<im::GroupMemberInfo>& members) {
  NQV2KEVGroupMemberFullInfoVector out;
  for (const auto& member : members) out.PushBack(ConvertToV2KEVGroupMemberFullInfo(member));
  return out;
}

// Role, times, online flag and custom fields keep the record's defaults;
// ConvertToIMGroupMemberFullInfo builds on this and fills them in.
im::GroupMemberInfo ConvertToIMGroupMemberInfo(const V2KEVGroupMemberInfo& member) {
  im::GroupMemberInfo out;
  out.user_id = ConvertToStdString(member.userID);
  out.nick_name = ConvertToStdString(member.nickName);
  out.friend_remark = ConvertToStdString(member.friendRemark);
  out.name_card = ConvertToStdString(member.nameCard);
  out.face_url = ConvertToStdString(member.faceURL);
  return out;
}

im::GroupMemberInfo ConvertToIMGroupMemberFullInfo(const V2KEVGroupMemberFullInfo& member) {
  // Must come first, since it creates the whole record; the lines below add to it.
  im::GroupMemberInfo out = ConvertToIMGroupMemberInfo(member);
  out.role = member.role;
  // Keeps only the low 32 bits, so joinTime survives the way back only from 0 to 4294967295.
  out.join_time = static_cast<uint32_t>(member.joinTime);
  out.shutup_time = member.muteUntil;
  out.is_online = member.isOnline;
  out.custom_info = ConvertToStdBytesMap(member.customInfo);
  return out;
}

uint32_t ConvertToV2KEVGroupMemberResult(uint32_t engine_result) {
  // The range test comes before the subtraction, so the unsigned value can't wrap: 2 gives 1 and 5
  // gives 4, while 0, 1 and 6 all give 0.
  return engine_result >= 2 && engine_result <= 5 ? engine_result - 1 : 0;
}

NQV2KEVGroupMemberOperationResultVector ConvertToNQV2KEVGroupMemberOperationResultVector(
    const std::vector<im::GroupMemberOperationResult>& results) {
  NQV2KEVGroupMemberOperationResultVector out;
  for (const auto& result : results) {
    V2KEVGroupMemberOperationResult entry;
    entry.userID = ConvertToV2KEVString(result.user_id);
    entry.result = ConvertToV2KEVGroupMemberResult(result.result);
    out.PushBack(entry);
  }
  return out;
}

// Besides type and key, one of value, boolValue and intValue is filled; the other two keep their
// defaults, so readers must pick the field by type.
V2KEVGroupChangeInfo ConvertToV2KEVGroupChangeInfo(const im::GroupInfoChangeItem& change) {
  V2KEVGroupChangeInfo out;
  out.type = static_cast<V2KEVGroupInfoChangeType>(ConvertToV2KEVGroupInfoChangeType(change.change_type));
  out.key = ConvertToV2KEVString(change.key);
  // Switches on the engine's kind, not on the converted type. An unknown kind such as 20 is
  // reported as type 1 and takes the default branch, which fits because a name change carries text
  // as well.
  switch (change.change_type) {
    case kChangeOwner:
      out.value = ConvertToV2KEVString(change.owner_user_id);
      break;
    case kChangeShutUpAll:
      out.boolValue = change.int_value == 1;
      break;
    case kChangeReceiveOption:
      out.intValue = ReceiveOption(change.int_value);
      break;
    case kChangeAddOption:
    // Joining and inviting use the same option table, so an engine 2 shows as 1 for either kind.
    case kChangeApproveOption:
      out.intValue = AddOption(change.int_value);
      break;
    default:
      out.value = ConvertToV2KEVString(change.value);
      break;
  }
  return out;
}

V2KEVGroupMemberChangeInfo ConvertToV2KEVGroupMemberChangeInfo(const im::GroupMemberInfoChangeItem& change) {
  V2KEVGroupMemberChangeInfo out;
  out.userID = ConvertToV2KEVString(change.user_id);
  out.muteTime = change.shutup_time;
  return out;
}

V2KEVTopicInfo ConvertToV2KEVTopicInfo(const im::GroupTopicInfo& topic) {
  const im::GroupInfo& group = topic.topic_info;
  V2KEVTopicInfo out;
  out.topicID = ConvertToV2KEVString(group.group_id);
  out.topicName = ConvertToV2KEVString(group.group_name);
  out.topicFaceURL = ConvertToV2KEVString(group.face_url);
  out.introduction = ConvertToV2KEVString(group.introduction);
  out.notification = ConvertToV2KEVString(group.notification);
  out.isAllMuted = group.is_all_shutup;
  out.customString = ConvertToV2KEVString(group.topic_custom_string);
  out.selfMuteTime = group.self_member_info.shutup_time;
  out.recvOpt = ConvertToV2KEVReceiveMessageOpt(group.self_member_info.message_receive_option);
  // Without a conversation, the unread count, mentions, draft and last message keep their
  // defaults.
  if (topic.conversation) {
    // The conversation's own conversion carries the same facts.
    V2KEVConversation conversation = ConvertToV2KEVConversation(*topic.conversation);
    out.unreadCount = topic.conversation->unread_message_count;
    out.groupAtInfolist = conversation.groupAtInfolist;
    out.draftText = conversation.draftText;
    // The local conversation ends with this block, so the topic gets a message object of its own
    // instead of sharing the pointer. With no last message it stays as it was.
    if (conversation.lastMessage != nullptr) out.lastMessage = new V2KEVMessage(*conversation.lastMessage);
  }
  return out;
}
