// V2KEVManager (Group): groups with their first members, the joined groups
// and communities, group information by ID, group search and changes of a
// group's information (only the fields whose setters the app called).
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager+GroupBasics.h"
#include "api/objc/V2KEVManager.h"

@class V2KEVGroupInfo;
@class V2KEVGroupSearchParam;

// An NSArray of V2KEVGroupInfo.
typedef void (^V2KEVGroupInfoListSucc)(NSArray* groupList);
// An NSArray of V2KEVGroupInfoResult, one per group asked for.
typedef void (^V2KEVGroupInfoResultListSucc)(NSArray* groupResultList);

@interface V2KEVManager (Group)

// |memberList|: V2KEVCreateGroupMemberInfo (may be nil); entries without a
// user ID are skipped.
- (void)createGroup:(V2KEVGroupInfo*)info
         memberList:(NSArray*)memberList
               succ:(V2KEVCreateGroupSucc)succ
               fail:(V2KEVFail)fail;
- (void)getJoinedGroupList:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail;
- (void)getJoinedCommunityList:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail;
// A group the server could not answer is still in the result, with its code.
- (void)getGroupsInfo:(NSArray*)groupIDList succ:(V2KEVGroupInfoResultListSucc)succ fail:(V2KEVFail)fail;
// One to five keywords.
- (void)searchGroups:(V2KEVGroupSearchParam*)searchParam succ:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail;
- (void)setGroupInfo:(V2KEVGroupInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_H_
