// V2KEVManager (Signaling): invitations over the messaging service: invite
// a user or members of a group, cancel as the inviter, accept or reject as
// an invitee, change a running invitation's data, read the invitation a
// received message carries, and hand the engine an invitation learned of by
// another road. Events reach the signaling listeners; invitations are
// processed only while one is registered. Time-outs are in seconds, 0 for
// none.
//
// A refused argument is logged and answers 6017 through fail at once on
// the calling thread (the invitation methods then return nil); every engine
// answer reaches succ or fail on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_SIGNALING_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_SIGNALING_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVSignalingListener.h"

@class V2KEVMessage;
@class V2KEVOfflinePushInfo;
@class V2KEVSignalingInfo;

@interface V2KEVManager (Signaling)

- (void)addSignalingListener:(id<V2KEVSignalingListener>)listener;
- (void)removeSignalingListener:(id<V2KEVSignalingListener>)listener;

// The new invitation's ID at once, also when the request fails later.
- (NSString*)invite:(NSString*)invitee
               data:(NSString*)data
     onlineUserOnly:(BOOL)onlineUserOnly
    offlinePushInfo:(V2KEVOfflinePushInfo*)offlinePushInfo
            timeout:(int)timeout
               succ:(V2KEVSucc)succ
               fail:(V2KEVFail)fail;
- (NSString*)inviteInGroup:(NSString*)groupID
               inviteeList:(NSArray*)inviteeList
                      data:(NSString*)data
            onlineUserOnly:(BOOL)onlineUserOnly
                   timeout:(int)timeout
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail;
- (void)cancel:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)accept:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)reject:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)modifyInvitation:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// At once: the invitation |msg| carries, or nil.
- (V2KEVSignalingInfo*)getSignallingInfo:(V2KEVMessage*)msg;
- (void)addInvitedSignaling:(V2KEVSignalingInfo*)signallingInfo succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_SIGNALING_H_
