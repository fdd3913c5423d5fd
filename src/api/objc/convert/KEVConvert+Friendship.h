// KEVConvert (Friendship): friend applications and user statuses from
// engine records into their holders, and the friendship enumerations
// between the interface's numbers and the engine's. Results are new and
// autoreleased. Stateless; any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_FRIENDSHIP_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_FRIENDSHIP_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/KEVConvert.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/user/user_status.h"

@class KEVFriendApplication;
@class KEVUserStatus;

@interface KEVConvert (Friendship)

+ (KEVFriendApplication*)convertToOCFriendApplication:(im::FriendApplication)application;
+ (KEVUserStatus*)convertToOCUserStatus:(im::UserStatus)status;

// Friend type: 1 one-way gives 1, anything else 2 (both ways).
+ (int32_t)convertToNativeFriendType:(NSInteger)type;
// Relation: 1 to 3 unchanged, anything else 0 (none).
+ (NSInteger)convertToOCRelationType:(int32_t)relation;
// Application type: 1 to 3 unchanged; otherwise 0 to the engine, 3 from it.
+ (int32_t)convertToNativeFriendApplicationType:(NSInteger)type;
+ (NSInteger)convertToOCFriendApplicationType:(int32_t)type;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_FRIENDSHIP_H_
