// The group values of the exported C++ interface: a member as events show it
// (V2KEVGroupMemberInfo) and with its role, times and custom data
// (V2KEVGroupMemberFullInfo), a page of members, per-user outcomes, members
// named at creation and member search parameters; a group's profile with the
// login user's membership (V2KEVGroupInfo), the outcome of reading one group
// and group search parameters; one changed field of a group's profile
// (V2KEVGroupChangeInfo) and a member's changed mute time
// (V2KEVGroupMemberChangeInfo); join applications and invitations
// (V2KEVGroupApplication); one topic of a community (V2KEVTopicInfo) and the
// outcomes of reading and deleting topics; with their lists.
//
// Plain values: the default constructor sets empty texts and zero numbers
// (a change's type is 1, a group's two add options 3, "not set"); copies are
// deep. A topic owns its last message; an application the system delivered
// owns a private copy of the record it was made from.
// Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_GROUP_H_
#define NEROVA_V2KEV_GROUP_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBaseObject.h"
#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"

// The engine's own numbers, passed both ways unchanged.
enum NEROVA_API V2KEVGroupMemberRole : uint32_t {
  V2KEV_GROUP_MEMBER_UNDEFINED = 0,
  V2KEV_GROUP_MEMBER_ROLE_MEMBER = 200,
  V2KEV_GROUP_MEMBER_ROLE_ADMIN = 300,
  V2KEV_GROUP_MEMBER_ROLE_SUPER = 400,
};

class NEROVA_API V2KEVGroupMemberInfo {
 public:
  V2KEVGroupMemberInfo();
  V2KEVGroupMemberInfo(const V2KEVGroupMemberInfo& other);
  V2KEVGroupMemberInfo& operator=(const V2KEVGroupMemberInfo& other);
  ~V2KEVGroupMemberInfo();

  V2KEVString userID;
  V2KEVString nickName;
  // The remark the login user keeps for this member; empty when none.
  V2KEVString friendRemark;
  // The member's name card in this group.
  V2KEVString nameCard;
  V2KEVString faceURL;
};

class NEROVA_API V2KEVGroupMemberFullInfo : public V2KEVGroupMemberInfo {
 public:
  V2KEVGroupMemberFullInfo();
  V2KEVGroupMemberFullInfo(const V2KEVGroupMemberFullInfo& other);
  V2KEVGroupMemberFullInfo& operator=(const V2KEVGroupMemberFullInfo& other);
  ~V2KEVGroupMemberFullInfo();

  // The member's custom fields in this group.
  NQV2KEVStringToV2KEVBufferMap customInfo;
  // A V2KEVGroupMemberRole number.
  uint32_t role;
  // The shut-up time as the server reports it.
  uint32_t muteUntil;
  int64_t joinTime;
  bool isOnline;
  // Fields a modification sends; 0 in every record the library delivers.
  uint32_t modifyFlag;
};

// Bits of V2KEVGroupMemberFullInfo::modifyFlag: the fields a member change
// sends.
enum NEROVA_API V2KEVGroupMemberFullInfoModifyFlag : uint32_t {
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_UNKNOWN = 0x00,
  // The member's receive option; no field of this class carries it.
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_RECEIVE_MESSAGE_OPT = 0x01,
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_MEMBER_ROLE = 0x02,
  // muteUntil, sent as a shut-up duration in seconds.
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_SHUTUP_TIME = 0x04,
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_NAME_CARD = 0x08,
  V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_MEMBER_CUSTOM_INFO = 0x10,
};

using NQV2KEVGroupMemberInfoVector = NQV2KEVVector<V2KEVGroupMemberInfo>;
using NQV2KEVGroupMemberFullInfoVector = NQV2KEVVector<V2KEVGroupMemberFullInfo>;

// One page of a group's member list.
class NEROVA_API V2KEVGroupMemberInfoResult {
 public:
  V2KEVGroupMemberInfoResult();
  V2KEVGroupMemberInfoResult(const V2KEVGroupMemberInfoResult& other);
  V2KEVGroupMemberInfoResult& operator=(const V2KEVGroupMemberInfoResult& other);
  ~V2KEVGroupMemberInfoResult();

  // Pass as nextSeq to fetch the following page; the server's value.
  uint64_t nextSequence;
  // The members of this page, in the server's order.
  NQV2KEVGroupMemberFullInfoVector memberInfoList;
};

// The outcome of an invitation or a removal for one user.
class NEROVA_API V2KEVGroupMemberOperationResult {
 public:
  V2KEVGroupMemberOperationResult();
  V2KEVGroupMemberOperationResult(const V2KEVGroupMemberOperationResult& other);
  V2KEVGroupMemberOperationResult& operator=(const V2KEVGroupMemberOperationResult& other);
  ~V2KEVGroupMemberOperationResult();

  V2KEVString userID;
  // 0 failed; 1 to 4 the server's further per-user outcomes.
  uint32_t result;
};

// A member to add when a group is created.
class NEROVA_API V2KEVCreateGroupMemberInfo {
 public:
  V2KEVCreateGroupMemberInfo();
  V2KEVCreateGroupMemberInfo(const V2KEVCreateGroupMemberInfo& other);
  V2KEVCreateGroupMemberInfo& operator=(const V2KEVCreateGroupMemberInfo& other);
  ~V2KEVCreateGroupMemberInfo();

  V2KEVString userID;
  // A V2KEVGroupMemberRole number.
  uint32_t role;
};

// A member search over the groups the login user has joined.
class NEROVA_API V2KEVGroupMemberSearchParam {
 public:
  V2KEVGroupMemberSearchParam();
  V2KEVGroupMemberSearchParam(const V2KEVGroupMemberSearchParam& other);
  V2KEVGroupMemberSearchParam& operator=(const V2KEVGroupMemberSearchParam& other);
  ~V2KEVGroupMemberSearchParam();

  // Groups to search; empty searches every joined group.
  NQV2KEVStringVector groupIDList;
  // Sent as they are, empty ones included.
  NQV2KEVStringVector keywordList;
  bool isSearchMemberUserID;
  bool isSearchMemberNickName;
  bool isSearchMemberRemark;
  bool isSearchMemberNameCard;
};

enum NEROVA_API V2KEVGroupInfoChangeType : int32_t {
  V2KEV_GROUP_INFO_CHANGE_TYPE_NAME = 1,
  V2KEV_GROUP_INFO_CHANGE_TYPE_INTRODUCTION = 2,
  V2KEV_GROUP_INFO_CHANGE_TYPE_NOTIFICATION = 3,
  V2KEV_GROUP_INFO_CHANGE_TYPE_FACE = 4,
  V2KEV_GROUP_INFO_CHANGE_TYPE_OWNER = 5,
  V2KEV_GROUP_INFO_CHANGE_TYPE_CUSTOM = 6,
  // A group attribute changed; the new value is in |value|.
  V2KEV_GROUP_INFO_CHANGE_TYPE_ATTRIBUTE = 7,
  V2KEV_GROUP_INFO_CHANGE_TYPE_SHUT_UP_ALL = 8,
  // The server named no field.
  V2KEV_GROUP_INFO_CHANGE_TYPE_NONE = 9,
  V2KEV_GROUP_INFO_CHANGE_TYPE_RECEIVE_MESSAGE_OPT = 10,
  V2KEV_GROUP_INFO_CHANGE_TYPE_GROUP_ADD_OPT = 11,
  V2KEV_GROUP_INFO_CHANGE_TYPE_GROUP_APPROVE_OPT = 12,
};

class NEROVA_API V2KEVGroupChangeInfo {
 public:
  V2KEVGroupChangeInfo();
  V2KEVGroupChangeInfo(const V2KEVGroupChangeInfo& other);
  V2KEVGroupChangeInfo& operator=(const V2KEVGroupChangeInfo& other);
  ~V2KEVGroupChangeInfo();

  // Which field changed; an unknown kind arrives as 1 with the plain value.
  V2KEVGroupInfoChangeType type;
  // The new text (owner: the new owner's user ID).
  V2KEVString value;
  // The custom-info key of type 6.
  V2KEVString key;
  // All muted (type 8).
  bool boolValue;
  // Types 10 (receive option), 11 and 12 (add options: 0 forbid, 1 auth,
  // 2 any).
  uint32_t intValue;
};

class NEROVA_API V2KEVGroupMemberChangeInfo {
 public:
  V2KEVGroupMemberChangeInfo();
  V2KEVGroupMemberChangeInfo(const V2KEVGroupMemberChangeInfo& other);
  V2KEVGroupMemberChangeInfo& operator=(const V2KEVGroupMemberChangeInfo& other);
  ~V2KEVGroupMemberChangeInfo();

  V2KEVString userID;
  // The new shut-up time as the server reports it.
  uint32_t muteTime;
};

// How users are admitted: those who ask to join (groupAddOpt) or those who
// are invited (groupApproveOpt).
enum NEROVA_API V2KEVGroupAddOpt : int32_t {
  V2KEV_GROUP_ADD_FORBID = 0,
  V2KEV_GROUP_ADD_AUTH = 1,
  V2KEV_GROUP_ADD_ANY = 2,
  // Not set: the default of a new V2KEVGroupInfo, sent as "no change".
  V2KEV_GROUP_ADD_UNSET = 3,
};

// Bits of V2KEVGroupInfo::modifyFlag and V2KEVTopicInfo::modifyFlag: the
// fields a change sends.
enum NEROVA_API V2KEVGroupInfoModifyFlag : uint32_t {
  V2KEV_GROUP_INFO_MODIFY_FLAG_UNKNOWN = 0x00,
  V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_NAME = 0x01,
  V2KEV_GROUP_INFO_MODIFY_FLAG_NOTIFICATION = 0x02,
  V2KEV_GROUP_INFO_MODIFY_FLAG_INTRODUCTION = 0x04,
  V2KEV_GROUP_INFO_MODIFY_FLAG_FACE_URL = 0x08,
  V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_ADD_OPT = 0x10,
  V2KEV_GROUP_INFO_MODIFY_FLAG_MEMBER_MAX_COUNT = 0x20,
  // No field carries these two; they send the server's defaults.
  V2KEV_GROUP_INFO_MODIFY_FLAG_VISIBLE = 0x40,
  V2KEV_GROUP_INFO_MODIFY_FLAG_SEARCHABLE = 0x80,
  V2KEV_GROUP_INFO_MODIFY_FLAG_SHUTUP_ALL = 0x100,
  V2KEV_GROUP_INFO_MODIFY_FLAG_CUSTOM_INFO = 0x200,
  // A topic's customString.
  V2KEV_TOPIC_INFO_MODIFY_FLAG_CUSTOM_STRING = 0x800,
  V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_APPROVE_OPT = 0x1000,
};

// A group's profile and the login user's membership in it.
class NEROVA_API V2KEVGroupInfo {
 public:
  V2KEVGroupInfo();
  V2KEVGroupInfo(const V2KEVGroupInfo& other);
  V2KEVGroupInfo& operator=(const V2KEVGroupInfo& other);
  ~V2KEVGroupInfo();

  // Community IDs begin with "@QRV#_".
  V2KEVString groupID;
  // "Work", "Public", "Meeting", "AVChatRoom" or "Community" at creation.
  V2KEVString groupType;
  // A community with topics.
  bool isSupportTopic;
  V2KEVString groupName;
  V2KEVString notification;
  V2KEVString introduction;
  V2KEVString faceURL;
  bool allMuted;
  NQV2KEVStringToV2KEVBufferMap customInfo;
  V2KEVString owner;
  uint32_t createTime;
  V2KEVGroupAddOpt groupAddOpt;
  V2KEVGroupAddOpt groupApproveOpt;
  // Time of the last profile change.
  uint32_t lastInfoTime;
  uint32_t lastMessageTime;
  uint32_t memberCount;
  uint32_t onlineCount;
  uint32_t memberMaxCount;
  // The login user's own membership: role (a V2KEVGroupMemberRole number),
  // receive option and join time.
  uint32_t role;
  V2KEVReceiveMessageOpt recvOpt;
  uint32_t joinTime;
  // V2KEVGroupInfoModifyFlag bits a change sends; 0 in every record the
  // library delivers.
  uint32_t modifyFlag;
};

// The outcome of reading one group.
class NEROVA_API V2KEVGroupInfoResult {
 public:
  V2KEVGroupInfoResult();
  V2KEVGroupInfoResult(const V2KEVGroupInfoResult& other);
  V2KEVGroupInfoResult& operator=(const V2KEVGroupInfoResult& other);
  ~V2KEVGroupInfoResult();

  // 0 when the group was read, else this group's error code and text.
  int32_t resultCode;
  V2KEVString resultMsg;
  V2KEVGroupInfo info;
};

// A search among the groups the login user has joined.
class NEROVA_API V2KEVGroupSearchParam {
 public:
  V2KEVGroupSearchParam();
  V2KEVGroupSearchParam(const V2KEVGroupSearchParam& other);
  V2KEVGroupSearchParam& operator=(const V2KEVGroupSearchParam& other);
  ~V2KEVGroupSearchParam();

  // One to five keywords; empty ones count but are not sent.
  NQV2KEVStringVector keywordList;
  bool isSearchGroupID;
  bool isSearchGroupName;
};

enum NEROVA_API V2KEVGroupApplicationType : int32_t {
  // A user asks to join.
  V2KEV_GROUP_JOIN_APPLICATION_NEED_APPROVED_BY_ADMIN = 0,
  // An invitation, sent to the invitee.
  V2KEV_GROUP_INVITE_APPLICATION_NEED_APPROVED_BY_INVITEE = 1,
  // An invitation, sent to an administrator for approval.
  V2KEV_GROUP_INVITE_APPLICATION_NEED_APPROVED_BY_ADMIN = 2,
};

enum NEROVA_API V2KEVGroupApplicationHandleStatus : int32_t {
  V2KEV_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED = 0,
  V2KEV_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_OTHER = 1,
  V2KEV_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_SELF = 2,
};

// Meaningful only once handleStatus is not 0.
enum NEROVA_API V2KEVGroupApplicationHandleResult : int32_t {
  V2KEV_GROUP_APPLICATION_HANDLE_RESULT_REFUSE = 0,
  V2KEV_GROUP_APPLICATION_HANDLE_RESULT_AGREE = 1,
};

// One application to join a group, or one invitation. One the system
// delivered keeps (in obj_ptr) a private copy of the record it was made
// from: answering it sends that record, whatever its fields say since. One
// the app builds holds none and is sent field by field.
class NEROVA_API V2KEVGroupApplication : public V2KEVBaseObject {
 public:
  V2KEVGroupApplication();
  // Each copy owns its own copy of the kept record.
  V2KEVGroupApplication(const V2KEVGroupApplication& other);
  V2KEVGroupApplication& operator=(const V2KEVGroupApplication& other);
  ~V2KEVGroupApplication() override;

  V2KEVString groupID;
  V2KEVString fromUser;
  V2KEVString fromUserNickName;
  V2KEVString fromUserFaceUrl;
  V2KEVString toUser;
  uint64_t addTime;
  V2KEVString requestMsg;
  V2KEVString handledMsg;
  V2KEVGroupApplicationType applicationType;
  V2KEVGroupApplicationHandleStatus handleStatus;
  V2KEVGroupApplicationHandleResult handleResult;
};

using NQV2KEVGroupApplicationVector = NQV2KEVVector<V2KEVGroupApplication>;

// The application list.
class NEROVA_API V2KEVGroupApplicationResult {
 public:
  V2KEVGroupApplicationResult();
  V2KEVGroupApplicationResult(const V2KEVGroupApplicationResult& other);
  V2KEVGroupApplicationResult& operator=(const V2KEVGroupApplicationResult& other);
  ~V2KEVGroupApplicationResult();

  // Applications not yet marked read.
  uint64_t unreadCount;
  NQV2KEVGroupApplicationVector applicationList;
};

// One topic of a community and the state of its conversation.
class NEROVA_API V2KEVTopicInfo {
 public:
  V2KEVTopicInfo();
  // Copies every field but modifyFlag (0 in the copy) and a new copy of the
  // last message.
  V2KEVTopicInfo(const V2KEVTopicInfo& other);
  // Leaves this object's modifyFlag as it was.
  V2KEVTopicInfo& operator=(const V2KEVTopicInfo& other);
  // Deletes the last message.
  ~V2KEVTopicInfo();

  // The community's ID, "@TOPIC#_" and a suffix.
  V2KEVString topicID;
  V2KEVString topicName;
  V2KEVString topicFaceURL;
  V2KEVString introduction;
  V2KEVString notification;
  bool isAllMuted;
  // The login user's shut-up time in the topic.
  uint32_t selfMuteTime;
  V2KEVString customString;
  V2KEVReceiveMessageOpt recvOpt;
  // The topic's conversation: its draft, unread count, newest message
  // (owned; null when none) and the login user's unread mentions.
  V2KEVString draftText;
  uint64_t unreadCount;
  V2KEVMessage* lastMessage;
  NQV2KEVGroupAtInfoVector groupAtInfolist;
  // Fields a change sends; 0 in every topic the library delivers.
  uint32_t modifyFlag;

 private:
  void CopyFrom(const V2KEVTopicInfo& other);
};

// The outcome of reading one topic.
class NEROVA_API V2KEVTopicInfoResult {
 public:
  V2KEVTopicInfoResult();
  V2KEVTopicInfoResult(const V2KEVTopicInfoResult& other);
  V2KEVTopicInfoResult& operator=(const V2KEVTopicInfoResult& other);
  ~V2KEVTopicInfoResult();

  // 0 when the topic was read, else this topic's error code and text.
  int32_t errorCode;
  V2KEVString errorMsg;
  V2KEVTopicInfo topicInfo;
};

// The outcome of deleting one topic.
class NEROVA_API V2KEVTopicOperationResult {
 public:
  V2KEVTopicOperationResult();
  V2KEVTopicOperationResult(const V2KEVTopicOperationResult& other);
  V2KEVTopicOperationResult& operator=(const V2KEVTopicOperationResult& other);
  ~V2KEVTopicOperationResult();

  int32_t errorCode;
  V2KEVString errorMsg;
  V2KEVString topicID;
};

using NQV2KEVGroupChangeInfoVector = NQV2KEVVector<V2KEVGroupChangeInfo>;
using NQV2KEVGroupMemberChangeInfoVector = NQV2KEVVector<V2KEVGroupMemberChangeInfo>;

// What a group tips element reports.
enum NEROVA_API V2KEVGroupTipsType : int32_t {
  V2KEV_GROUP_TIPS_TYPE_UNKNOWN = 0,
  // Members joined by asking (or by an invitation in a work group: 2).
  V2KEV_GROUP_TIPS_TYPE_JOIN = 1,
  V2KEV_GROUP_TIPS_TYPE_INVITE = 2,
  V2KEV_GROUP_TIPS_TYPE_QUIT = 3,
  V2KEV_GROUP_TIPS_TYPE_KICKED = 4,
  V2KEV_GROUP_TIPS_TYPE_SET_ADMIN = 5,
  V2KEV_GROUP_TIPS_TYPE_CANCEL_ADMIN = 6,
  V2KEV_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE = 7,
  V2KEV_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE = 8,
};

// The element of a group's tips message (elemType 9): who did what to whom
// in the group. Received messages carry it; the engine's other kinds of tips
// (mute, unmute, counters) arrive with type 0. Owned by its message like
// every element.
class NEROVA_API V2KEVGroupTipsElem : public V2KEVElem {
 public:
  V2KEVGroupTipsElem();
  V2KEVGroupTipsElem(const V2KEVGroupTipsElem& other);
  V2KEVGroupTipsElem& operator=(const V2KEVGroupTipsElem& other);
  ~V2KEVGroupTipsElem() override;

  V2KEVString groupID;
  // A V2KEVGroupTipsType.
  uint32_t type;
  // Who did it.
  V2KEVGroupMemberInfo opMember;
  // Whom it concerns.
  NQV2KEVGroupMemberInfoVector memberList;
  // Type 7: what changed in the group.
  NQV2KEVGroupChangeInfoVector groupChangeInfoList;
  // Type 8: whose mute time changed.
  NQV2KEVGroupMemberChangeInfoVector memberChangeInfoList;
  // The member count after the event.
  uint32_t memberCount;
};
using NQV2KEVGroupMemberOperationResultVector = NQV2KEVVector<V2KEVGroupMemberOperationResult>;
using NQV2KEVCreateGroupMemberInfoVector = NQV2KEVVector<V2KEVCreateGroupMemberInfo>;
using NQV2KEVGroupInfoVector = NQV2KEVVector<V2KEVGroupInfo>;
using NQV2KEVGroupInfoResultVector = NQV2KEVVector<V2KEVGroupInfoResult>;
using NQV2KEVTopicInfoResultVector = NQV2KEVVector<V2KEVTopicInfoResult>;
using NQV2KEVTopicOperationResultVector = NQV2KEVVector<V2KEVTopicOperationResult>;
// The members a search found, by group ID; a group without any is absent.
using NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap = NQV2KEVMap<NQV2KEVGroupMemberFullInfoVector>;

extern template class NQV2KEVVector<V2KEVGroupMemberInfo>;
extern template class NQV2KEVVector<V2KEVGroupMemberFullInfo>;
extern template class NQV2KEVVector<V2KEVGroupChangeInfo>;
extern template class NQV2KEVVector<V2KEVGroupMemberChangeInfo>;
extern template class NQV2KEVVector<V2KEVGroupMemberOperationResult>;
extern template class NQV2KEVVector<V2KEVCreateGroupMemberInfo>;
extern template class NQV2KEVVector<V2KEVGroupInfo>;
extern template class NQV2KEVVector<V2KEVGroupInfoResult>;
extern template class NQV2KEVVector<V2KEVGroupApplication>;
extern template class NQV2KEVVector<V2KEVTopicInfoResult>;
extern template class NQV2KEVVector<V2KEVTopicOperationResult>;
extern template class NQV2KEVMap<NQV2KEVGroupMemberFullInfoVector>;

#endif  // NEROVA_V2KEV_GROUP_H_
