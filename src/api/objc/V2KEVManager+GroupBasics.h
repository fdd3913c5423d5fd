// V2KEVManager (GroupBasics): the everyday group and user operations:
// create, join, quit and dismiss a group, read user profiles and follow
// their changes, and the group listener. The group type names below are the
// texts createGroup:groupID:groupName: takes.
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_BASICS_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_BASICS_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVGroupListener.h"

static NSString* const GroupType_Work = @"Work";
static NSString* const GroupType_Public = @"Public";
static NSString* const GroupType_Meeting = @"Meeting";
static NSString* const GroupType_AVChatRoom = @"AVChatRoom";
static NSString* const GroupType_Community = @"Community";

// The new group's ID.
typedef void (^V2KEVCreateGroupSucc)(NSString* groupID);
// An NSMutableArray of V2KEVUserFullInfo, in the engine's order.
typedef void (^V2KEVUserFullInfoListSucc)(NSArray* infoList);

@interface V2KEVManager (GroupBasics)

// The single set-style group listener replaces the previous one (nil only
// removes it); listeners that were only added stay. Held weakly.
- (void)setGroupListener:(id<V2KEVGroupListener>)listener;
- (void)addGroupListener:(id<V2KEVGroupListener>)listener;
- (void)removeGroupListener:(id<V2KEVGroupListener>)listener;

// |groupID| nil or empty lets the server choose the ID.
- (void)createGroup:(NSString*)groupType
            groupID:(NSString*)groupID
          groupName:(NSString*)groupName
               succ:(V2KEVCreateGroupSucc)succ
               fail:(V2KEVFail)fail;
// |msg| (may be nil) goes to the administrators of a group that asks.
- (void)joinGroup:(NSString*)groupID msg:(NSString*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)quitGroup:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// The owner only (the engine answers the server's refusal otherwise).
- (void)dismissGroup:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

// Empty IDs are skipped.
- (void)getUsersInfo:(NSArray*)userIDList succ:(V2KEVUserFullInfoListSucc)succ fail:(V2KEVFail)fail;
- (void)subscribeUserInfo:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// nil unsubscribes nothing in particular: the engine gets an empty list.
- (void)unsubscribeUserInfo:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_BASICS_H_
