// V2KEVSDKListener: the app's listener of connection, login-state and log-in
// user events. Every method is optional; each is called on the main queue,
// only when the listener implements it. Listeners are held weakly.
#ifndef NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_
#define NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_

#import <Foundation/Foundation.h>

@class V2KEVReceiveMessageOptInfo;
@class V2KEVUserFullInfo;

@protocol V2KEVSDKListener <NSObject>
@optional
- (void)onConnecting;
- (void)onConnectSuccess;
- (void)onConnectFailed:(int)code err:(NSString*)err;
- (void)onKickedOffline;
- (void)onUserSigExpired;
// The login user's own profile changed.
- (void)onSelfInfoUpdated:(V2KEVUserFullInfo*)info;
// NSArray of V2KEVUserStatus (subscribed users, and the login user's own).
- (void)onUserStatusChanged:(NSArray*)userStatusList;
// NSArray of V2KEVUserFullInfo of subscribed users whose profile changed.
- (void)onUserInfoChanged:(NSArray*)userInfoList;
// The login user's receive option for every conversation changed.
- (void)onAllReceiveMessageOptChanged:(V2KEVReceiveMessageOptInfo*)receiveMessageOptInfo;
// Experimental notices; "OnConversationGroupOrderDataChanged" carries the
// new order data of the conversation groups.
- (void)onExperimentalNotify:(NSString*)key param:(NSString*)param;
@end

#endif  // NEROVA_API_OBJC_V2KEV_SDK_LISTENER_H_
