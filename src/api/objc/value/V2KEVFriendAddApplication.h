// V2KEVFriendAddApplication: What addFriend:succ:fail: sends: the user, the remark and friend group
// to file them under, the words and source of the request, and the type
// (1 one-way, 2 both ways; any other value counts as 2).
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_ADD_APPLICATION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_ADD_APPLICATION_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendAddApplication : NSObject {
  NSString* _userID;
  NSString* _friendRemark;
  NSString* _friendGroup;
  NSString* _addWording;
  NSString* _addSource;
  NSInteger _addType;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, retain) NSString* friendGroup;
@property(nonatomic, retain) NSString* addWording;
@property(nonatomic, retain) NSString* addSource;
@property(nonatomic, assign) NSInteger addType;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_ADD_APPLICATION_H_
