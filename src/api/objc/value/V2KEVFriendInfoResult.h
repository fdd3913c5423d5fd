// V2KEVFriendInfoResult: The answer for one user of a friend lookup or search: the result code and
// text, the relation (0 none, 1 in my list, 2 I am in theirs, 3 both) and the
// friend.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_RESULT_H_

#import <Foundation/Foundation.h>

@class V2KEVFriendInfo;

@interface V2KEVFriendInfoResult : NSObject {
  int _resultCode;
  NSString* _resultInfo;
  NSInteger _relation;
  V2KEVFriendInfo* _friendInfo;
}

@property(nonatomic, assign) int resultCode;
@property(nonatomic, retain) NSString* resultInfo;
@property(nonatomic, assign) NSInteger relation;
@property(nonatomic, retain) V2KEVFriendInfo* friendInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_INFO_RESULT_H_
