// Conversions between the engine's friend records and the interface's
// friendship values, both ways. Pure functions; any thread. An enumeration
// value outside its table takes the table's default.
#ifndef NEROVA_API_CPP_CONVERT_FRIENDSHIP_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_FRIENDSHIP_CONVERT_H_

#include <cstdint>
#include <vector>

#include "core/model/enums/friend_type.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/user/user_info_item.h"
#include "nerova/V2KEVUser.h"

// Engine relation 1, 2, 3 kept; anything else 0.
V2KEVFriendRelationType ConvertToV2KEVFriendRelationType(int64_t relation);
// 1 stays one-way; anything else is two-way.
im::FriendType ConvertToIMFriendType(int32_t type);
// 1, 2, 3 kept; anything else 0.
im::FriendApplicationType ConvertToIMFriendApplicationType(int32_t type);

// Custom keys lose the "Tag_SNS_Custom_" prefix; modifyFlag 0.
V2KEVFriendInfo ConvertToV2KEVFriendInfo(const im::FriendInfo& info);
NQV2KEVFriendInfoVector ConvertToNQV2KEVFriendInfoVector(const std::vector<im::FriendInfo>& infos);
NQV2KEVFriendInfoResultVector ConvertToNQV2KEVFriendInfoResultVector(
    const std::vector<im::FriendInfoGetResult>& results);
// The type kept when it is 1, 2 or 3, else 3.
V2KEVFriendApplication ConvertToV2KEVFriendApplication(const im::FriendApplication& application);
NQV2KEVFriendApplicationVector ConvertToNQV2KEVFriendApplicationVector(
    const std::vector<im::FriendApplication>& applications);
V2KEVFriendOperationResult ConvertToV2KEVFriendOperationResult(const im::FriendOperationResult& result);
NQV2KEVFriendOperationResultVector ConvertToNQV2KEVFriendOperationResultVector(
    const std::vector<im::FriendOperationResult>& results);
NQV2KEVFriendCheckResultVector ConvertToNQV2KEVFriendCheckResultVector(
    const std::vector<im::FriendCheckResult>& results);
V2KEVFriendGroup ConvertToV2KEVFriendGroup(const im::FriendGroup& group);
NQV2KEVFriendGroupVector ConvertToNQV2KEVFriendGroupVector(const std::vector<im::FriendGroup>& groups);

// The items a friend change sends: the remark for bit 0x01, one item per
// custom key (in key order, "Tag_SNS_Custom_" put in front unless present)
// for bit 0x02. Empty when nothing is marked.
std::vector<im::UserInfoItem> ConvertToIMFriendInfoItemList(const V2KEVFriendInfo& info);
// Every keyword, in order; fields 1 (user ID), 2 (nick name), 4 (remark).
im::FriendSearchParam ConvertToIMFriendSearchParam(const V2KEVFriendSearchParam& param);
// addType 1 stays one-way; anything else is two-way.
im::AddFriendParam ConvertToIMAddFriendParam(const V2KEVFriendAddApplication& application);

#endif  // NEROVA_API_CPP_CONVERT_FRIENDSHIP_CONVERT_H_
