// V2KEVAdvancedMsgListener: the app's listener of whole messages: new ones,
// read receipts, revocations, modified ones, extensions and reactions. Every
// method is optional and called on the main queue; listeners are held
// weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_

#import <Foundation/Foundation.h>

@class V2KEVMessage;
@class V2KEVUserFullInfo;

@protocol V2KEVAdvancedMsgListener <NSObject>
@optional
// Every message new to this device, also those the synchronisation after a
// login brings: after a time offline the missed ones, and on a new device the
// earlier ones too, the user's own among them (isSelf).
- (void)onRecvNewMessage:(V2KEVMessage*)msg;
// Arrays of V2KEVMessageReceipt: receipts of single messages, and read marks
// of whole C2C conversations.
- (void)onRecvMessageReadReceipts:(NSArray*)receiptList;
- (void)onRecvC2CReadReceipt:(NSArray*)receiptList;
// A listener implementing both revocation selectors gets both, this one
// first.
- (void)onRecvMessageRevoked:(NSString*)msgID;
- (void)onRecvMessageRevoked:(NSString*)msgID operateUser:(V2KEVUserFullInfo*)operateUser reason:(NSString*)reason;
- (void)onRecvMessageModified:(V2KEVMessage*)msg;
// An array of V2KEVMessageExtension.
- (void)onRecvMessageExtensionsChanged:(NSString*)msgID extensions:(NSArray*)extensions;
- (void)onRecvMessageExtensionsDeleted:(NSString*)msgID extensionKeys:(NSArray*)extensionKeys;
// An array of V2KEVMessageReactionChangeInfo.
- (void)onRecvMessageReactionsChanged:(NSArray*)changeInfos;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_ADVANCED_MSG_LISTENER_H_
