// Conversions between the engine's group records and the interface's group
// profile values, the records a group is created from, and the search
// parameters of groups and members. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_GROUP_INFO_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_GROUP_INFO_CONVERT_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_search/group_member_search_param.h"
#include "core/model/group_search/group_search_param.h"
#include "nerova/V2KEVGroup.h"

// Custom fields of groups and members: every key with its bytes.
std::map<std::string, std::string> ConvertToStdBytesMap(const NQV2KEVStringToV2KEVBufferMap& map);

// Interface 0, 1, 2 give the engine's 1, 2, 3; anything else 0 (not set).
int32_t ConvertToIMGroupAddOpt(int32_t option);
// Engine 1 gives 0, 2 gives 1, anything else (3, and an unset 0) 2.
V2KEVGroupAddOpt ConvertToV2KEVGroupAddOpt(int32_t engine_option);

// The profile with the login user's role, receive option and join time from
// its own member record; custom values as bytes; modifyFlag 0.
V2KEVGroupInfo ConvertToV2KEVGroupInfo(const im::GroupInfo& info);
NQV2KEVGroupInfoVector ConvertToNQV2KEVGroupInfoVector(const std::vector<im::GroupInfo>& groups);
// The same fields back, the options and the receive option as the engine
// numbers them.
im::GroupInfo ConvertToIMGroupInfo(const V2KEVGroupInfo& info);
V2KEVGroupInfoResult ConvertToV2KEVGroupInfoResult(const im::GroupInfoGetResult& result);

// The record a new group is created from: name, type and the topic flag
// always; ID, avatar, introduction and notice when not empty; the two add
// options converted unless the type is "Private" (then both 0); custom info.
im::GroupInfo ConvertToIMCreateGroupInfo(const V2KEVGroupInfo& info);
// One record per member, in order: its user ID and its role, 200 sent as 0.
std::vector<im::GroupMemberInfo> ConvertToIMCreateGroupMemberList(const NQV2KEVCreateGroupMemberInfoVector& members);

// The non-empty keywords in order; fields 1 (ID) then 2 (name).
im::GroupSearchParam ConvertToIMGroupSearchParam(const V2KEVGroupSearchParam& param);
// Group IDs and keywords whole; fields 1, 2, 4, 8 in the flags' order.
im::GroupMemberSearchParam ConvertToIMGroupMemberSearchParam(const V2KEVGroupMemberSearchParam& param);

#endif  // NEROVA_API_CPP_CONVERT_GROUP_INFO_CONVERT_H_
