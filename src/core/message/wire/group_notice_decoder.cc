/*
 * Decodes two kinds of group notification, tips about changes in a group and system notices, into
 * elements that the caller owns. Both entry points copy the group ID and the platform text from
 * their arguments, then read the sections of the content one by one without consulting the type
 * field, so an absent section leaves its member at the default. Operators and targets pass through
 * DecodeMemberProfile in both. Info changes of a tip come from two differently numbered messages
 * and end up in a single list, so the order of the calls is the order the receiver sees.
 */
#include "core/message/wire/group_notice_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/foundation/enum/enum_texts.h"
#include "core/message/wire/system_element_decoder.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"

namespace {

using List = SystemElementDecoder;

// The change type tells the receiver which member of GroupInfoChangeItem holds the data. Name,
// introduction, notification, face URL and topic custom use value; the mute and approve options
// use int_value; the owner uses owner_tiny_id; custom uses key and value; attribute uses the
// attribute members. The number 10 is not used here.
constexpr int32_t kChangeName = 1;
constexpr int32_t kChangeIntroduction = 2;
constexpr int32_t kChangeNotification = 3;
constexpr int32_t kChangeFaceUrl = 4;
constexpr int32_t kChangeOwner = 5;
constexpr int32_t kChangeCustom = 6;
constexpr int32_t kChangeAttribute = 7;
constexpr int32_t kChangeShutupAll = 8;
constexpr int32_t kChangeTopicCustom = 9;
constexpr int32_t kChangeApplyApproveOption = 11;
constexpr int32_t kChangeInviteApproveOption = 12;

// Presence is tested, not content: a field that is present with an empty text still adds an item,
// which lets the receiver see that a text was cleared. An absent field means no change.
void AppendText(PbFieldReader* in, uint32_t field, int32_t type, std::vector<im::GroupInfoChangeItem>* items) {
  if (!in->HasField(field)) return;
  im::GroupInfoChangeItem item;
  item.change_type = type;
  item.value = in->GetString(field);
  items->push_back(std::move(item));
}

// The caller passes the value so that it can convert it first. It is therefore read before
// presence is known, and the check here drops it when the field is absent.
void AppendNumber(PbFieldReader* in, uint32_t field, int32_t type, uint32_t value,
                  std::vector<im::GroupInfoChangeItem>* items) {
  if (!in->HasField(field)) return;
  im::GroupInfoChangeItem item;
  item.change_type = type;
  item.int_value = value;
  items->push_back(std::move(item));
}

// Gives one item per entry, all with the same change type, so the receiver tells them apart by
// key.
void AppendCustom(PbFieldReader* in, uint32_t field, std::vector<im::GroupInfoChangeItem>* items) {
  const int count = List::ListSize(in, field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = in->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    im::GroupInfoChangeItem item;
    item.change_type = kChangeCustom;
    item.key = entry->GetString(1);
    item.value = entry->GetString(2);
    items->push_back(std::move(item));
  }
}

// Approve options go through the same conversion as the receive option in DecodeGroupSystem, so a
// change to that conversion affects both.
uint32_t ApproveOption(uint32_t server_value) {
  return static_cast<uint32_t>(ServerFlagToMessageReceiveOption(server_value));
}

// Group tips field 4.
void DecodeInfoChanges(PbFieldReader* in, std::vector<im::GroupInfoChangeItem>* items) {
  // The owner is sent as a number but belongs in owner_tiny_id, so neither AppendText nor
  // AppendNumber fits.
  if (in->HasField(5)) {
    im::GroupInfoChangeItem owner;
    owner.change_type = kChangeOwner;
    owner.owner_tiny_id = in->GetUint64(5);
    items->push_back(std::move(owner));
  }
  AppendText(in, 1, kChangeName, items);
  AppendText(in, 4, kChangeFaceUrl, items);
  AppendText(in, 2, kChangeIntroduction, items);
  AppendText(in, 3, kChangeNotification, items);
  AppendNumber(in, 8, kChangeShutupAll, in->GetUint32(8), items);
  AppendNumber(in, 9, kChangeApplyApproveOption, ApproveOption(in->GetUint32(9)), items);
  AppendNumber(in, 10, kChangeInviteApproveOption, ApproveOption(in->GetUint32(10)), items);
  if (std::shared_ptr<PbFieldReader> attribute = in->GetMessage(7)) {
    im::GroupInfoChangeItem item;
    item.change_type = kChangeAttribute;
    item.attribute_change_type = attribute->GetInt32(1);
    item.attribute_sequence = attribute->GetUint64(2);
    // The flag is inverted on the way in: 0 in field 4 asks for a full fetch, any other value does
    // not.
    item.force_fetch_all_attributes = attribute->GetUint32(4) == 0;
    const int count = List::ListSize(attribute.get(), 5);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> entry = attribute->GetRepeatedMessage(5, static_cast<uint32_t>(i));
      im::GroupAttributeItem value;
      value.key = entry->GetString(1);
      value.value = entry->GetString(2);
      value.sequence = entry->GetInt64(3);
      // std::move is just a cast, and the key is looked up before the move assignment runs, so
      // value.key is still intact when it is used. A repeated key keeps the last value.
      item.attributes[value.key] = std::move(value);
    }
    // The item is added even when it lists no attributes, because the sequence and the fetch flag
    // matter on their own.
    items->push_back(std::move(item));
  }
  AppendCustom(in, 6, items);
}

// Group tips field 11, appended after the first set.
void DecodeSecondInfoChanges(PbFieldReader* in, std::vector<im::GroupInfoChangeItem>* items) {
  // The numbering matches field 4 for numbers 1 to 4 and then differs: custom entries are 5
  // instead of 6, the mute option is 6 instead of 8, and 7 is a text instead of the attribute
  // message. The two functions therefore cannot be merged without a field table.
  AppendText(in, 1, kChangeName, items);
  AppendText(in, 4, kChangeFaceUrl, items);
  AppendText(in, 2, kChangeIntroduction, items);
  AppendText(in, 3, kChangeNotification, items);
  AppendText(in, 7, kChangeTopicCustom, items);
  AppendNumber(in, 6, kChangeShutupAll, in->GetUint32(6), items);
  AppendCustom(in, 5, items);
}

// Shifts the server's 0, 1 and 2 to 1, 2 and 3, which leaves 0 free for an unknown operation: 2
// gives 3, and 5 gives 0.
int32_t CounterOperation(uint32_t server_value) {
  return server_value <= 2 ? static_cast<int32_t>(server_value) + 1 : 0;
}

}  // namespace

std::unique_ptr<im::MessageBaseElement> GroupNoticeDecoder::DecodeGroupTips(PbFieldReader* content,
                                                                            const std::string& group_id,
                                                                            int32_t platform) {
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->group_id = group_id;
  tips->operator_platform = OperatorPlatformText(platform);
  tips->group_tips_type = content->GetInt32(1);
  tips->operator_tiny_id = content->GetUint64(2);
  const uint32_t targets = List::RepeatedNumberCount(content, 3);
  for (uint32_t i = 0; i < targets; ++i) tips->target_tiny_id_list.push_back(content->GetRepeatedUint64(3, i));
  // Fields 4 and 11 append to the same list, so a change carried by both appears twice, the one
  // from field 4 first.
  if (std::shared_ptr<PbFieldReader> changes = content->GetMessage(4)) {
    DecodeInfoChanges(changes.get(), &tips->group_info_change_list);
  }
  const int member_changes = List::ListSize(content, 5);
  for (int i = 0; i < member_changes; ++i) {
    std::shared_ptr<PbFieldReader> entry = content->GetRepeatedMessage(5, static_cast<uint32_t>(i));
    im::GroupMemberInfoChangeItem item;
    item.tiny_id = entry->GetUint64(1);
    item.shutup_time = entry->GetUint32(2);
    tips->group_member_info_change_list.push_back(std::move(item));
  }
  if (std::shared_ptr<PbFieldReader> op = content->GetMessage(6)) {
    DecodeMemberProfile(op.get(), &tips->operator_user_info, &tips->operator_member_info);
  }
  const int profiles = List::ListSize(content, 7);
  for (int i = 0; i < profiles; ++i) {
    im::UserInfo user;
    im::GroupMemberInfo member;
    // The two lists grow together, so index i in both describes the same member. Keep the pushes
    // paired.
    DecodeMemberProfile(content->GetRepeatedMessage(7, static_cast<uint32_t>(i)).get(), &user, &member);
    tips->target_user_info_list.push_back(std::move(user));
    tips->target_member_info_list.push_back(std::move(member));
  }
  tips->member_count = content->GetUint32(8);
  if (std::shared_ptr<PbFieldReader> online = content->GetMessage(10)) {
    // The flag separates a count of 0 from a message that carries no online count.
    tips->has_online_member_count_info = true;
    tips->online_member_count_info.online_member_count = online->GetUint32(1);
    tips->online_member_count_info.expired_time = online->GetUint32(2);
  }
  if (std::shared_ptr<PbFieldReader> changes = content->GetMessage(11)) {
    DecodeSecondInfoChanges(changes.get(), &tips->group_info_change_list);
  }
  const int counters = List::ListSize(content, 13);
  for (int i = 0; i < counters; ++i) {
    std::shared_ptr<PbFieldReader> entry = content->GetRepeatedMessage(13, static_cast<uint32_t>(i));
    im::GroupCounterChangeInfo info;
    info.change_operation = CounterOperation(entry->GetUint32(1));
    const int values = List::ListSize(entry.get(), 2);
    for (int j = 0; j < values; ++j) {
      std::shared_ptr<PbFieldReader> counter = entry->GetRepeatedMessage(2, static_cast<uint32_t>(j));
      // A counter name repeated within an entry keeps its last value.
      info.counters[counter->GetString(1)] = counter->GetInt64(2);
    }
    info.sequence = entry->GetUint64(3);
    tips->group_counter_change_info_list.push_back(std::move(info));
  }
  return tips;
}

std::unique_ptr<im::MessageBaseElement> GroupNoticeDecoder::DecodeGroupSystem(PbFieldReader* content,
                                                                              const std::string& group_id,
                                                                              int32_t platform) {
  auto notice = std::make_unique<im::GroupSystemElement>();
  notice->group_id = group_id;
  notice->operator_platform = OperatorPlatformText(platform);
  notice->group_system_type = content->GetInt32(1);
  notice->operator_tiny_id = content->GetUint64(2);
  notice->operate_reason = content->GetString(5);
  notice->custom_info = content->GetString(6);
  if (std::shared_ptr<PbFieldReader> op = content->GetMessage(7)) {
    DecodeMemberProfile(op.get(), &notice->operator_user_info, &notice->operator_member_info);
  }
  notice->shutup_time = content->GetUint32(9);
  const int receipts = List::ListSize(content, 10);
  for (int i = 0; i < receipts; ++i) {
    std::shared_ptr<PbFieldReader> entry = content->GetRepeatedMessage(10, static_cast<uint32_t>(i));
    im::GroupMessageReceiptInfo receipt;
    receipt.group_id = entry->GetString(1);
    receipt.message_sequence = entry->GetUint32(3);
    // The message ID is rebuilt from three numbers joined by dashes: 7, 8 and 9 in fields 2, 4 and
    // 5 give "7-8-9". The sequence in field 3 is not part of it.
    receipt.message_id = std::to_string(entry->GetUint64(2)) + "-" + std::to_string(entry->GetUint64(4)) + "-" +
                         std::to_string(entry->GetUint64(5));
    receipt.read_count = entry->GetUint32(6);
    receipt.unread_count = entry->GetUint32(7);
    notice->group_message_read_receipt_list.push_back(std::move(receipt));
  }
  // Strings are counted here directly, so the cap on list items is applied by hand.
  const uint32_t topics = std::min(content->GetRepeatedStringSize(12),
                                   static_cast<uint32_t>(SystemElementDecoder::kMaxListItems));
  for (uint32_t i = 0; i < topics; ++i) notice->topic_id_list.push_back(content->GetRepeatedString(12, i));
  notice->group_message_recv_option = ServerFlagToMessageReceiveOption(content->GetUint32(14));
  const uint32_t invitees = List::RepeatedNumberCount(content, 16);
  for (uint32_t i = 0; i < invitees; ++i) notice->target_tiny_id_list.push_back(content->GetRepeatedUint64(16, i));
  const int profiles = List::ListSize(content, 17);
  for (int i = 0; i < profiles; ++i) {
    // DecodeMemberProfile writes through both pointers without a check, so it needs a user record
    // although the notice keeps just the member record.
    im::UserInfo unused;
    im::GroupMemberInfo member;
    DecodeMemberProfile(content->GetRepeatedMessage(17, static_cast<uint32_t>(i)).get(), &unused, &member);
    notice->target_member_info_list.push_back(std::move(member));
  }
  return notice;
}

void GroupNoticeDecoder::DecodeMemberProfile(PbFieldReader* profile, im::UserInfo* user,
                                             im::GroupMemberInfo* member) {
  // Values known to both records are written twice so that each can be used alone. The name card
  // goes to the member record alone.
  user->tiny_id = member->tiny_id = profile->GetUint64(1);
  member->role = profile->GetUint32(2);
  user->nick_name = member->nick_name = profile->GetString(3);
  user->face_url = member->face_url = profile->GetString(4);
  member->name_card = profile->GetString(5);
  const int profile_fields = List::ListSize(profile, 6);
  for (int i = 0; i < profile_fields; ++i) {
    std::shared_ptr<PbFieldReader> field = profile->GetRepeatedMessage(6, static_cast<uint32_t>(i));
    // A number wins over a text when both are present. The two maps are separate, so the receiver
    // has to look in the one that matches the value's type.
    if (field->HasField(3)) {
      user->custom_info_number[field->GetString(1)] = field->GetUint64(3);
    } else {
      user->custom_info_string[field->GetString(1)] = field->GetString(2);
    }
  }
  const int member_fields = List::ListSize(profile, 7);
  for (int i = 0; i < member_fields; ++i) {
    std::shared_ptr<PbFieldReader> field = profile->GetRepeatedMessage(7, static_cast<uint32_t>(i));
    member->custom_info[field->GetString(1)] = field->GetString(2);
  }
  user->user_id = member->user_id = profile->GetString(8);
}

// The codes have gaps: 13 is a tablet, and unlisted codes, such as 0, 6 or a negative one, give
// the default text.
std::string GroupNoticeDecoder::OperatorPlatformText(int32_t platform) {
  switch (platform) {
    case 1:
      return "Windows";
    case 2:
      return "Android";
    case 3:
      return "iOS";
    case 4:
      return "Mac";
    case 5:
      return "Simulator";
    case 13:
      return "iPAD";
    default:
      return "Other";
  }
}
