/*
 * Converts group profiles in both directions, and the requests to create a group or to search
 * groups and members. The general profile conversions copy what the two sides share, while the
 * creation request takes just the fields listed there and leaves the others at the record's
 * defaults. The caller's own membership is nested in the engine's record and flat in the
 * interface's value. Join and invite options pass through one pair of helpers, which shift the
 * numbering by one.
 */
#include "api/cpp/convert/group_info_convert.h"

#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

// The creation type whose groups take no add options.
constexpr char kPrivateType[] = "Private";

// Fields a group search can look in, as the engine numbers them.
constexpr uint32_t kSearchGroupID = 1;
constexpr uint32_t kSearchGroupName = 2;
// Fields a member search can look in.
constexpr uint32_t kSearchMemberUserID = 1;
constexpr uint32_t kSearchMemberNickName = 2;
constexpr uint32_t kSearchMemberRemark = 4;
constexpr uint32_t kSearchMemberNameCard = 8;

}  // namespace

// Reads the keys once and looks each value up by its key. The values are held as byte strings, and
// an empty map gives an empty one.
std::map<std::string, std::string> ConvertToStdBytesMap(const NQV2KEVStringToV2KEVBufferMap& map) {
  std::map<std::string, std::string> out;
  const NQV2KEVStringVector keys = map.AllKeys();
  for (size_t i = 0; i < keys.Size(); ++i) out[ConvertToStdString(keys[i])] = ConvertToStdString(map.Get(keys[i]));
  return out;
}

// Interface 0 becomes 1, 1 becomes 2 and 2 becomes 3, so a real choice of 0 stays distinct from
// the 0 that an out-of-range option gives.
int32_t ConvertToIMGroupAddOpt(int32_t option) { return option >= 0 && option <= 2 ? option + 1 : 0; }

// Undoes ConvertToIMGroupAddOpt for 0 to 2, but not the other way for every number: an engine 0 is
// shown as "any", and sending that back gives 3.
V2KEVGroupAddOpt ConvertToV2KEVGroupAddOpt(int32_t engine_option) {
  if (engine_option == 1) return V2KEV_GROUP_ADD_FORBID;
  if (engine_option == 2) return V2KEV_GROUP_ADD_AUTH;
  return V2KEV_GROUP_ADD_ANY;
}

V2KEVGroupInfo ConvertToV2KEVGroupInfo(const im::GroupInfo& info) {
  V2KEVGroupInfo out;
  out.groupID = ConvertToV2KEVString(info.group_id);
  out.groupName = ConvertToV2KEVString(info.group_name);
  out.isSupportTopic = info.is_support_topic;
  out.groupType = ConvertToV2KEVString(info.group_type);
  out.notification = ConvertToV2KEVString(info.notification);
  out.introduction = ConvertToV2KEVString(info.introduction);
  out.faceURL = ConvertToV2KEVString(info.face_url);
  out.allMuted = info.is_all_shutup;
  out.owner = ConvertToV2KEVString(info.owner_user_id);
  out.createTime = info.create_time;
  out.groupAddOpt = ConvertToV2KEVGroupAddOpt(info.apply_approve_option);
  out.groupApproveOpt = ConvertToV2KEVGroupAddOpt(info.invite_approve_option);
  out.lastInfoTime = info.group_info_timestamp;
  out.lastMessageTime = info.last_message_timestamp;
  out.memberCount = info.member_count;
  out.onlineCount = info.member_online_count;
  out.memberMaxCount = info.member_max_count;
  // Role, receive option and join time describe the current user, not the group; they come from
  // the nested self_member_info.
  out.role = info.self_member_info.role;
  out.recvOpt = ConvertToV2KEVReceiveMessageOpt(info.self_member_info.message_receive_option);
  out.joinTime = info.self_member_info.join_time;
  for (const auto& [key, value] : info.custom_info) {
    out.customInfo.Insert(ConvertToV2KEVString(key), ConvertToV2KEVBuffer(value));
  }
  return out;
}

NQV2KEVGroupInfoVector ConvertToNQV2KEVGroupInfoVector(const std::vector<im::GroupInfo>& groups) {
  NQV2KEVGroupInfoVector out;
  for (const auto& group : groups) out.PushBack(ConvertToV2KEVGroupInfo(group));
  return out;
}

// Copies times, counts and owner as well, which ConvertToIMCreateGroupInfo leaves out, so the two
// are not interchangeable. Both options and the receive option are renumbered; the remaining
// numbers pass as they are.
im::GroupInfo ConvertToIMGroupInfo(const V2KEVGroupInfo& info) {
  im::GroupInfo out;
  out.group_id = ConvertToStdString(info.groupID);
  out.group_name = ConvertToStdString(info.groupName);
  out.group_type = ConvertToStdString(info.groupType);
  out.is_support_topic = info.isSupportTopic;
  out.notification = ConvertToStdString(info.notification);
  out.introduction = ConvertToStdString(info.introduction);
  out.face_url = ConvertToStdString(info.faceURL);
  out.is_all_shutup = info.allMuted;
  out.owner_user_id = ConvertToStdString(info.owner);
  out.create_time = info.createTime;
  out.apply_approve_option = ConvertToIMGroupAddOpt(info.groupAddOpt);
  out.invite_approve_option = ConvertToIMGroupAddOpt(info.groupApproveOpt);
  out.group_info_timestamp = info.lastInfoTime;
  out.last_message_timestamp = info.lastMessageTime;
  out.member_count = info.memberCount;
  out.member_online_count = info.onlineCount;
  out.member_max_count = info.memberMaxCount;
  out.self_member_info.role = info.role;
  out.self_member_info.message_receive_option = ConvertToIMReceiveMessageOpt(info.recvOpt);
  out.self_member_info.join_time = info.joinTime;
  // Replaces the whole map; custom keys get no prefix here, unlike those of friends.
  out.custom_info = ConvertToStdBytesMap(info.customInfo);
  return out;
}

// The group value is converted even if result_code reports a failure, so resultCode has to be read
// before info is used.
V2KEVGroupInfoResult ConvertToV2KEVGroupInfoResult(const im::GroupInfoGetResult& result) {
  V2KEVGroupInfoResult out;
  out.resultCode = result.result_code;
  out.resultMsg = ConvertToV2KEVString(result.result_message);
  out.info = ConvertToV2KEVGroupInfo(result.group_info);
  return out;
}

// Owner, counts, times, mute flag and the caller's membership are not taken from the value, so
// setting them before creating a group has no effect on the request.
im::GroupInfo ConvertToIMCreateGroupInfo(const V2KEVGroupInfo& info) {
  im::GroupInfo out;
  out.group_name = ConvertToStdString(info.groupName);
  out.group_type = ConvertToStdString(info.groupType);
  out.is_support_topic = info.isSupportTopic;
  // Here and in the next three lines, an empty text leaves the record's default in place.
  if (!info.groupID.Empty()) out.group_id = ConvertToStdString(info.groupID);
  if (!info.faceURL.Empty()) out.face_url = ConvertToStdString(info.faceURL);
  if (!info.introduction.Empty()) out.introduction = ConvertToStdString(info.introduction);
  if (!info.notification.Empty()) out.notification = ConvertToStdString(info.notification);
  // The caller's own text decides: "Work" groups carry the options.
  if (out.group_type != kPrivateType) {
    // For a "Private" group both options keep the record's defaults. The comparison is exact, so
    // "private" in lower case would still take the options.
    out.apply_approve_option = ConvertToIMGroupAddOpt(info.groupAddOpt);
    out.invite_approve_option = ConvertToIMGroupAddOpt(info.groupApproveOpt);
  }
  out.custom_info = ConvertToStdBytesMap(info.customInfo);
  return out;
}

// Takes only the user ID and role of each entry, in the caller's order. Roles other than plain
// member pass with their number unchanged.
std::vector<im::GroupMemberInfo> ConvertToIMCreateGroupMemberList(const NQV2KEVCreateGroupMemberInfoVector& members) {
  std::vector<im::GroupMemberInfo> out;
  out.reserve(members.Size());
  for (size_t i = 0; i < members.Size(); ++i) {
    im::GroupMemberInfo member;
    member.user_id = ConvertToStdString(members[i].userID);
    // A plain member is the server's default role: sent as "not set".
    member.role = members[i].role == V2KEV_GROUP_MEMBER_ROLE_MEMBER ? 0 : members[i].role;
    out.push_back(std::move(member));
  }
  return out;
}

im::GroupSearchParam ConvertToIMGroupSearchParam(const V2KEVGroupSearchParam& param) {
  im::GroupSearchParam out;
  for (size_t i = 0; i < param.keywordList.Size(); ++i) {
    // Empty keywords are dropped, so "a", "", "b" becomes "a", "b"; if all are empty, the list
    // handed on is empty too.
    if (!param.keywordList[i].Empty()) out.keyword_list.push_back(ConvertToStdString(param.keywordList[i]));
  }
  if (param.isSearchGroupID) out.search_field_list.push_back(kSearchGroupID);
  if (param.isSearchGroupName) out.search_field_list.push_back(kSearchGroupName);
  return out;
}

// Keywords go through the shared list conversion, without the filter for empty ones that the group
// search has. The field numbers double from 1 to 8 but are listed one by one: nick name and name
// card give {2, 8}, not 10. With no field chosen the list stays empty.
im::GroupMemberSearchParam ConvertToIMGroupMemberSearchParam(const V2KEVGroupMemberSearchParam& param) {
  im::GroupMemberSearchParam out;
  out.group_id_list = ConvertToStdStringVector(param.groupIDList);
  out.keyword_list = ConvertToStdStringVector(param.keywordList);
  if (param.isSearchMemberUserID) out.search_field_list.push_back(kSearchMemberUserID);
  if (param.isSearchMemberNickName) out.search_field_list.push_back(kSearchMemberNickName);
  if (param.isSearchMemberRemark) out.search_field_list.push_back(kSearchMemberRemark);
  if (param.isSearchMemberNameCard) out.search_field_list.push_back(kSearchMemberNameCard);
  return out;
}
