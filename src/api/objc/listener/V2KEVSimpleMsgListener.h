// V2KEVSimpleMsgListener: the app's listener of received text and custom
// data, one call per text or custom element of a new message, before the
// advanced listeners hear of the whole message: of every message new to this
// device, so on a new device also of the earlier ones that the
// synchronisation after login brings, the user's own among them (sender the
// login user). Every method is optional and called on the main queue;
// listeners are held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_SIMPLE_MSG_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_SIMPLE_MSG_LISTENER_H_

#import <Foundation/Foundation.h>

@class V2KEVGroupMemberInfo;
@class V2KEVUserInfo;

@protocol V2KEVSimpleMsgListener <NSObject>
@optional
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text;
- (void)onRecvC2CCustomMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info customData:(NSData*)data;
- (void)onRecvGroupTextMessage:(NSString*)msgID
                       groupID:(NSString*)groupID
                        sender:(V2KEVGroupMemberInfo*)info
                          text:(NSString*)text;
- (void)onRecvGroupCustomMessage:(NSString*)msgID
                         groupID:(NSString*)groupID
                          sender:(V2KEVGroupMemberInfo*)info
                      customData:(NSData*)data;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_SIMPLE_MSG_LISTENER_H_
