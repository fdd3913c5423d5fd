// V2KEVManager (Friendship): the login user's friends: the friendship
// listeners, the friend list, lookups and search, changing a friend's remark
// and custom fields, adding, deleting and checking friends. Friend types: 1
// one-way, 2 both ways (any other value counts as 2).
//
// A refused argument answers 6017 through fail at once on the calling
// thread (no log line); every engine answer reaches succ or fail on the main
// queue. Per-user outcomes travel inside the result objects, also when some
// users failed. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_FRIENDSHIP_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_FRIENDSHIP_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVFriendshipListener.h"

@class V2KEVFriendAddApplication;
@class V2KEVFriendInfo;
@class V2KEVFriendOperationResult;
@class V2KEVFriendSearchParam;

// NSArray of V2KEVFriendInfo.
typedef void (^V2KEVFriendInfoListSucc)(NSArray* infoList);
// NSArray of V2KEVFriendInfoResult.
typedef void (^V2KEVFriendInfoResultListSucc)(NSArray* resultList);
typedef void (^V2KEVFriendOperationResultSucc)(V2KEVFriendOperationResult* result);
// NSArray of V2KEVFriendOperationResult.
typedef void (^V2KEVFriendOperationResultListSucc)(NSArray* resultList);
// NSArray of V2KEVFriendCheckResult.
typedef void (^V2KEVFriendCheckResultListSucc)(NSArray* resultList);

@interface V2KEVManager (Friendship)

// The one set-style listener (nil clears it) and any number of added ones.
- (void)setFriendListener:(id<V2KEVFriendshipListener>)listener;
- (void)addFriendListener:(id<V2KEVFriendshipListener>)listener;
- (void)removeFriendListener:(id<V2KEVFriendshipListener>)listener;

- (void)getFriendList:(V2KEVFriendInfoListSucc)succ fail:(V2KEVFail)fail;
- (void)getFriendsInfo:(NSArray*)userIDList succ:(V2KEVFriendInfoResultListSucc)succ fail:(V2KEVFail)fail;
// One to five keywords; empty ones are dropped.
- (void)searchFriends:(V2KEVFriendSearchParam*)searchParam
                 succ:(V2KEVFriendInfoResultListSucc)succ
                 fail:(V2KEVFail)fail;
// Sends only the changes recorded on |info| (remark, custom fields).
- (void)setFriendInfo:(V2KEVFriendInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)addFriend:(V2KEVFriendAddApplication*)application
             succ:(V2KEVFriendOperationResultSucc)succ
             fail:(V2KEVFail)fail;
- (void)deleteFromFriendList:(NSArray*)userIDList
                  deleteType:(NSInteger)deleteType
                        succ:(V2KEVFriendOperationResultListSucc)succ
                        fail:(V2KEVFail)fail;
- (void)checkFriend:(NSArray*)userIDList
          checkType:(NSInteger)checkType
               succ:(V2KEVFriendCheckResultListSucc)succ
               fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_FRIENDSHIP_H_
