// The user values of the exported C++ interface: a user's brief and full
// profile and online status, with their lists.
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
  // Fields a profile change sends; 0 in every profile the library delivers.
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

#endif  // NEROVA_V2KEV_USER_H_
