// KEVFriendInfo: the holder of one friend on the Objective-C side, kept by
// V2KEVFriendInfo: the friend's ID, remark, add time, friend groups, custom
// friend fields and profile. Setting the remark or the custom fields records
// the change under the service's tag ("Tag_SNS_IM_Remark",
// "Tag_SNS_Custom_<key>") for setFriendInfo:succ:fail:; a holder filled from
// an engine record has recorded nothing. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_FRIEND_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_FRIEND_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <vector>

#include "api/objc/holder/KEVUserFullInfo.h"
#include "core/model/friend/friend_info.h"

@interface KEVFriendInfo : NSObject {
  NSString* _userID;
  NSString* _friendRemark;
  uint64_t _friendAddTime;
  NSMutableArray* _friendGroups;
  NSMutableDictionary* _friendCustomInfo;
  KEVUserFullInfo* _userFullInfo;
  KEVModifyItems* _modifyItems;  // owned
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, assign) uint64_t friendAddTime;
// Names of the friend groups that hold the friend. The setter replaces the
// contents and records nothing.
@property(nonatomic, retain) NSMutableArray* friendGroups;
// NSString to NSData; the setter refills with prefixed keys and records.
@property(nonatomic, retain) NSMutableDictionary* friendCustomInfo;
@property(nonatomic, retain) KEVUserFullInfo* userFullInfo;

- (instancetype)initWithNativeInfo:(const im::FriendInfo*)info;
- (std::vector<im::UserInfoItem>)getModifyItemList;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_FRIEND_INFO_H_
