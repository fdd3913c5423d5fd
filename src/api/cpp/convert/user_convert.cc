/*
 * Turns engine user records and statuses into interface values, and an app's profile edits into
 * the engine's tagged items. Reading and writing differ in shape: a record arrives with typed
 * fields, whereas an edit leaves as a list of tag and value pairs, with gender and allow type
 * spelled as text. Custom field keys lose their prefix on the way to the app and regain it on the
 * way back, so both directions must use the same constant.
 */
#include "api/cpp/convert/user_convert.h"

#include <string>
#include <utility>

#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

constexpr char kCustomProfilePrefix[] = "Tag_Profile_Custom_";

// Strips the prefix only at the front and only once: "Tag_Profile_Custom_Age" gives "Age", and
// "Age" stays as it is. A key shorter than the prefix is fine, since compare then looks at the
// characters there are and finds a difference.
std::string WithoutPrefix(const std::string& key, const std::string& prefix) {
  if (key.compare(0, prefix.size(), prefix) == 0) return key.substr(prefix.size());
  return key;
}

// Counterpart of MakeProfileTextItem for numeric fields. value_type tells which value member
// counts, so it must be set together with number_value.
im::UserInfoItem NumberItem(std::string tag, uint64_t value) {
  im::UserInfoItem item;
  item.tag = std::move(tag);
  item.value_type = im::UserInfoItem::kValueTypeNumber;
  item.number_value = value;
  return item;
}

// Any value other than male or female, an out-of-range one included, is sent as unknown.
const char* GenderText(V2KEVGender gender) {
  if (gender == V2KEV_GENDER_MALE) return "Gender_Type_Male";
  if (gender == V2KEV_GENDER_FEMALE) return "Gender_Type_Female";
  return "Gender_Type_Unknown";
}

// The fallback here is the strictest choice: whatever is neither of the two tested values is sent
// as DenyAny. Reading a profile falls back the other way, to V2KEV_FRIEND_ALLOW_ANY.
const char* AllowTypeText(V2KEVFriendAllowType type) {
  if (type == V2KEV_FRIEND_ALLOW_ANY) return "AllowType_Type_AllowAny";
  if (type == V2KEV_FRIEND_NEED_CONFIRM) return "AllowType_Type_NeedConfirm";
  return "AllowType_Type_DenyAny";
}

}  // namespace

V2KEVUserInfo ConvertToV2KEVUserInfo(const im::UserInfo& info) {
  V2KEVUserInfo out;
  out.userID = ConvertToV2KEVString(info.user_id);
  out.nickName = ConvertToV2KEVString(info.nick_name);
  out.faceURL = ConvertToV2KEVString(info.face_url);
  return out;
}

V2KEVUserFullInfo ConvertToV2KEVUserFullInfo(const im::UserInfo& info) {
  V2KEVUserFullInfo out;
  out.userID = ConvertToV2KEVString(info.user_id);
  out.nickName = ConvertToV2KEVString(info.nick_name);
  out.faceURL = ConvertToV2KEVString(info.face_url);
  out.selfSignature = ConvertToV2KEVString(info.signature);
  // The range is tested before the cast, so an engine value such as 3 becomes unknown and not an
  // enum value without a name.
  out.gender = (info.gender == 1 || info.gender == 2) ? static_cast<V2KEVGender>(info.gender) : V2KEV_GENDER_UNKNOWN;
  out.role = info.role;
  out.level = info.level;
  out.birthday = info.birthday;
  out.allowType = (info.allow_type == 1 || info.allow_type == 2) ? static_cast<V2KEVFriendAllowType>(info.allow_type)
                                                                 : V2KEV_FRIEND_ALLOW_ANY;
  for (const auto& [key, value] : info.custom_info_string) {
    out.customInfo.Insert(ConvertToV2KEVString(WithoutPrefix(key, kCustomProfilePrefix)), ConvertToV2KEVBuffer(value));
  }
  return out;
}

NQV2KEVUserFullInfoVector ConvertToNQV2KEVUserFullInfoVector(const std::vector<im::UserInfo>& infos) {
  NQV2KEVUserFullInfoVector out;
  for (const auto& info : infos) out.PushBack(ConvertToV2KEVUserFullInfo(info));
  return out;
}

V2KEVUserStatus ConvertToV2KEVUserStatus(const im::UserStatus& status) {
  V2KEVUserStatus out;
  out.userID = ConvertToV2KEVString(status.user_id);
  // Cast without a range check, as in ConvertToIMUserStatus, so the engine and the interface must
  // number the status types alike.
  out.statusType = static_cast<V2KEVUserStatusType>(status.status_type);
  out.customStatus = ConvertToV2KEVString(status.custom_status);
  return out;
}

NQV2KEVUserStatusVector ConvertToNQV2KEVUserStatusVector(const std::vector<im::UserStatus>& statuses) {
  NQV2KEVUserStatusVector out;
  for (const auto& status : statuses) out.PushBack(ConvertToV2KEVUserStatus(status));
  return out;
}

V2KEVReceiveMessageOptInfo ConvertToV2KEVReceiveMessageOptInfo(uint32_t option, uint32_t start_hour,
                                                               uint32_t start_minute, uint32_t start_second,
                                                               uint32_t start_time_stamp, uint32_t duration) {
  V2KEVReceiveMessageOptInfo out;
  out.receiveOpt = ConvertToV2KEVReceiveMessageOpt(static_cast<int32_t>(option));
  out.startHour = static_cast<int32_t>(start_hour);
  out.startMinute = static_cast<int32_t>(start_minute);
  out.startSecond = static_cast<int32_t>(start_second);
  out.startTimeStamp = start_time_stamp;
  out.duration = duration;
  return out;
}

im::UserInfoItem MakeProfileTextItem(std::string tag, std::string value) {
  im::UserInfoItem item;
  item.tag = std::move(tag);
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = std::move(value);
  return item;
}

im::UserStatus ConvertToIMUserStatus(const V2KEVUserStatus& status) {
  im::UserStatus out;
  out.user_id = ConvertToStdString(status.userID);
  out.status_type = static_cast<int32_t>(status.statusType);
  out.custom_status = ConvertToStdString(status.customStatus);
  return out;
}

// The bits alone decide what is sent, not the contents: a set bit with an empty nickName sends an
// empty text, and a filled field without its bit is left out. With only the nick and level bits
// set, the list holds two items, nick first.
std::vector<im::UserInfoItem> ConvertToIMUserInfoItemList(const V2KEVUserFullInfo& info) {
  const uint32_t flag = info.modifyFlag;
  std::vector<im::UserInfoItem> items;
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_NICK) {
    items.push_back(MakeProfileTextItem("Tag_Profile_IM_Nick", ConvertToStdString(info.nickName)));
  }
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_FACE_URL) {
    items.push_back(MakeProfileTextItem("Tag_Profile_IM_Image", ConvertToStdString(info.faceURL)));
  }
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_GENDER) {
    items.push_back(MakeProfileTextItem("Tag_Profile_IM_Gender", GenderText(info.gender)));
  }
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_BIRTHDAY) items.push_back(NumberItem("Tag_Profile_IM_BirthDay", info.birthday));
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_SELF_SIGNATURE) {
    items.push_back(MakeProfileTextItem("Tag_Profile_IM_SelfSignature", ConvertToStdString(info.selfSignature)));
  }
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_LEVEL) items.push_back(NumberItem("Tag_Profile_IM_Level", info.level));
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_ROLE) items.push_back(NumberItem("Tag_Profile_IM_Role", info.role));
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_ALLOW_TYPE) {
    items.push_back(MakeProfileTextItem("Tag_Profile_IM_AllowType", AllowTypeText(info.allowType)));
  }
  // One bit covers the whole map, so every entry in it is sent; an empty map adds nothing.
  if (flag & V2KEV_USER_INFO_MODIFY_FLAG_CUSTOM_INFO) {
    const NQV2KEVStringVector keys = info.customInfo.AllKeys();  // ascending
    for (size_t i = 0; i < keys.Size(); ++i) {
      std::string key = ConvertToStdString(keys[i]);
      // rfind with position 0 tests only the start of the key. The prefix is added only where it
      // is missing, so "Age" and "Tag_Profile_Custom_Age" both go out as "Tag_Profile_Custom_Age".
      if (key.rfind(kCustomProfilePrefix, 0) != 0) key = kCustomProfilePrefix + key;
      // The value is looked up under keys[i], the key as the app stored it; the prefixed form may
      // not exist in the map.
      items.push_back(MakeProfileTextItem(std::move(key), ConvertToStdString(info.customInfo.Get(keys[i]))));
    }
  }
  return items;
}
