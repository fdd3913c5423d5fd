// V2KEVSDKListener: the app's listener of connection, login-state and log-in
// user events. Every method is optional; each is called on the main queue,
// only when the listener implements it. Listeners are held weakly.
#ifndef NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_
#define NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_

#import <Foundation/Foundation.h>

@protocol V2KEVSDKListener <NSObject>
@optional
- (void)onConnecting;
- (void)onConnectSuccess;
- (void)onConnectFailed:(int)code err:(NSString*)err;
- (void)onKickedOffline;
- (void)onUserSigExpired;
// Experimental notices; "OnConversationGroupOrderDataChanged" carries the
// new order data of the conversation groups.
- (void)onExperimentalNotify:(NSString*)key param:(NSString*)param;
@end

#endif  // NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_
