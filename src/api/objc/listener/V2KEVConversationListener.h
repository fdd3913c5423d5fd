// V2KEVConversationListener: the app's listener of the conversation list:
// the server synchronisation, new, changed and deleted conversations, the
// unread totals and the conversation groups. Every method is optional and
// called on the main queue; listeners are held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_CONVERSATION_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_CONVERSATION_LISTENER_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class V2KEVConversationListFilter;

@protocol V2KEVConversationListener <NSObject>
@optional
// The synchronisation with the server that follows every login. After
// onSyncServerFinish the conversation list and the unread counts hold what
// the server had at the login (before it, on a new device, they are empty);
// later changes come through the other methods. The messages the
// synchronisation brings reach the message listeners on their own way, and
// some may come after onSyncServerFinish.
- (void)onSyncServerStart;
- (void)onSyncServerFinish;
- (void)onSyncServerFailed;
// Arrays of V2KEVConversation.
- (void)onNewConversation:(NSArray*)conversationList;
- (void)onConversationChanged:(NSArray*)conversationList;
// Conversation IDs ("c2c_<user>", "group_<group>").
- (void)onConversationDeleted:(NSArray*)conversationIDList;
// The unread total of all conversations changed. Reported only once the app
// has asked for that total (V2KEVManager's getTotalUnreadMessageCount:fail:)
// since the login: the first question starts the reports, a logout ends
// them, and after the next login the app asks again.
- (void)onTotalUnreadMessageCountChanged:(uint64_t)totalUnreadCount;
- (void)onUnreadMessageCountChangedByFilter:(V2KEVConversationListFilter*)filter
                           totalUnreadCount:(uint64_t)totalUnreadCount;
- (void)onConversationGroupCreated:(NSString*)groupName conversationList:(NSArray*)conversationList;
- (void)onConversationGroupDeleted:(NSString*)groupName;
- (void)onConversationGroupNameChanged:(NSString*)oldName newName:(NSString*)newName;
- (void)onConversationsAddedToGroup:(NSString*)groupName conversationList:(NSArray*)conversationList;
- (void)onConversationsDeletedFromGroup:(NSString*)groupName conversationList:(NSArray*)conversationList;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_CONVERSATION_LISTENER_H_
