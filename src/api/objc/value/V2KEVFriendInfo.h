// V2KEVFriendInfo: one friend as the app sees it, over a KEVFriendInfo
// holder that it shares with whoever made it. Setting friendRemark or
// friendCustomInfo records the change that setFriendInfo:succ:fail: sends
// (the list is not cleared by sending); userID only names the friend. One
// thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVFriendInfo;
@class V2KEVUserFullInfo;

@interface V2KEVFriendInfo : NSObject {
  KEVFriendInfo* _friendInfo;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, readonly) uint64_t friendAddTime;
// Custom field name to NSData; the setter copies the dictionary.
@property(nonatomic, retain) NSDictionary* friendCustomInfo;
@property(nonatomic, readonly) NSArray* friendGroups;
// A new wrapper on every call, over the same profile holder.
@property(nonatomic, readonly) V2KEVUserFullInfo* userFullInfo;

- (instancetype)initWithFriendInfo:(KEVFriendInfo*)holder;
- (KEVFriendInfo*)getFriendInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_H_
