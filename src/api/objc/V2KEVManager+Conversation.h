// V2KEVManager (Conversation): the conversation listeners, the conversation
// list page by page, single conversations, deleting, drafts, pinning, unread
// counts and their subscriptions, marks and custom data.
//
// Conversations are named by their ID text: "c2c_" and the peer's user ID,
// or "group_" and the group ID. A rejected argument answers 6017 through the
// failure block on the calling thread before the method returns; so does the
// success block of a list query with a count of 0 (a nil list, 0, finished).
// Every other answer reaches the blocks on the main queue.
//
// The lists and unread counts are those this device has stored. After every
// login the library synchronises them with the server (the conversation
// listeners' onSyncServerStart, then onSyncServerFinish or
// onSyncServerFailed); what that adds or changes is reported through
// onNewConversation: and onConversationChanged:. A question asked before
// onSyncServerFinish, even from the login's success block, answers what the
// device held then: on a new device, an empty list and no unread messages.
// An app that shows the whole list asks for it on onSyncServerFinish, or
// keeps it current from those events.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVConversationListener.h"

@class V2KEVConversation;
@class V2KEVConversationListFilter;

// (conversations, the next sequence to ask from, whether the list ended).
typedef void (^V2KEVConversationResultListSucc)(NSArray* list, uint64_t nextSeq, BOOL isFinished);
typedef void (^V2KEVConversationResultSucc)(V2KEVConversation* conversation);
typedef void (^V2KEVConversationListSucc)(NSArray* list);
typedef void (^V2KEVConversationOperationResultListSucc)(NSArray* results);
typedef void (^V2KEVTotalUnreadMessageCountSucc)(uint64_t totalUnreadCount);

@interface V2KEVManager (Conversation)

- (void)setConversationListener:(id<V2KEVConversationListener>)listener;
- (void)addConversationListener:(id<V2KEVConversationListener>)listener;
- (void)removeConversationListener:(id<V2KEVConversationListener>)listener;

// One page of the list: nextSeq 0 first, then the previous page's nextSeq,
// until isFinished. Complete once onSyncServerFinish was reported (above).
- (void)getConversationList:(uint64_t)nextSeq
                      count:(int)count
                       succ:(V2KEVConversationResultListSucc)succ
                       fail:(V2KEVFail)fail;
- (void)getConversationListByFilter:(V2KEVConversationListFilter*)filter
                            nextSeq:(uint64_t)nextSeq
                              count:(uint32_t)count
                               succ:(V2KEVConversationResultListSucc)succ
                               fail:(V2KEVFail)fail;
- (void)getConversation:(NSString*)conversationID succ:(V2KEVConversationResultSucc)succ fail:(V2KEVFail)fail;
- (void)getConversationList:(NSArray*)conversationIDList succ:(V2KEVConversationListSucc)succ fail:(V2KEVFail)fail;
// Deletes the conversation and its messages.
- (void)deleteConversation:(NSString*)conversationID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)deleteConversationList:(NSArray*)conversationIDList
                  clearMessage:(BOOL)clearMessage
                          succ:(V2KEVConversationOperationResultListSucc)succ
                          fail:(V2KEVFail)fail;
// A nil text clears the draft.
- (void)setConversationDraft:(NSString*)conversationID
                   draftText:(NSString*)draftText
                        succ:(V2KEVSucc)succ
                        fail:(V2KEVFail)fail;
- (void)pinConversation:(NSString*)conversationID isPinned:(BOOL)isPinned succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// Unread totals (of every conversation, or of those a filter selects) are
// counted once for every question and subscription together, after a short
// coalescing delay that lets a burst of changes settle (at most about a
// second): the first question after a login, or after a change, answers
// only then. A question within a second of a count that nothing has changed
// since is answered from it at once. The first total question after a login
// also starts onTotalUnreadMessageCountChanged:.
- (void)getTotalUnreadMessageCount:(V2KEVTotalUnreadMessageCountSucc)succ fail:(V2KEVFail)fail;
- (void)getUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter
                                 succ:(V2KEVTotalUnreadMessageCountSucc)succ
                                 fail:(V2KEVFail)fail;
- (void)subscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter;
- (void)unsubscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter;
// An empty ID clears every unread count; "c2c" or "group" every count of
// that kind; a C2C ID up to the timestamp, a group ID up to the sequence.
- (void)cleanConversationUnreadMessageCount:(NSString*)conversationID
                             cleanTimestamp:(uint64_t)cleanTimestamp
                              cleanSequence:(uint64_t)cleanSequence
                                       succ:(V2KEVSucc)succ
                                       fail:(V2KEVFail)fail;
- (void)markConversation:(NSArray*)conversationIDList
                markType:(NSNumber*)markType
              enableMark:(BOOL)enableMark
                    succ:(V2KEVConversationOperationResultListSucc)succ
                    fail:(V2KEVFail)fail;
- (void)setConversationCustomData:(NSArray*)conversationIDList
                       customData:(NSData*)customData
                             succ:(V2KEVConversationOperationResultListSucc)succ
                             fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_H_
