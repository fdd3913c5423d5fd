/*
 * Translates friend data field by field between the engine's records and the interface's values.
 * Converters for a single record do the work, and list converters call them, or fill an item in
 * place, once per entry, so results keep the order of the input. Numbers that become enumerations
 * are range-checked before the cast, so an unknown one ends as a fixed default. Custom fields
 * share one key prefix: it is cut off on the way to the interface and put in front on the way
 * back. No state is kept between calls.
 */
#include "api/cpp/convert/friendship_convert.h"

#include <string>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/user_convert.h"

namespace {

// The array also counts the closing null, so its sizeof is 16 for 15 visible characters; code that
// cuts the prefix has to subtract one.
constexpr char kFriendCustomPrefix[] = "Tag_SNS_Custom_";
constexpr char kRemarkTag[] = "Tag_SNS_IM_Remark";

// Searching backwards from position 0 can match only at the very start, so "Tag_SNS_Custom_Level"
// passes and "My_Tag_SNS_Custom_Level" does not.
bool HasPrefix(const std::string& key) { return key.rfind(kFriendCustomPrefix, 0) == 0; }

}  // namespace

// The 64-bit number is compared before it is cast, so a huge value is rejected rather than cut
// down to one that looks valid.
V2KEVFriendRelationType ConvertToV2KEVFriendRelationType(int64_t relation) {
  return (relation >= 1 && relation <= 3) ? static_cast<V2KEVFriendRelationType>(relation)
                                          : V2KEV_FRIEND_RELATION_TYPE_NONE;
}

im::FriendType ConvertToIMFriendType(int32_t type) {
  return type == 1 ? im::kFriendTypeSingle : im::kFriendTypeBoth;
}

im::FriendApplicationType ConvertToIMFriendApplicationType(int32_t type) {
  return (type >= 1 && type <= 3) ? static_cast<im::FriendApplicationType>(type)
                                  : static_cast<im::FriendApplicationType>(0);
}

// The whole record also goes to ConvertToV2KEVUserFullInfo, which fills the profile part; only the
// friend-specific fields are handled here.
V2KEVFriendInfo ConvertToV2KEVFriendInfo(const im::FriendInfo& info) {
  V2KEVFriendInfo out;
  out.userID = ConvertToV2KEVString(info.user_id);
  out.friendRemark = ConvertToV2KEVString(info.remark);
  out.friendAddTime = info.add_time;
  for (const auto& [key, value] : info.friend_custom_info_string) {
    // Cuts 15 characters, so "Tag_SNS_Custom_Level" is shown as "Level"; a key without the prefix
    // is shown unchanged.
    const std::string shown = HasPrefix(key) ? key.substr(sizeof(kFriendCustomPrefix) - 1) : key;
    out.friendCustomInfo.Insert(ConvertToV2KEVString(shown), ConvertToV2KEVBuffer(value));
  }
  for (const std::string& group : info.friend_groups) out.friendGroups.PushBack(ConvertToV2KEVString(group));
  out.userFullInfo = ConvertToV2KEVUserFullInfo(info);
  return out;
}

NQV2KEVFriendInfoVector ConvertToNQV2KEVFriendInfoVector(const std::vector<im::FriendInfo>& infos) {
  NQV2KEVFriendInfoVector out;
  for (const auto& info : infos) out.PushBack(ConvertToV2KEVFriendInfo(info));
  return out;
}

// friendInfo is converted whatever result_code says, so an entry that reports a failure still
// carries a friend value. Readers should look at resultCode first.
NQV2KEVFriendInfoResultVector ConvertToNQV2KEVFriendInfoResultVector(
    const std::vector<im::FriendInfoGetResult>& results) {
  NQV2KEVFriendInfoResultVector out;
  for (const auto& result : results) {
    V2KEVFriendInfoResult item;
    item.resultCode = static_cast<int32_t>(result.result_code);
    item.resultInfo = ConvertToV2KEVString(result.result_info);
    item.relation = ConvertToV2KEVFriendRelationType(result.relation_type);
    item.friendInfo = ConvertToV2KEVFriendInfo(result.friend_info);
    out.PushBack(item);
  }
  return out;
}

V2KEVFriendApplication ConvertToV2KEVFriendApplication(const im::FriendApplication& application) {
  V2KEVFriendApplication out;
  out.userID = ConvertToV2KEVString(application.user_id);
  out.nickName = ConvertToV2KEVString(application.nick_name);
  out.faceUrl = ConvertToV2KEVString(application.face_url);
  out.addTime = application.add_time;
  out.addSource = ConvertToV2KEVString(application.add_source);
  out.addWording = ConvertToV2KEVString(application.add_wording);
  // Unlike a relation, an application has no "none" to fall back on: 0 or 4 comes out as "both".
  const bool known = application.type >= 1 && application.type <= 3;
  out.type = known ? static_cast<V2KEVFriendApplicationType>(application.type) : V2KEV_FRIEND_APPLICATION_BOTH;
  return out;
}

NQV2KEVFriendApplicationVector ConvertToNQV2KEVFriendApplicationVector(
    const std::vector<im::FriendApplication>& applications) {
  NQV2KEVFriendApplicationVector out;
  for (const auto& application : applications) out.PushBack(ConvertToV2KEVFriendApplication(application));
  return out;
}

V2KEVFriendOperationResult ConvertToV2KEVFriendOperationResult(const im::FriendOperationResult& result) {
  V2KEVFriendOperationResult out;
  out.userID = ConvertToV2KEVString(result.user_id);
  out.resultCode = static_cast<int32_t>(result.result_code);
  out.resultInfo = ConvertToV2KEVString(result.result_info);
  return out;
}

NQV2KEVFriendOperationResultVector ConvertToNQV2KEVFriendOperationResultVector(
    const std::vector<im::FriendOperationResult>& results) {
  NQV2KEVFriendOperationResultVector out;
  for (const auto& result : results) out.PushBack(ConvertToV2KEVFriendOperationResult(result));
  return out;
}

NQV2KEVFriendCheckResultVector ConvertToNQV2KEVFriendCheckResultVector(
    const std::vector<im::FriendCheckResult>& results) {
  NQV2KEVFriendCheckResultVector out;
  for (const auto& result : results) {
    V2KEVFriendCheckResult item;
    item.userID = ConvertToV2KEVString(result.user_id);
    item.resultCode = static_cast<int32_t>(result.result_code);
    item.resultInfo = ConvertToV2KEVString(result.result_info);
    item.relationType = ConvertToV2KEVFriendRelationType(result.relation_type);
    out.PushBack(item);
  }
  return out;
}

// userCount is the engine's own number and is not counted from friendList, so the two agree only
// if they do in the record.
V2KEVFriendGroup ConvertToV2KEVFriendGroup(const im::FriendGroup& group) {
  V2KEVFriendGroup out;
  out.groupName = ConvertToV2KEVString(group.group_name);
  out.userCount = group.user_count;
  out.friendList = ConvertToNQV2KEVStringVector(group.friend_user_id_list);
  return out;
}

NQV2KEVFriendGroupVector ConvertToNQV2KEVFriendGroupVector(const std::vector<im::FriendGroup>& groups) {
  NQV2KEVFriendGroupVector out;
  for (const auto& group : groups) out.PushBack(ConvertToV2KEVFriendGroup(group));
  return out;
}

// modifyFlag alone decides what is sent: a filled field without its bit is left out, and a marked
// but empty remark still yields an item. With both bits set and one custom key "Level", the result
// is the remark item followed by "Tag_SNS_Custom_Level".
std::vector<im::UserInfoItem> ConvertToIMFriendInfoItemList(const V2KEVFriendInfo& info) {
  std::vector<im::UserInfoItem> items;
  if (info.modifyFlag & V2KEV_FRIEND_INFO_MODIFY_FLAG_REMARK) {
    items.push_back(MakeProfileTextItem(kRemarkTag, ConvertToStdString(info.friendRemark)));
  }
  if (info.modifyFlag & V2KEV_FRIEND_INFO_MODIFY_FLAG_CUSTOM_INFO) {
    const NQV2KEVStringVector keys = info.friendCustomInfo.AllKeys();  // ascending
    for (size_t i = 0; i < keys.Size(); ++i) {
      std::string key = ConvertToStdString(keys[i]);
      // The check keeps the prefix from being doubled, so callers may pass the short key or the
      // engine's full key.
      if (!HasPrefix(key)) key = kFriendCustomPrefix + key;
      // The value is looked up by the caller's own spelling in keys[i]; the local key may have
      // gained the prefix and would then not be found in the map.
      items.push_back(MakeProfileTextItem(std::move(key), ConvertToStdString(info.friendCustomInfo.Get(keys[i]))));
    }
  }
  return items;
}

// Each chosen field is its own list entry, not a bit in a sum: searching user ID and remark gives
// {1, 4}, not 5. With no field chosen the list stays empty.
im::FriendSearchParam ConvertToIMFriendSearchParam(const V2KEVFriendSearchParam& param) {
  im::FriendSearchParam out;
  out.keyword_list = ConvertToStdStringVector(param.keywordList);
  if (param.isSearchUserID) out.search_field_list.push_back(1);
  if (param.isSearchNickName) out.search_field_list.push_back(2);
  if (param.isSearchRemark) out.search_field_list.push_back(4);
  return out;
}

im::AddFriendParam ConvertToIMAddFriendParam(const V2KEVFriendAddApplication& application) {
  im::AddFriendParam out;
  out.user_id = ConvertToStdString(application.userID);
  out.remark = ConvertToStdString(application.friendRemark);
  out.group_name = ConvertToStdString(application.friendGroup);
  out.add_wording = ConvertToStdString(application.addWording);
  out.add_source = ConvertToStdString(application.addSource);
  // An addType left at 0 counts as two-way here, since ConvertToIMFriendType singles out only 1.
  out.add_type = ConvertToIMFriendType(application.addType);
  return out;
}
