// V2KEVFriendshipListener: the app's listener of changes to the login
// user's friends, blacklist and friend applications. Lists come in the
// engine's order, each listener with its own copy. Every method is optional
// and called on the main queue; listeners are held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_FRIENDSHIP_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_FRIENDSHIP_LISTENER_H_

#import <Foundation/Foundation.h>

@protocol V2KEVFriendshipListener <NSObject>
@optional
// NSArray of V2KEVFriendApplication.
- (void)onFriendApplicationListAdded:(NSArray*)applicationList;
// NSArray of NSString user IDs.
- (void)onFriendApplicationListDeleted:(NSArray*)userIDList;
- (void)onFriendApplicationListRead;
// NSArray of V2KEVFriendInfo.
- (void)onFriendListAdded:(NSArray*)infoList;
- (void)onFriendListDeleted:(NSArray*)userIDList;
- (void)onBlackListAdded:(NSArray*)infoList;
- (void)onBlackListDeleted:(NSArray*)userIDList;
- (void)onFriendProfileChanged:(NSArray*)infoList;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_FRIENDSHIP_LISTENER_H_
