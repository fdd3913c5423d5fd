// V2KEVAdvancedMsgListener: the app's listener of whole messages: new ones,
// modified ones, revocations and deleted extensions. Every method is
// optional and called on the main queue; listeners are held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_

#import <Foundation/Foundation.h>

@class V2KEVMessage;
@class V2KEVUserFullInfo;

@protocol V2KEVAdvancedMsgListener <NSObject>
@optional
- (void)onRecvNewMessage:(V2KEVMessage*)msg;
// A listener implementing both revocation selectors gets both, this one
// first.
- (void)onRecvMessageRevoked:(NSString*)msgID;
- (void)onRecvMessageRevoked:(NSString*)msgID operateUser:(V2KEVUserFullInfo*)operateUser reason:(NSString*)reason;
- (void)onRecvMessageModified:(V2KEVMessage*)msg;
- (void)onRecvMessageExtensionsDeleted:(NSString*)msgID extensionKeys:(NSArray*)extensionKeys;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_
