// V2KEVUserInfo: a user's ID, nickname and avatar as the app sees them.
// Forwards to its KEVUserFullInfo holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_USER_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_USER_INFO_H_

#import <Foundation/Foundation.h>

@class KEVUserFullInfo;

@interface V2KEVUserInfo : NSObject {
  KEVUserFullInfo* _userFullInfo;
}

@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* faceURL;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithUserFullInfo:(KEVUserFullInfo*)holder;
- (KEVUserFullInfo*)getUserFullInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_USER_INFO_H_
