// V2KEVManager (User): the login user's own profile and online status, and
// the online status of other users.
//
// setSelfInfo: sends exactly the profile fields whose setters ran on the
// object (6017 "invalid params" when none did). setSelfStatus: sends only
// the custom status text (6017 "status is invalid" for nil). The status
// list operations refuse a nil or empty list, or one holding a non-string,
// with 6017 "userIDList is invalid"; unsubscribeUserStatus: takes nil as an
// empty list. A refused argument answers through fail at once on the calling
// thread; otherwise the engine's answer reaches succ or fail on the main
// queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_USER_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_USER_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVCallbacks.h"
#include "api/objc/V2KEVManager.h"

@class V2KEVUserFullInfo;
@class V2KEVUserStatus;

// An NSArray of V2KEVUserStatus, in the engine's order.
typedef void (^V2KEVUserStatusListSucc)(NSArray* result);

@interface V2KEVManager (User)

- (void)setSelfInfo:(V2KEVUserFullInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)getUserStatus:(NSArray*)userIDList succ:(V2KEVUserStatusListSucc)succ fail:(V2KEVFail)fail;
- (void)setSelfStatus:(V2KEVUserStatus*)status succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)subscribeUserStatus:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)unsubscribeUserStatus:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_USER_H_
