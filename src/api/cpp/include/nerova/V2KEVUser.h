// The user and friendship values of the exported C++ interface: a user's
// brief and full profile and online status, a friend and the outcome of
// reading one, friend applications, the per-user results of friend
// operations and checks, friend groups and the parameters of a friend
// search, with their lists.
//
// Plain values: the default constructor sets empty texts and zero numbers;
// copies are deep. Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_USER_H_
#define NEROVA_V2KEV_USER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVString.h"

enum NEROVA_API V2KEVGender : int32_t {
  V2KEV_GENDER_UNKNOWN = 0,
  V2KEV_GENDER_MALE = 1,
  V2KEV_GENDER_FEMALE = 2,
};

enum NEROVA_API V2KEVFriendAllowType : int32_t {
  V2KEV_FRIEND_ALLOW_ANY = 0,
  V2KEV_FRIEND_NEED_CONFIRM = 1,
  V2KEV_FRIEND_DENY_ANY = 2,
};

enum NEROVA_API V2KEVUserStatusType : int32_t {
  V2KEV_USER_STATUS_UNKNOWN = 0,
  V2KEV_USER_STATUS_ONLINE = 1,
  V2KEV_USER_STATUS_OFFLINE = 2,
  V2KEV_USER_STATUS_UNLOGINED = 3,
};

class NEROVA_API V2KEVUserInfo {
 public:
  V2KEVUserInfo();
  V2KEVUserInfo(const V2KEVUserInfo& other);
  V2KEVUserInfo& operator=(const V2KEVUserInfo& other);
  virtual ~V2KEVUserInfo();

  V2KEVString userID;
  V2KEVString nickName;
  V2KEVString faceURL;
};

// The bits of V2KEVUserFullInfo::modifyFlag: the fields that
// V2KEVManager::SetSelfInfo sends (each its own bit).
enum NEROVA_API V2KEVUserInfoModifyFlag : uint32_t {
  V2KEV_USER_INFO_MODIFY_FLAG_NICK = 0x001,
  V2KEV_USER_INFO_MODIFY_FLAG_FACE_URL = 0x002,
  V2KEV_USER_INFO_MODIFY_FLAG_GENDER = 0x004,
  V2KEV_USER_INFO_MODIFY_FLAG_BIRTHDAY = 0x008,
  V2KEV_USER_INFO_MODIFY_FLAG_SELF_SIGNATURE = 0x010,
  V2KEV_USER_INFO_MODIFY_FLAG_LEVEL = 0x020,
  V2KEV_USER_INFO_MODIFY_FLAG_ROLE = 0x040,
  V2KEV_USER_INFO_MODIFY_FLAG_ALLOW_TYPE = 0x080,
  V2KEV_USER_INFO_MODIFY_FLAG_CUSTOM_INFO = 0x100,
};

class NEROVA_API V2KEVUserFullInfo : public V2KEVUserInfo {
 public:
  V2KEVUserFullInfo();
  V2KEVUserFullInfo(const V2KEVUserFullInfo& other);
  V2KEVUserFullInfo& operator=(const V2KEVUserFullInfo& other);
  ~V2KEVUserFullInfo() override;

  V2KEVString selfSignature;
  V2KEVGender gender;
  uint32_t role;
  uint32_t level;
  uint32_t birthday;
  V2KEVFriendAllowType allowType;
  // Custom profile fields, keyed without the library's custom-field prefix.
  NQV2KEVStringToV2KEVBufferMap customInfo;
  // Fields a profile change sends (V2KEVUserInfoModifyFlag bits); 0 in
  // every profile the library delivers.
  uint32_t modifyFlag;
};

class NEROVA_API V2KEVUserStatus {
 public:
  V2KEVUserStatus();
  V2KEVUserStatus(const V2KEVUserStatus& other);
  V2KEVUserStatus& operator=(const V2KEVUserStatus& other);
  ~V2KEVUserStatus();

  V2KEVString userID;
  V2KEVUserStatusType statusType;
  V2KEVString customStatus;
};

using NQV2KEVUserInfoVector = NQV2KEVVector<V2KEVUserInfo>;
using NQV2KEVUserFullInfoVector = NQV2KEVVector<V2KEVUserFullInfo>;
using NQV2KEVUserStatusVector = NQV2KEVVector<V2KEVUserStatus>;

extern template class NQV2KEVVector<V2KEVUserInfo>;
extern template class NQV2KEVVector<V2KEVUserFullInfo>;
extern template class NQV2KEVVector<V2KEVUserStatus>;

enum NEROVA_API V2KEVFriendType : int32_t {
  V2KEV_FRIEND_TYPE_SINGLE = 1,  // one-way
  V2KEV_FRIEND_TYPE_BOTH = 2,    // two-way
};

enum NEROVA_API V2KEVFriendRelationType : int32_t {
  V2KEV_FRIEND_RELATION_TYPE_NONE = 0,
  // The other user is in my friend list.
  V2KEV_FRIEND_RELATION_TYPE_IN_MY_FRIEND_LIST = 1,
  // I am in the other user's friend list.
  V2KEV_FRIEND_RELATION_TYPE_IN_OTHER_FRIEND_LIST = 2,
  V2KEV_FRIEND_RELATION_TYPE_BOTH_WAY = 3,
};

enum NEROVA_API V2KEVFriendApplicationType : int32_t {
  V2KEV_FRIEND_APPLICATION_COME_IN = 1,   // received
  V2KEV_FRIEND_APPLICATION_SEND_OUT = 2,  // sent
  V2KEV_FRIEND_APPLICATION_BOTH = 3,
};

// The bits of V2KEVFriendInfo::modifyFlag: the fields that
// V2KEVFriendshipManager::SetFriendInfo sends.
enum NEROVA_API V2KEVFriendInfoModifyFlag : uint32_t {
  V2KEV_FRIEND_INFO_MODIFY_FLAG_REMARK = 0x01,
  V2KEV_FRIEND_INFO_MODIFY_FLAG_CUSTOM_INFO = 0x02,
};

// One friend, or one entry of the blacklist.
class NEROVA_API V2KEVFriendInfo {
 public:
  V2KEVFriendInfo();
  V2KEVFriendInfo(const V2KEVFriendInfo& other);
  V2KEVFriendInfo& operator=(const V2KEVFriendInfo& other);
  ~V2KEVFriendInfo();

  V2KEVString userID;
  V2KEVString friendRemark;
  uint64_t friendAddTime;
  // Custom relationship fields, keyed without the library's prefix.
  NQV2KEVStringToV2KEVBufferMap friendCustomInfo;
  // Names of the friend groups the friend belongs to.
  NQV2KEVStringVector friendGroups;
  V2KEVUserFullInfo userFullInfo;
  // V2KEVFriendInfoModifyFlag bits; 0 in every record the library delivers.
  uint32_t modifyFlag;
};

// The outcome of reading or searching one friend: a user whose record was
// not read keeps its place with its own code and text.
class NEROVA_API V2KEVFriendInfoResult {
 public:
  V2KEVFriendInfoResult();
  V2KEVFriendInfoResult(const V2KEVFriendInfoResult& other);
  V2KEVFriendInfoResult& operator=(const V2KEVFriendInfoResult& other);
  ~V2KEVFriendInfoResult();

  int32_t resultCode;
  V2KEVString resultInfo;
  V2KEVFriendRelationType relation;
  V2KEVFriendInfo friendInfo;
};

// What the app fills to ask a user to become a friend.
class NEROVA_API V2KEVFriendAddApplication {
 public:
  V2KEVFriendAddApplication();
  V2KEVFriendAddApplication(const V2KEVFriendAddApplication& other);
  V2KEVFriendAddApplication& operator=(const V2KEVFriendAddApplication& other);
  ~V2KEVFriendAddApplication();

  V2KEVString userID;
  V2KEVString friendRemark;
  V2KEVString friendGroup;
  V2KEVString addWording;
  V2KEVString addSource;
  // 1 by default.
  V2KEVFriendType addType;
};

// A friend application as the library reports it.
class NEROVA_API V2KEVFriendApplication {
 public:
  V2KEVFriendApplication();
  V2KEVFriendApplication(const V2KEVFriendApplication& other);
  V2KEVFriendApplication& operator=(const V2KEVFriendApplication& other);
  ~V2KEVFriendApplication();

  V2KEVString userID;
  V2KEVString nickName;
  V2KEVString faceUrl;
  uint64_t addTime;
  V2KEVString addSource;
  V2KEVString addWording;
  // 1 by default.
  V2KEVFriendApplicationType type;
};

using NQV2KEVFriendApplicationVector = NQV2KEVVector<V2KEVFriendApplication>;
extern template class NQV2KEVVector<V2KEVFriendApplication>;

// The application list with the number not yet marked as read.
class NEROVA_API V2KEVFriendApplicationResult {
 public:
  V2KEVFriendApplicationResult();
  V2KEVFriendApplicationResult(const V2KEVFriendApplicationResult& other);
  V2KEVFriendApplicationResult& operator=(const V2KEVFriendApplicationResult& other);
  ~V2KEVFriendApplicationResult();

  uint64_t unreadCount;
  NQV2KEVFriendApplicationVector applicationList;
};

// The outcome of a friend operation for one user (0: it succeeded).
class NEROVA_API V2KEVFriendOperationResult {
 public:
  V2KEVFriendOperationResult();
  V2KEVFriendOperationResult(const V2KEVFriendOperationResult& other);
  V2KEVFriendOperationResult& operator=(const V2KEVFriendOperationResult& other);
  ~V2KEVFriendOperationResult();

  V2KEVString userID;
  int32_t resultCode;
  V2KEVString resultInfo;
};

// The outcome of a friend check for one user.
class NEROVA_API V2KEVFriendCheckResult {
 public:
  V2KEVFriendCheckResult();
  V2KEVFriendCheckResult(const V2KEVFriendCheckResult& other);
  V2KEVFriendCheckResult& operator=(const V2KEVFriendCheckResult& other);
  ~V2KEVFriendCheckResult();

  V2KEVString userID;
  int32_t resultCode;
  V2KEVString resultInfo;
  V2KEVFriendRelationType relationType;
};

class NEROVA_API V2KEVFriendGroup {
 public:
  V2KEVFriendGroup();
  V2KEVFriendGroup(const V2KEVFriendGroup& other);
  V2KEVFriendGroup& operator=(const V2KEVFriendGroup& other);
  ~V2KEVFriendGroup();

  V2KEVString groupName;
  uint64_t userCount;
  // User IDs of the friends in the group.
  NQV2KEVStringVector friendList;
};

// What the app fills to search its friends: one to five keywords and the
// fields to search.
class NEROVA_API V2KEVFriendSearchParam {
 public:
  V2KEVFriendSearchParam();
  V2KEVFriendSearchParam(const V2KEVFriendSearchParam& other);
  V2KEVFriendSearchParam& operator=(const V2KEVFriendSearchParam& other);
  ~V2KEVFriendSearchParam();

  NQV2KEVStringVector keywordList;
  bool isSearchUserID;
  bool isSearchNickName;
  bool isSearchRemark;
};

using NQV2KEVFriendInfoVector = NQV2KEVVector<V2KEVFriendInfo>;
using NQV2KEVFriendInfoResultVector = NQV2KEVVector<V2KEVFriendInfoResult>;
using NQV2KEVFriendOperationResultVector = NQV2KEVVector<V2KEVFriendOperationResult>;
using NQV2KEVFriendCheckResultVector = NQV2KEVVector<V2KEVFriendCheckResult>;
using NQV2KEVFriendGroupVector = NQV2KEVVector<V2KEVFriendGroup>;

extern template class NQV2KEVVector<V2KEVFriendInfo>;
extern template class NQV2KEVVector<V2KEVFriendInfoResult>;
extern template class NQV2KEVVector<V2KEVFriendOperationResult>;
extern template class NQV2KEVVector<V2KEVFriendCheckResult>;
extern template class NQV2KEVVector<V2KEVFriendGroup>;

#endif  // NEROVA_V2KEV_USER_H_
