// V2KEVFriendApplication: one friend application as the app sees it, over a
// KEVFriendApplication holder. type: 1 received, 2 sent, 3 both (any other
// engine value reads 3). Read-only; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVFriendApplication;

@interface V2KEVFriendApplication : NSObject {
  KEVFriendApplication* _application;
}

@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) NSString* nickName;
@property(nonatomic, readonly) NSString* faceUrl;
@property(nonatomic, readonly) uint64_t addTime;
@property(nonatomic, readonly) NSString* addSource;
@property(nonatomic, readonly) NSString* addWording;
@property(nonatomic, readonly) NSInteger type;

- (instancetype)initWithFriendApplication:(KEVFriendApplication*)holder;
- (KEVFriendApplication*)getFriendApplication;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_APPLICATION_H_
