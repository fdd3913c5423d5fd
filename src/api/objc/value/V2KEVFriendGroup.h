// V2KEVFriendGroup: One friend group: its name, how many friends it holds and their user IDs.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_GROUP_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_GROUP_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendGroup : NSObject {
  NSString* _groupName;
  NSUInteger _userCount;
  NSMutableArray* _friendList;
}

@property(nonatomic, retain) NSString* groupName;
@property(nonatomic, assign) NSUInteger userCount;
@property(nonatomic, retain) NSMutableArray* friendList;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_GROUP_H_
