// Conversions from the engine's user records to the interface's user values
// and receive-option record. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_USER_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_USER_CONVERT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_status.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVUser.h"

V2KEVUserInfo ConvertToV2KEVUserInfo(const im::UserInfo& info);
// Gender and allow type 1 and 2 kept, else 0; custom keys lose the
// "Tag_Profile_Custom_" prefix; modifyFlag 0.
V2KEVUserFullInfo ConvertToV2KEVUserFullInfo(const im::UserInfo& info);
NQV2KEVUserFullInfoVector ConvertToNQV2KEVUserFullInfoVector(const std::vector<im::UserInfo>& infos);
V2KEVUserStatus ConvertToV2KEVUserStatus(const im::UserStatus& status);
NQV2KEVUserStatusVector ConvertToNQV2KEVUserStatusVector(const std::vector<im::UserStatus>& statuses);
im::UserStatus ConvertToIMUserStatus(const V2KEVUserStatus& status);
// One profile item of |tag| holding the text |value|.
im::UserInfoItem MakeProfileTextItem(std::string tag, std::string value);
// The profile items a change of the user's own profile sends: one per field
// whose V2KEVUserInfoModifyFlag bit is set, in tag order (nick, face,
// gender, birthday, signature, level, role, allow type, then each custom
// field in key order with the "Tag_Profile_Custom_" prefix); empty when no
// bit is set.
std::vector<im::UserInfoItem> ConvertToIMUserInfoItemList(const V2KEVUserFullInfo& info);
// Empty userID; the option as ConvertToV2KEVReceiveMessageOpt; numbers kept.
V2KEVReceiveMessageOptInfo ConvertToV2KEVReceiveMessageOptInfo(uint32_t option, uint32_t start_hour,
                                                               uint32_t start_minute, uint32_t start_second,
                                                               uint32_t start_time_stamp, uint32_t duration);

#endif  // NEROVA_API_CPP_CONVERT_USER_CONVERT_H_
