// The group profile values: V2KEVGroupInfo, V2KEVGroupInfoResult and
// V2KEVGroupSearchParam. Memberwise deep copies, modifyFlag included.
#include "nerova/V2KEVGroup.h"

// Both join options start at UNSET and role at UNDEFINED, values apart from the real choices, so a
// field that was never filled in can be recognised. recvOpt instead starts as a real choice.
V2KEVGroupInfo::V2KEVGroupInfo()
    : isSupportTopic(false),
      allMuted(false),
      createTime(0),
      groupAddOpt(V2KEV_GROUP_ADD_UNSET),
      groupApproveOpt(V2KEV_GROUP_ADD_UNSET),
      lastInfoTime(0),
      lastMessageTime(0),
      memberCount(0),
      onlineCount(0),
      memberMaxCount(0),
      role(V2KEV_GROUP_MEMBER_UNDEFINED),
      recvOpt(V2KEV_RECEIVE_MESSAGE),
      joinTime(0),
      modifyFlag(0) {}
V2KEVGroupInfo::V2KEVGroupInfo(const V2KEVGroupInfo& other) = default;
V2KEVGroupInfo& V2KEVGroupInfo::operator=(const V2KEVGroupInfo& other) = default;
V2KEVGroupInfo::~V2KEVGroupInfo() = default;

// resultCode 0 alone does not show that the info was filled in, since an untouched result holds it
// too.
V2KEVGroupInfoResult::V2KEVGroupInfoResult() : resultCode(0) {}
V2KEVGroupInfoResult::V2KEVGroupInfoResult(const V2KEVGroupInfoResult& other) = default;
V2KEVGroupInfoResult& V2KEVGroupInfoResult::operator=(const V2KEVGroupInfoResult& other) = default;
V2KEVGroupInfoResult::~V2KEVGroupInfoResult() = default;

// Both flags are off at first; the caller picks the fields to search.
V2KEVGroupSearchParam::V2KEVGroupSearchParam() : isSearchGroupID(false), isSearchGroupName(false) {}
V2KEVGroupSearchParam::V2KEVGroupSearchParam(const V2KEVGroupSearchParam& other) = default;
V2KEVGroupSearchParam& V2KEVGroupSearchParam::operator=(const V2KEVGroupSearchParam& other) = default;
V2KEVGroupSearchParam::~V2KEVGroupSearchParam() = default;
