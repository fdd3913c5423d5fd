// V2KEVUserStatus: one user's online status as the app sees it: the user,
// the status type (1 online, 2 offline, 3 not logged in) and the user's own
// status text. Forwards to its KEVUserStatus holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_USER_STATUS_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_USER_STATUS_H_

#import <Foundation/Foundation.h>

@class KEVUserStatus;

@interface V2KEVUserStatus : NSObject {
  KEVUserStatus* _userStatus;
}

@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) NSInteger statusType;
@property(nonatomic, retain) NSString* customStatus;

// Keeps |holder| without copying it.
- (instancetype)initWithUserStatus:(KEVUserStatus*)holder;
- (KEVUserStatus*)getUserStatus;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_USER_STATUS_H_
