/*
 * Turns tagged profile items into the fields of a user profile, and compares and prints profiles.
 * Each item goes through one chain of tag tests that picks the target field and converts the
 * value; the list overload feeds its items through the same chain. Items only overwrite what they
 * name, so a profile can be updated piece by piece.
 */
#include "core/model/user/user_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

namespace {

// Keeps the low 32 bits, since items carry 64-bit numbers and the profile fields are narrower:
// 0x100000005 becomes 5.
uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

UserInfo::UserInfo() = default;
UserInfo::UserInfo(const UserInfo&) = default;
UserInfo::UserInfo(UserInfo&&) noexcept = default;
UserInfo& UserInfo::operator=(const UserInfo&) = default;
UserInfo& UserInfo::operator=(UserInfo&&) noexcept = default;
UserInfo::~UserInfo() = default;

// The item's own user_id and tiny_id are not looked at, so the caller has to make sure that the
// item belongs to this user.
void UserInfo::SetUserInfoItem(const UserInfoItem& item) {
  // The standard tags take the value of their own kind whatever value_type
  // says; only custom tags look at it.
  const std::string& tag = item.tag;
  if (tag == "Tag_Profile_IM_Nick") {
    nick_name = item.string_value;
  } else if (tag == "Tag_Profile_IM_Image") {
    face_url = item.string_value;
  } else if (tag == "Tag_Profile_IM_Gender") {
    // The value arrives as a name and is stored as a code. Any other name leaves the previous
    // gender in place instead of resetting it to 0.
    if (item.string_value == "Gender_Type_Female") {
      gender = 2;
    } else if (item.string_value == "Gender_Type_Male") {
      gender = 1;
    }
  } else if (tag == "Tag_Profile_IM_BirthDay") {
    birthday = Low32(item.number_value);
  } else if (tag == "Tag_Profile_IM_Language") {
    language = Low32(item.number_value);
  } else if (tag == "Tag_Profile_IM_Location") {
    location = item.string_value.c_str();  // the stored text ends at its first NUL
  } else if (tag == "Tag_Profile_IM_SelfSignature") {
    signature = item.string_value;
  } else if (tag == "Tag_Profile_IM_Level") {
    level = Low32(item.number_value);
  } else if (tag == "Tag_Profile_IM_Role") {
    role = Low32(item.number_value);
  } else if (tag == "Tag_Profile_IM_AllowType") {
    // As with the gender, an unknown name keeps the earlier setting.
    if (item.string_value == "AllowType_Type_AllowAny") {
      allow_type = 0;
    } else if (item.string_value == "AllowType_Type_NeedConfirm") {
      allow_type = 1;
    } else if (item.string_value == "AllowType_Type_DenyAny") {
      allow_type = 2;
    }
  } else if (tag.find("Tag_Profile_Custom_") != std::string::npos) {
    // A text list or an unknown value type is dropped here. The two maps are independent: a tag
    // that comes first as text and later as a number ends up in both.
    if (item.value_type == UserInfoItem::kValueTypeString) {
      custom_info_string[tag] = item.string_value;
    } else if (item.value_type == UserInfoItem::kValueTypeNumber) {
      custom_info_number[tag] = item.number_value;
    }
  }
}

void UserInfo::SetUserInfoItem(const std::vector<UserInfoItem>& items) {
  // With a repeated standard tag the last usable value wins.
  for (const UserInfoItem& item : items) SetUserInfoItem(item);
}

bool UserInfo::operator==(const UserInfo& other) const {
  // Compares identity, not content: two copies of one user with different nicknames are equal, so
  // this cannot be used to detect a profile change.
  return user_id == other.user_id && tiny_id == other.tiny_id;
}

std::string UserInfo::ToString() const {
  std::string numbers;
  // Entries come out in key order, each with a trailing space, for example "Tag_Profile_Custom_A =
  // 7 ".
  for (const auto& [key, value] : custom_info_number) {
    numbers += key + " = " + std::to_string(value) + " ";
  }
  std::string texts;
  for (const auto& [key, value] : custom_info_string) texts += key + " = " + value + " ";
  return internal::Format(
      "user_id:%s|nick_name:%s|face_url:%s|gender:%s|birthday:%u|language:%u|location:%s|"
      "signature:%s|level:%u|role:%u|allow_type:%s|standard_sequence:%llu|custom_sequence:%llu|"
      "last_update_time:%llu|custom_info_number:%s|custom_info_string:%s",
      user_id.c_str(), nick_name.c_str(), face_url.c_str(), GenderToString(gender).c_str(),
      birthday, language, location.c_str(), signature.c_str(), level, role,
      AllowTypeToString(allow_type).c_str(), internal::Ull(standard_sequence),
      internal::Ull(custom_sequence), internal::Ull(last_update_time), numbers.c_str(),
      texts.c_str());
}

}  // namespace im
