/*
 * Defines the construction and copying of the group-side values: members, changes, tips, topics
 * and operation results. Copies are memberwise, except for V2KEVTopicInfo. That type owns a
 * heap-allocated last message, so its copy constructor and assignment both go through CopyFrom,
 * which frees the old message and duplicates the source's. CopyFrom therefore needs a valid or
 * null lastMessage before it runs, and a source other than the object itself.
 */
#include "nerova/V2KEVGroup.h"

// No initialiser is needed as long as the members construct themselves; a number or flag added to
// this class would start indeterminate.
V2KEVGroupMemberInfo::V2KEVGroupMemberInfo() = default;
V2KEVGroupMemberInfo::V2KEVGroupMemberInfo(const V2KEVGroupMemberInfo& other) = default;
V2KEVGroupMemberInfo& V2KEVGroupMemberInfo::operator=(const V2KEVGroupMemberInfo& other) = default;
V2KEVGroupMemberInfo::~V2KEVGroupMemberInfo() = default;

V2KEVGroupMemberFullInfo::V2KEVGroupMemberFullInfo()
    : role(V2KEV_GROUP_MEMBER_UNDEFINED), muteUntil(0), joinTime(0), isOnline(false), modifyFlag(0) {}
V2KEVGroupMemberFullInfo::V2KEVGroupMemberFullInfo(const V2KEVGroupMemberFullInfo& other) = default;
V2KEVGroupMemberFullInfo& V2KEVGroupMemberFullInfo::operator=(const V2KEVGroupMemberFullInfo& other) = default;
V2KEVGroupMemberFullInfo::~V2KEVGroupMemberFullInfo() = default;

// type starts as NAME, a real kind of change, so code that reports another kind must set type
// along with the value.
V2KEVGroupChangeInfo::V2KEVGroupChangeInfo()
    : type(V2KEV_GROUP_INFO_CHANGE_TYPE_NAME), boolValue(false), intValue(0) {}
V2KEVGroupChangeInfo::V2KEVGroupChangeInfo(const V2KEVGroupChangeInfo& other) = default;
V2KEVGroupChangeInfo& V2KEVGroupChangeInfo::operator=(const V2KEVGroupChangeInfo& other) = default;
V2KEVGroupChangeInfo::~V2KEVGroupChangeInfo() = default;

V2KEVGroupMemberChangeInfo::V2KEVGroupMemberChangeInfo() : muteTime(0) {}
V2KEVGroupMemberChangeInfo::V2KEVGroupMemberChangeInfo(const V2KEVGroupMemberChangeInfo& other) = default;
V2KEVGroupMemberChangeInfo& V2KEVGroupMemberChangeInfo::operator=(const V2KEVGroupMemberChangeInfo& other) = default;
V2KEVGroupMemberChangeInfo::~V2KEVGroupMemberChangeInfo() = default;

// CopyElement falls back to this constructor when an element is tagged as group tips but is not of
// this class; the result then has type UNKNOWN and a member count of 0.
V2KEVGroupTipsElem::V2KEVGroupTipsElem() : type(V2KEV_GROUP_TIPS_TYPE_UNKNOWN), memberCount(0) {
  elemType = V2KEV_ELEM_TYPE_GROUP_TIPS;
}
V2KEVGroupTipsElem::V2KEVGroupTipsElem(const V2KEVGroupTipsElem& other) = default;
V2KEVGroupTipsElem& V2KEVGroupTipsElem::operator=(const V2KEVGroupTipsElem& other) = default;
V2KEVGroupTipsElem::~V2KEVGroupTipsElem() = default;

V2KEVTopicInfo::V2KEVTopicInfo()
    : isAllMuted(false),
      selfMuteTime(0),
      recvOpt(V2KEV_RECEIVE_MESSAGE),
      unreadCount(0),
      lastMessage(nullptr),
      modifyFlag(0) {}

// lastMessage must be null before CopyFrom, which deletes it first; an indeterminate pointer there
// would be undefined behaviour. CopyFrom does not carry modifyFlag over: a copy starts at 0 and an
// assigned topic keeps its own.
V2KEVTopicInfo::V2KEVTopicInfo(const V2KEVTopicInfo& other) : lastMessage(nullptr), modifyFlag(0) { CopyFrom(other); }

V2KEVTopicInfo& V2KEVTopicInfo::operator=(const V2KEVTopicInfo& other) {
  // Without this test a self-assignment would delete lastMessage and then read the freed message
  // as its source.
  if (this != &other) CopyFrom(other);
  return *this;
}

V2KEVTopicInfo::~V2KEVTopicInfo() { delete lastMessage; }

void V2KEVTopicInfo::CopyFrom(const V2KEVTopicInfo& other) {
  delete lastMessage;
  // A deep copy, so each topic deletes its own message. The V2KEVMessage copy duplicates the
  // elements but shares the engine's record.
  lastMessage = other.lastMessage != nullptr ? new V2KEVMessage(*other.lastMessage) : nullptr;
  topicID = other.topicID;
  topicName = other.topicName;
  topicFaceURL = other.topicFaceURL;
  introduction = other.introduction;
  notification = other.notification;
  isAllMuted = other.isAllMuted;
  selfMuteTime = other.selfMuteTime;
  customString = other.customString;
  recvOpt = other.recvOpt;
  draftText = other.draftText;
  unreadCount = other.unreadCount;
  groupAtInfolist = other.groupAtInfolist;
}

V2KEVGroupMemberInfoResult::V2KEVGroupMemberInfoResult() : nextSequence(0) {}
V2KEVGroupMemberInfoResult::V2KEVGroupMemberInfoResult(const V2KEVGroupMemberInfoResult& other) = default;
V2KEVGroupMemberInfoResult& V2KEVGroupMemberInfoResult::operator=(const V2KEVGroupMemberInfoResult& other) = default;
V2KEVGroupMemberInfoResult::~V2KEVGroupMemberInfoResult() = default;

V2KEVGroupMemberOperationResult::V2KEVGroupMemberOperationResult() : result(0) {}
V2KEVGroupMemberOperationResult::V2KEVGroupMemberOperationResult(const V2KEVGroupMemberOperationResult& other) =
    default;
V2KEVGroupMemberOperationResult& V2KEVGroupMemberOperationResult::operator=(
    const V2KEVGroupMemberOperationResult& other) = default;
V2KEVGroupMemberOperationResult::~V2KEVGroupMemberOperationResult() = default;

V2KEVCreateGroupMemberInfo::V2KEVCreateGroupMemberInfo() : role(V2KEV_GROUP_MEMBER_UNDEFINED) {}
V2KEVCreateGroupMemberInfo::V2KEVCreateGroupMemberInfo(const V2KEVCreateGroupMemberInfo& other) = default;
V2KEVCreateGroupMemberInfo& V2KEVCreateGroupMemberInfo::operator=(const V2KEVCreateGroupMemberInfo& other) = default;
V2KEVCreateGroupMemberInfo::~V2KEVCreateGroupMemberInfo() = default;

// All four flags start off, so the parameter names no field to search until the caller turns one
// on.
V2KEVGroupMemberSearchParam::V2KEVGroupMemberSearchParam()
    : isSearchMemberUserID(false),
      isSearchMemberNickName(false),
      isSearchMemberRemark(false),
      isSearchMemberNameCard(false) {}
V2KEVGroupMemberSearchParam::V2KEVGroupMemberSearchParam(const V2KEVGroupMemberSearchParam& other) = default;
V2KEVGroupMemberSearchParam& V2KEVGroupMemberSearchParam::operator=(const V2KEVGroupMemberSearchParam& other) =
    default;
V2KEVGroupMemberSearchParam::~V2KEVGroupMemberSearchParam() = default;

// errorCode 0 is also the start value, so a failed entry must have its code set explicitly.
V2KEVTopicInfoResult::V2KEVTopicInfoResult() : errorCode(0) {}
V2KEVTopicInfoResult::V2KEVTopicInfoResult(const V2KEVTopicInfoResult& other) = default;
V2KEVTopicInfoResult& V2KEVTopicInfoResult::operator=(const V2KEVTopicInfoResult& other) = default;
V2KEVTopicInfoResult::~V2KEVTopicInfoResult() = default;

V2KEVTopicOperationResult::V2KEVTopicOperationResult() : errorCode(0) {}
V2KEVTopicOperationResult::V2KEVTopicOperationResult(const V2KEVTopicOperationResult& other) = default;
V2KEVTopicOperationResult& V2KEVTopicOperationResult::operator=(const V2KEVTopicOperationResult& other) = default;
V2KEVTopicOperationResult::~V2KEVTopicOperationResult() = default;
