/*
 * Converts a group tips element to numbered fields for storage and back. The field numbers are the
 * stored format, so the encoder and decoder of each part must change together and numbers in use
 * must keep their meaning. Member records carry no nickname or face URL: Encode makes sure that
 * user profiles exist beside them, and Decode joins the two again by user ID. Decoded lists are
 * cut at kMaxListEntries.
 */
#include "core/message/store/group_tips_storage_codec.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// Change types of im::GroupInfoChangeItem and the fields of the stored
// change list that carry them.
constexpr int32_t kChangeName = 1;
constexpr int32_t kChangeIntroduction = 2;
constexpr int32_t kChangeNotification = 3;
constexpr int32_t kChangeFaceUrl = 4;
constexpr int32_t kChangeOwner = 5;
constexpr int32_t kChangeCustom = 6;
constexpr int32_t kChangeShutupAll = 8;
constexpr int32_t kChangeApplyOption = 11;
constexpr int32_t kChangeInviteOption = 12;

// Numeric and text custom fields share the repeated field 4. The key is in 1 of each entry, and
// the value is in 3 for a number or in 2 for a text, which is how the decoder tells them apart.
void EncodeUserInfo(PbFieldWriter* out, const im::UserInfo& info) {
  out->AddString(1, info.user_id);
  out->AddString(2, info.nick_name);
  out->AddString(3, info.face_url);
  out->AddUint32(5, info.level);
  out->AddUint32(6, info.role);
  for (const auto& [key, number] : info.custom_info_number) {
    auto entry = out->AddMessage(4);
    entry->AddString(1, key);
    entry->AddUint64(3, number);
  }
  for (const auto& [key, text] : info.custom_info_string) {
    auto entry = out->AddMessage(4);
    entry->AddString(1, key);
    entry->AddString(2, text);
  }
}

im::UserInfo DecodeUserInfo(PbFieldReader* in) {
  im::UserInfo info;
  info.user_id = in->GetString(1);
  info.nick_name = in->GetString(2);
  info.face_url = in->GetString(3);
  info.level = in->GetUint32(5);
  info.role = in->GetUint32(6);
  // The count comes from stored bytes, so it is capped before it drives the loop; entries beyond
  // the cap are dropped.
  const int custom = std::min<int>(in->GetRepeatedMessageSize(4), GroupTipsStorageCodec::kMaxListEntries);
  for (int i = 0; i < custom; ++i) {
    auto entry = in->GetRepeatedMessage(4, static_cast<uint32_t>(i));
    // The field that is present picks the map, with the number tested first. An entry with neither
    // value is ignored.
    if (entry->HasField(3)) {
      info.custom_info_number[entry->GetString(1)] = entry->GetUint64(3);
    } else if (entry->HasField(2)) {
      info.custom_info_string[entry->GetString(1)] = entry->GetString(2);
    }
  }
  return info;
}

// nick_name and face_url are left out here; they survive only through the user profiles written
// next to the members.
void EncodeMemberInfo(PbFieldWriter* out, const im::GroupMemberInfo& member) {
  out->AddString(1, member.user_id);
  // Widening through int64 keeps the sign: -1 becomes 64 one bits, the form protobuf gives a
  // negative int32, and so reads back as -1 through GetInt32.
  out->AddUint64(2, static_cast<uint64_t>(static_cast<int64_t>(member.message_receive_option)));
  out->AddString(3, member.name_card);
  out->AddUint64(4, member.role);
  for (const auto& [key, value] : member.custom_info) {
    auto entry = out->AddMessage(5);
    entry->AddString(1, key);
    entry->AddString(2, value);
  }
}

// Leaves nick_name and face_url empty for Decode to fill from the matching profile.
im::GroupMemberInfo DecodeMemberInfo(PbFieldReader* in) {
  im::GroupMemberInfo member;
  member.user_id = in->GetString(1);
  member.message_receive_option = in->GetInt32(2);
  member.name_card = in->GetString(3);
  member.role = in->GetUint32(4);
  const int custom = std::min<int>(in->GetRepeatedMessageSize(5), GroupTipsStorageCodec::kMaxListEntries);
  for (int i = 0; i < custom; ++i) {
    auto entry = in->GetRepeatedMessage(5, static_cast<uint32_t>(i));
    member.custom_info[entry->GetString(1)] = entry->GetString(2);
  }
  return member;
}

// Change types and field numbers are separate numberings: an introduction is type 2 in field 3,
// and a notification is type 3 in field 2. Except for custom entries, the decoder yields at most
// one item per field, so two changes of the same type in one list do not come back as two.
void EncodeChanges(PbFieldWriter* out, const std::vector<im::GroupInfoChangeItem>& changes) {
  for (const im::GroupInfoChangeItem& change : changes) {
    switch (change.change_type) {
      case kChangeName:
        out->AddString(1, change.value);
        break;
      case kChangeIntroduction:
        out->AddString(3, change.value);
        break;
      case kChangeNotification:
        out->AddString(2, change.value);
        break;
      case kChangeFaceUrl:
        out->AddString(4, change.value);
        break;
      case kChangeOwner:
        out->AddString(5, change.owner_user_id);
        break;
      // Custom changes are the one repeated kind, each with its own key, so several can be kept
      // side by side.
      case kChangeCustom: {
        auto entry = out->AddMessage(6);
        entry->AddString(1, change.key);
        entry->AddString(2, change.value);
        break;
      }
      case kChangeShutupAll:
        out->AddUint32(8, change.int_value);
        break;
      case kChangeApplyOption:
        out->AddUint32(9, change.int_value);
        break;
      case kChangeInviteOption:
        out->AddUint32(10, change.int_value);
        break;
      default:
        break;  // attributes, receive option and "none" are not kept
    }
  }
}

// Items come back in the order of the calls below, not the order they were encoded in: a list of
// owner then name returns as name then owner.
void DecodeChanges(PbFieldReader* in, std::vector<im::GroupInfoChangeItem>* changes) {
  auto text = [&](uint32_t field, int32_t type) {
    // An absent field adds no item, so a setting that did not change is not reported as changed to
    // an empty value.
    if (!in->HasField(field)) return;
    im::GroupInfoChangeItem item;
    item.change_type = type;
    item.value = in->GetString(field);
    changes->push_back(std::move(item));
  };
  auto number = [&](uint32_t field, int32_t type) {
    if (!in->HasField(field)) return;
    im::GroupInfoChangeItem item;
    item.change_type = type;
    item.int_value = in->GetUint32(field);
    changes->push_back(std::move(item));
  };
  text(1, kChangeName);
  text(4, kChangeFaceUrl);
  text(3, kChangeIntroduction);
  text(2, kChangeNotification);
  // Handled apart from the text helper because the new owner belongs in owner_user_id, not in
  // value.
  if (in->HasField(5)) {
    im::GroupInfoChangeItem owner;
    owner.change_type = kChangeOwner;
    owner.owner_user_id = in->GetString(5);
    changes->push_back(std::move(owner));
  }
  number(8, kChangeShutupAll);
  const int custom = std::min<int>(in->GetRepeatedMessageSize(6), GroupTipsStorageCodec::kMaxListEntries);
  for (int i = 0; i < custom; ++i) {
    auto entry = in->GetRepeatedMessage(6, static_cast<uint32_t>(i));
    // An entry needs both its key and its value to count as a change.
    if (!entry->HasField(1) || !entry->HasField(2)) continue;
    im::GroupInfoChangeItem item;
    item.change_type = kChangeCustom;
    item.key = entry->GetString(1);
    item.value = entry->GetString(2);
    changes->push_back(std::move(item));
  }
  number(9, kChangeApplyOption);
  number(10, kChangeInviteOption);
}

}  // namespace

// Fills gaps in |tips| itself before writing, so the caller's element may come back with more
// lists filled than it had. Does nothing if either pointer is null.
void GroupTipsStorageCodec::Encode(PbFieldWriter* writer, im::GroupTipsElement* tips) {
  if (writer == nullptr || tips == nullptr) return;
  // Derived only when the list is wholly empty; one that is partly filled is stored as it stands.
  if (tips->target_user_id_list.empty()) {
    for (const im::GroupMemberInfo& member : tips->target_member_info_list) {
      tips->target_user_id_list.push_back(member.user_id);
    }
  }
  // Without these profiles the names would be lost. A member u1 with nickname Ann is stored as a
  // profile in field 11 holding both and a member record in field 12 holding only the ID; Decode
  // puts the nickname back.
  if (tips->target_user_info_list.empty()) {
    for (const im::GroupMemberInfo& member : tips->target_member_info_list) {
      im::UserInfo profile;
      profile.user_id = member.user_id;
      profile.nick_name = member.nick_name;
      profile.face_url = member.face_url;
      tips->target_user_info_list.push_back(std::move(profile));
    }
  }
  // An empty user ID counts as no profile: the ID, nickname and face URL are then all taken from
  // the member info, while the other profile fields keep their values.
  if (tips->operator_user_info.user_id.empty()) {
    tips->operator_user_info.user_id = tips->operator_member_info.user_id;
    tips->operator_user_info.nick_name = tips->operator_member_info.nick_name;
    tips->operator_user_info.face_url = tips->operator_member_info.face_url;
  }

  writer->AddInt32(1, tips->group_tips_type);
  writer->AddString(7, tips->group_id);
  writer->AddString(15, tips->group_type);
  writer->AddString(13, tips->operator_platform);
  writer->AddUint32(14, tips->member_count);
  writer->AddString(2, tips->operator_user_id);
  // The nested writer lives until the end of the full statement, so the raw pointer stays valid
  // for the call.
  EncodeUserInfo(writer->AddMessage(9).get(), tips->operator_user_info);
  EncodeMemberInfo(writer->AddMessage(10).get(), tips->operator_member_info);
  for (const im::GroupMemberInfo& member : tips->target_member_info_list) {
    EncodeMemberInfo(writer->AddMessage(12).get(), member);
  }
  for (const std::string& user_id : tips->target_user_id_list) writer->AddString(3, user_id);
  for (const im::UserInfo& profile : tips->target_user_info_list) {
    EncodeUserInfo(writer->AddMessage(11).get(), profile);
  }
  // Field 5 is one message holding all the changes, and it is omitted when there are none.
  if (!tips->group_info_change_list.empty()) EncodeChanges(writer->AddMessage(5).get(), tips->group_info_change_list);
  for (const im::GroupMemberInfoChangeItem& change : tips->group_member_info_change_list) {
    auto entry = writer->AddMessage(6);
    entry->AddString(1, change.user_id);
    entry->AddUint32(2, change.shutup_time);
  }
}

// The result is never null: a null reader gives a default element.
std::unique_ptr<im::GroupTipsElement> GroupTipsStorageCodec::Decode(PbFieldReader* reader) {
  auto tips = std::make_unique<im::GroupTipsElement>();
  if (reader == nullptr) return tips;
  tips->group_tips_type = reader->GetInt32(1);
  tips->operator_user_id = reader->GetString(2);
  const uint32_t targets = std::min(reader->GetRepeatedStringSize(3), kMaxListEntries);
  for (uint32_t i = 0; i < targets; ++i) tips->target_user_id_list.push_back(reader->GetRepeatedString(3, i));
  if (auto changes = reader->GetMessage(5)) DecodeChanges(changes.get(), &tips->group_info_change_list);
  const int member_changes = std::min<int>(reader->GetRepeatedMessageSize(6), kMaxListEntries);
  for (int i = 0; i < member_changes; ++i) {
    auto entry = reader->GetRepeatedMessage(6, static_cast<uint32_t>(i));
    im::GroupMemberInfoChangeItem change;
    change.user_id = entry->GetString(1);
    change.shutup_time = entry->GetUint32(2);
    tips->group_member_info_change_list.push_back(std::move(change));
  }
  tips->group_id = reader->GetString(7);
  // Read before the member info and kept beyond its own test, because the next block copies the
  // operator's nickname and face URL from it.
  auto operator_profile = reader->GetMessage(9);
  if (operator_profile) tips->operator_user_info = DecodeUserInfo(operator_profile.get());
  if (auto operator_member = reader->GetMessage(10)) {
    tips->operator_member_info = DecodeMemberInfo(operator_member.get());
    if (operator_profile) {
      tips->operator_member_info.nick_name = tips->operator_user_info.nick_name;
      tips->operator_member_info.face_url = tips->operator_user_info.face_url;
    }
  }
  // Index from user ID to profile, used to complete the member records below.
  std::map<std::string, const im::UserInfo*> profiles;
  const int profile_count = std::min<int>(reader->GetRepeatedMessageSize(11), kMaxListEntries);
  for (int i = 0; i < profile_count; ++i) {
    tips->target_user_info_list.push_back(DecodeUserInfo(reader->GetRepeatedMessage(11, static_cast<uint32_t>(i)).get()));
  }
  // Runs only after the last push_back: the map holds pointers into the vector, and growth could
  // move the elements. emplace keeps the first profile when a user ID appears twice.
  for (const im::UserInfo& profile : tips->target_user_info_list) profiles.emplace(profile.user_id, &profile);
  const int member_count = std::min<int>(reader->GetRepeatedMessageSize(12), kMaxListEntries);
  for (int i = 0; i < member_count; ++i) {
    im::GroupMemberInfo member = DecodeMemberInfo(reader->GetRepeatedMessage(12, static_cast<uint32_t>(i)).get());
    auto profile = profiles.find(member.user_id);
    // A member without a matching profile is still returned, with its nickname and face URL left
    // empty.
    if (profile != profiles.end()) {
      member.nick_name = profile->second->nick_name;
      member.face_url = profile->second->face_url;
    }
    tips->target_member_info_list.push_back(std::move(member));
  }
  tips->operator_platform = reader->GetString(13);
  tips->member_count = reader->GetUint32(14);
  tips->group_type = reader->GetString(15);
  return tips;
}
