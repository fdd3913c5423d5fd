// V2KEVFriendCheckResult: The answer for one user of checkFriend: the result code and text and the
// relation (0 none, 1 in my list, 2 I am in theirs, 3 both).
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_CHECK_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_CHECK_RESULT_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendCheckResult : NSObject {
  NSString* _userID;
  NSInteger _resultCode;
  NSString* _resultInfo;
  NSInteger _relationType;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) NSInteger resultCode;
@property(nonatomic, retain) NSString* resultInfo;
@property(nonatomic, assign) NSInteger relationType;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_CHECK_RESULT_H_
