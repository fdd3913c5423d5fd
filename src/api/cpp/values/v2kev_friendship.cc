// The friendship values of V2KEVUser.h: defaults and deep, fieldwise copies.
#include "nerova/V2KEVUser.h"

// Number members start at 0 so that a fresh value has no indeterminate fields; the members not
// listed use their own default construction.
V2KEVFriendInfo::V2KEVFriendInfo() : friendAddTime(0), modifyFlag(0) {}
// Defaulted copies pick up new fields by themselves, but a raw owning pointer added here would end
// up shared between copies; it would need a hand-written copy as in V2KEVTopicInfo.
V2KEVFriendInfo::V2KEVFriendInfo(const V2KEVFriendInfo& other) = default;
V2KEVFriendInfo& V2KEVFriendInfo::operator=(const V2KEVFriendInfo& other) = default;
V2KEVFriendInfo::~V2KEVFriendInfo() = default;

// Code 0 with no relation is also what an unfilled entry shows, so whoever fills a result must set
// the code on failure.
V2KEVFriendInfoResult::V2KEVFriendInfoResult() : resultCode(0), relation(V2KEV_FRIEND_RELATION_TYPE_NONE) {}
V2KEVFriendInfoResult::V2KEVFriendInfoResult(const V2KEVFriendInfoResult& other) = default;
V2KEVFriendInfoResult& V2KEVFriendInfoResult::operator=(const V2KEVFriendInfoResult& other) = default;
V2KEVFriendInfoResult::~V2KEVFriendInfoResult() = default;

// addType starts as SINGLE, so a caller that wants another type must set it.
V2KEVFriendAddApplication::V2KEVFriendAddApplication() : addType(V2KEV_FRIEND_TYPE_SINGLE) {}
V2KEVFriendAddApplication::V2KEVFriendAddApplication(const V2KEVFriendAddApplication& other) = default;
V2KEVFriendAddApplication& V2KEVFriendAddApplication::operator=(const V2KEVFriendAddApplication& other) = default;
V2KEVFriendAddApplication::~V2KEVFriendAddApplication() = default;

// type has no neutral start value here: until it is set, an application reads as COME_IN.
V2KEVFriendApplication::V2KEVFriendApplication() : addTime(0), type(V2KEV_FRIEND_APPLICATION_COME_IN) {}
V2KEVFriendApplication::V2KEVFriendApplication(const V2KEVFriendApplication& other) = default;
V2KEVFriendApplication& V2KEVFriendApplication::operator=(const V2KEVFriendApplication& other) = default;
V2KEVFriendApplication::~V2KEVFriendApplication() = default;

V2KEVFriendApplicationResult::V2KEVFriendApplicationResult() : unreadCount(0) {}
V2KEVFriendApplicationResult::V2KEVFriendApplicationResult(const V2KEVFriendApplicationResult& other) = default;
V2KEVFriendApplicationResult& V2KEVFriendApplicationResult::operator=(const V2KEVFriendApplicationResult& other) =
    default;
V2KEVFriendApplicationResult::~V2KEVFriendApplicationResult() = default;

V2KEVFriendOperationResult::V2KEVFriendOperationResult() : resultCode(0) {}
V2KEVFriendOperationResult::V2KEVFriendOperationResult(const V2KEVFriendOperationResult& other) = default;
V2KEVFriendOperationResult& V2KEVFriendOperationResult::operator=(const V2KEVFriendOperationResult& other) = default;
V2KEVFriendOperationResult::~V2KEVFriendOperationResult() = default;

V2KEVFriendCheckResult::V2KEVFriendCheckResult() : resultCode(0), relationType(V2KEV_FRIEND_RELATION_TYPE_NONE) {}
V2KEVFriendCheckResult::V2KEVFriendCheckResult(const V2KEVFriendCheckResult& other) = default;
V2KEVFriendCheckResult& V2KEVFriendCheckResult::operator=(const V2KEVFriendCheckResult& other) = default;
V2KEVFriendCheckResult::~V2KEVFriendCheckResult() = default;

// userCount is a plain stored number; whoever fills the group sets it, and a copy takes it over
// unchanged.
V2KEVFriendGroup::V2KEVFriendGroup() : userCount(0) {}
V2KEVFriendGroup::V2KEVFriendGroup(const V2KEVFriendGroup& other) = default;
V2KEVFriendGroup& V2KEVFriendGroup::operator=(const V2KEVFriendGroup& other) = default;
V2KEVFriendGroup::~V2KEVFriendGroup() = default;

// No field is chosen for the search by default. The caller turns on the flag of each field that
// the search should cover.
V2KEVFriendSearchParam::V2KEVFriendSearchParam()
    : isSearchUserID(false), isSearchNickName(false), isSearchRemark(false) {}
V2KEVFriendSearchParam::V2KEVFriendSearchParam(const V2KEVFriendSearchParam& other) = default;
V2KEVFriendSearchParam& V2KEVFriendSearchParam::operator=(const V2KEVFriendSearchParam& other) = default;
V2KEVFriendSearchParam::~V2KEVFriendSearchParam() = default;
