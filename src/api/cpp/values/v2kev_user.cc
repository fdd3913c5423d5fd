/*
 * Builds, copies and destroys the user values: constructors give numbers and enumerations a
 * defined start, and copying goes member by member.
 */
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVUser.h"

V2KEVUserInfo::V2KEVUserInfo() = default;
V2KEVUserInfo::V2KEVUserInfo(const V2KEVUserInfo& other) = default;
V2KEVUserInfo& V2KEVUserInfo::operator=(const V2KEVUserInfo& other) = default;
V2KEVUserInfo::~V2KEVUserInfo() = default;

// An untouched allowType reads as V2KEV_FRIEND_ALLOW_ANY, not as unknown the way gender does, so a
// reader cannot tell it from one chosen on purpose.
V2KEVUserFullInfo::V2KEVUserFullInfo()
    : gender(V2KEV_GENDER_UNKNOWN), role(0), level(0), birthday(0), allowType(V2KEV_FRIEND_ALLOW_ANY), modifyFlag(0) {}
V2KEVUserFullInfo::V2KEVUserFullInfo(const V2KEVUserFullInfo& other) = default;
V2KEVUserFullInfo& V2KEVUserFullInfo::operator=(const V2KEVUserFullInfo& other) = default;
V2KEVUserFullInfo::~V2KEVUserFullInfo() = default;

V2KEVUserStatus::V2KEVUserStatus() : statusType(V2KEV_USER_STATUS_UNKNOWN) {}
V2KEVUserStatus::V2KEVUserStatus(const V2KEVUserStatus& other) = default;
V2KEVUserStatus& V2KEVUserStatus::operator=(const V2KEVUserStatus& other) = default;
V2KEVUserStatus::~V2KEVUserStatus() = default;

// startTimeStamp is not derived from the hour, minute and second: each starts at 0 on its own, and
// whoever fills the value must keep them in step.
V2KEVReceiveMessageOptInfo::V2KEVReceiveMessageOptInfo()
    : receiveOpt(0), startHour(0), startMinute(0), startSecond(0), startTimeStamp(0), duration(0) {}
V2KEVReceiveMessageOptInfo::V2KEVReceiveMessageOptInfo(const V2KEVReceiveMessageOptInfo& other) = default;
V2KEVReceiveMessageOptInfo& V2KEVReceiveMessageOptInfo::operator=(const V2KEVReceiveMessageOptInfo& other) = default;
V2KEVReceiveMessageOptInfo::~V2KEVReceiveMessageOptInfo() = default;
