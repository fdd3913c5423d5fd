// KEVUserFullInfo: the holder of a user's profile on the Objective-C side,
// kept by V2KEVUserInfo and V2KEVUserFullInfo: user ID, nickname, avatar,
// signature and the raw engine numbers. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "core/model/user/user_info.h"

@interface KEVUserFullInfo : NSObject {
  NSString* _userID;
  NSString* _nickName;
  NSString* _faceURL;
  NSString* _selfSignature;
  int32_t _coreGender;
  uint32_t _role;
  uint32_t _level;
  uint32_t _birthday;
  int32_t _coreAllowType;
  NSMutableDictionary* _customStringInfo;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, retain) NSString* selfSignature;
@property(nonatomic, assign) int32_t coreGender;
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) uint32_t level;
@property(nonatomic, assign) uint32_t birthday;
@property(nonatomic, assign) int32_t coreAllowType;
@property(nonatomic, retain) NSMutableDictionary* customStringInfo;  // NSString to NSData

// A holder filled from an engine profile (custom keys as they come).
- (instancetype)initWithNativeInfo:(const im::UserInfo*)info;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_
