// V2KEVManager (ConversationGroup): the login user's conversation groups,
// named folders of conversations kept by the service: create, list, delete
// and rename them, and add conversations to them or take them out.
// Conversations are named by their IDs ("c2c_<user>", "group_<group>").
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue, the
// batch results also when some conversations failed. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_GROUP_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_GROUP_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager+Conversation.h"

// NSArray of NSString group names.
typedef void (^V2KEVConversationGroupListSucc)(NSArray* groupList);

@interface V2KEVManager (ConversationGroup)

// A nil or empty list creates the group without conversations.
- (void)createConversationGroup:(NSString*)groupName
             conversationIDList:(NSArray*)conversationIDList
                           succ:(V2KEVConversationOperationResultListSucc)succ
                           fail:(V2KEVFail)fail;
- (void)getConversationGroupList:(V2KEVConversationGroupListSucc)succ fail:(V2KEVFail)fail;
- (void)deleteConversationGroup:(NSString*)groupName succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)renameConversationGroup:(NSString*)oldName
                        newName:(NSString*)newName
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail;
- (void)addConversationsToGroup:(NSString*)groupName
             conversationIDList:(NSArray*)conversationIDList
                           succ:(V2KEVConversationOperationResultListSucc)succ
                           fail:(V2KEVFail)fail;
- (void)deleteConversationsFromGroup:(NSString*)groupName
                  conversationIDList:(NSArray*)conversationIDList
                                succ:(V2KEVConversationOperationResultListSucc)succ
                                fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_CONVERSATION_GROUP_H_
