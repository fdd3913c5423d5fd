// The group member and group change values of the exported C++ interface:
// a member as events show it (V2KEVGroupMemberInfo) and with its role, times
// and custom data (V2KEVGroupMemberFullInfo), one changed field of a group's
// profile (V2KEVGroupChangeInfo) and a member's changed mute time
// (V2KEVGroupMemberChangeInfo), one topic of a community (V2KEVTopicInfo),
// with their lists.
//
// Plain values: the default constructor sets empty texts and zero numbers
// (a change's type is 1); copies are deep. Only a topic holds a pointer: its
// last message, which it owns.
// Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_GROUP_H_
#define NEROVA_V2KEV_GROUP_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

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

using NQV2KEVGroupMemberInfoVector = NQV2KEVVector<V2KEVGroupMemberInfo>;
using NQV2KEVGroupMemberFullInfoVector = NQV2KEVVector<V2KEVGroupMemberFullInfo>;
using NQV2KEVGroupChangeInfoVector = NQV2KEVVector<V2KEVGroupChangeInfo>;
using NQV2KEVGroupMemberChangeInfoVector = NQV2KEVVector<V2KEVGroupMemberChangeInfo>;

extern template class NQV2KEVVector<V2KEVGroupMemberInfo>;
extern template class NQV2KEVVector<V2KEVGroupMemberFullInfo>;
extern template class NQV2KEVVector<V2KEVGroupChangeInfo>;
extern template class NQV2KEVVector<V2KEVGroupMemberChangeInfo>;

#endif  // NEROVA_V2KEV_GROUP_H_
