// V2KEVFriendOperationResult: The answer for one user of a friendship operation (add, delete,
// blacklist, friend groups, applications): 0 for success, or the code and
// text of the failure.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_OPERATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_OPERATION_RESULT_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendOperationResult : NSObject {
  NSString* _userID;
  NSInteger _resultCode;
  NSString* _resultInfo;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) NSInteger resultCode;
@property(nonatomic, retain) NSString* resultInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_OPERATION_RESULT_H_
