// V2KEVManager (FriendApplication): the second half of the friendship
// operations: friend applications (list, accept, refuse, delete, mark
// read), the blacklist and friend groups. Accept types: 0 agree, 1 agree
// and add as friend.
//
// A refused argument answers 6017 through fail at once on the calling
// thread (no log line); every engine answer reaches succ or fail on the main
// queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_FRIEND_APPLICATION_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_FRIEND_APPLICATION_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager+Friendship.h"

@class V2KEVFriendApplication;
@class V2KEVFriendApplicationResult;

typedef void (^V2KEVFriendApplicationResultSucc)(V2KEVFriendApplicationResult* result);
// NSArray of V2KEVFriendGroup.
typedef void (^V2KEVFriendGroupListSucc)(NSArray* groups);

@interface V2KEVManager (FriendApplication)

- (void)getFriendApplicationList:(V2KEVFriendApplicationResultSucc)succ fail:(V2KEVFail)fail;
- (void)acceptFriendApplication:(V2KEVFriendApplication*)application
                           type:(NSInteger)type
                           succ:(V2KEVFriendOperationResultSucc)succ
                           fail:(V2KEVFail)fail;
- (void)refuseFriendApplication:(V2KEVFriendApplication*)application
                           succ:(V2KEVFriendOperationResultSucc)succ
                           fail:(V2KEVFail)fail;
// A refusal of the first user's result by the service reaches fail.
- (void)deleteFriendApplication:(V2KEVFriendApplication*)application succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)setFriendApplicationRead:(V2KEVSucc)succ fail:(V2KEVFail)fail;

- (void)addToBlackList:(NSArray*)userIDList succ:(V2KEVFriendOperationResultListSucc)succ fail:(V2KEVFail)fail;
- (void)deleteFromBlackList:(NSArray*)userIDList succ:(V2KEVFriendOperationResultListSucc)succ fail:(V2KEVFail)fail;
- (void)getBlackList:(V2KEVFriendInfoListSucc)succ fail:(V2KEVFail)fail;

// |userIDList| may be nil (an empty group).
- (void)createFriendGroup:(NSString*)groupName
               userIDList:(NSArray*)userIDList
                     succ:(V2KEVFriendOperationResultListSucc)succ
                     fail:(V2KEVFail)fail;
// nil or an empty list: every group.
- (void)getFriendGroupList:(NSArray*)groupNameList succ:(V2KEVFriendGroupListSucc)succ fail:(V2KEVFail)fail;
- (void)deleteFriendGroup:(NSArray*)groupNameList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)renameFriendGroup:(NSString*)oldName newName:(NSString*)newName succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)addFriendsToFriendGroup:(NSString*)groupName
                     userIDList:(NSArray*)userIDList
                           succ:(V2KEVFriendOperationResultListSucc)succ
                           fail:(V2KEVFail)fail;
- (void)deleteFriendsFromFriendGroup:(NSString*)groupName
                          userIDList:(NSArray*)userIDList
                                succ:(V2KEVFriendOperationResultListSucc)succ
                                fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_FRIEND_APPLICATION_H_
