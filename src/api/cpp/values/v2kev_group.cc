#include "nerova/V2KEVGroup.h"

V2KEVGroupMemberInfo::V2KEVGroupMemberInfo() = default;
V2KEVGroupMemberInfo::V2KEVGroupMemberInfo(const V2KEVGroupMemberInfo& other) = default;
V2KEVGroupMemberInfo& V2KEVGroupMemberInfo::operator=(const V2KEVGroupMemberInfo& other) = default;
V2KEVGroupMemberInfo::~V2KEVGroupMemberInfo() = default;

V2KEVGroupMemberFullInfo::V2KEVGroupMemberFullInfo()
    : role(V2KEV_GROUP_MEMBER_UNDEFINED), muteUntil(0), joinTime(0), isOnline(false), modifyFlag(0) {}
V2KEVGroupMemberFullInfo::V2KEVGroupMemberFullInfo(const V2KEVGroupMemberFullInfo& other) = default;
V2KEVGroupMemberFullInfo& V2KEVGroupMemberFullInfo::operator=(const V2KEVGroupMemberFullInfo& other) = default;
V2KEVGroupMemberFullInfo::~V2KEVGroupMemberFullInfo() = default;

V2KEVGroupChangeInfo::V2KEVGroupChangeInfo()
    : type(V2KEV_GROUP_INFO_CHANGE_TYPE_NAME), boolValue(false), intValue(0) {}
V2KEVGroupChangeInfo::V2KEVGroupChangeInfo(const V2KEVGroupChangeInfo& other) = default;
V2KEVGroupChangeInfo& V2KEVGroupChangeInfo::operator=(const V2KEVGroupChangeInfo& other) = default;
V2KEVGroupChangeInfo::~V2KEVGroupChangeInfo() = default;

V2KEVGroupMemberChangeInfo::V2KEVGroupMemberChangeInfo() : muteTime(0) {}
V2KEVGroupMemberChangeInfo::V2KEVGroupMemberChangeInfo(const V2KEVGroupMemberChangeInfo& other) = default;
V2KEVGroupMemberChangeInfo& V2KEVGroupMemberChangeInfo::operator=(const V2KEVGroupMemberChangeInfo& other) = default;
V2KEVGroupMemberChangeInfo::~V2KEVGroupMemberChangeInfo() = default;
