// V2KEVFriendApplicationResult: The friend application list: the unread count and the applications
// (V2KEVFriendApplication), in the engine's order.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_RESULT_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendApplicationResult : NSObject {
  NSUInteger _unreadCount;
  NSMutableArray* _applicationList;
}

@property(nonatomic, assign) NSUInteger unreadCount;
@property(nonatomic, retain) NSMutableArray* applicationList;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_RESULT_H_
