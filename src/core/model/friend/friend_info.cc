/*
 * Fills a friend from tagged items and prints it. An item first updates the matching friend field
 * and then goes on to the UserInfo part, while SetUserInfo replaces that part alone. No tag
 * handled here sets relation_type, so the caller has to assign it.
 */
#include "core/model/friend/friend_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

FriendInfo::FriendInfo() = default;
FriendInfo::FriendInfo(const FriendInfo&) = default;
FriendInfo::FriendInfo(FriendInfo&&) noexcept = default;
FriendInfo& FriendInfo::operator=(const FriendInfo&) = default;
FriendInfo& FriendInfo::operator=(FriendInfo&&) noexcept = default;
FriendInfo::~FriendInfo() = default;

void FriendInfo::SetUserInfoItem(const UserInfoItem& item) {
  const std::string& tag = item.tag;
  if (tag == "Tag_SNS_IM_Remark") {
    remark = item.string_value;
  } else if (tag == "Tag_SNS_IM_AddTime") {
    add_time = item.number_value;
  } else if (tag == "Tag_SNS_IM_AddSource") {
    add_source = item.string_value;
  } else if (tag == "Tag_SNS_IM_AddWording") {
    add_wording = item.string_value;
  } else if (tag == "Tag_SNS_IM_Group") {
    // Adds to the set instead of replacing it: {A} with the list A, B becomes {A, B}, and a group
    // missing from a later list stays.
    friend_groups.insert(item.string_list_value.begin(), item.string_list_value.end());
  } else if (tag.find("Tag_SNS_Custom_") != std::string::npos) {
    // The value type picks the map; an item of another type is stored in neither.
    if (item.value_type == UserInfoItem::kValueTypeString) {
      friend_custom_info_string[tag] = item.string_value;
    } else if (item.value_type == UserInfoItem::kValueTypeNumber) {
      friend_custom_info_number[tag] = item.number_value;
    }
  }
  // The qualified name is needed: an unqualified call would pick this same overload and recurse
  // without end.
  UserInfo::SetUserInfoItem(item);
}

// Items apply in order, so the last one wins for a repeated single-value tag.
void FriendInfo::SetUserInfoItem(const std::vector<UserInfoItem>& items) {
  for (const UserInfoItem& item : items) SetUserInfoItem(item);
}

// Assigns the base part only. If info is really a FriendInfo, its friend fields are not taken
// over.
void FriendInfo::SetUserInfo(const UserInfo& info) { UserInfo::operator=(info); }

std::string FriendInfo::ToString() const {
  std::string groups = internal::EachFollowedBy(friend_groups, " ", [](const std::string& s) { return s; });
  std::string numbers;
  // Entries come in key order, each with a trailing space, as in "Tag_SNS_Custom_Level = 7 ".
  for (const auto& [key, value] : friend_custom_info_number) {
    numbers += key + " = " + std::to_string(value) + " ";
  }
  std::string texts;
  for (const auto& [key, value] : friend_custom_info_string) texts += key + " = " + value + " ";
  return internal::Format(
      "%s|remark:%s|add_time:%llu|add_source:%s|add_wording:%s|relation_type:%s|friend_groups:%s|"
      "custom_info_number:%s|custom_info_string:%s",
      UserInfo::ToString().c_str(), remark.c_str(), internal::Ull(add_time), add_source.c_str(),
      add_wording.c_str(), FriendRelationTypeToString(relation_type).c_str(), groups.c_str(),
      numbers.c_str(), texts.c_str());
}

}  // namespace im
