// V2KEVSignalingListener: the app's listener of signaling invitations: new
// ones, their answers, cancellations, time-outs and data changes. An empty
// text arrives as nil; invitee lists leave out empty IDs, each listener
// with its own copy. Every method is optional and called on the main queue;
// listeners are held weakly, and invitations are processed only while one
// is registered.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_SIGNALING_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_SIGNALING_LISTENER_H_

#import <Foundation/Foundation.h>

@protocol V2KEVSignalingListener <NSObject>
@optional
- (void)onReceiveNewInvitation:(NSString*)inviteID
                       inviter:(NSString*)inviter
                       groupID:(NSString*)groupID
                   inviteeList:(NSArray*)inviteeList
                          data:(NSString*)data;
- (void)onInviteeAccepted:(NSString*)inviteID invitee:(NSString*)invitee data:(NSString*)data;
- (void)onInviteeRejected:(NSString*)inviteID invitee:(NSString*)invitee data:(NSString*)data;
- (void)onInvitationCancelled:(NSString*)inviteID inviter:(NSString*)inviter data:(NSString*)data;
- (void)onInvitationTimeout:(NSString*)inviteID inviteeList:(NSArray*)inviteeList;
- (void)onInvitationModified:(NSString*)inviteID data:(NSString*)data;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_SIGNALING_LISTENER_H_
