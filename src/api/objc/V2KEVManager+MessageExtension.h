// V2KEVManager (MessageExtension): message extensions (key/value pairs the
// participants attach to a sent message) and reactions (IDs users put on a
// message): set, read and delete extensions; add, remove and list
// reactions and the users of one reaction.
//
// A refused argument answers 6017 through fail at once on the calling
// thread and nothing reaches the engine. Otherwise the engine's answer
// reaches succ or fail on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_EXTENSION_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_EXTENSION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"

@class V2KEVMessage;

// An NSArray of V2KEVMessageExtensionResult, one per extension.
typedef void (^V2KEVMessageExtensionsSetSucc)(NSArray* extensionResultList);
typedef void (^V2KEVMessageExtensionsDeleteSucc)(NSArray* extensionResultList);
// An NSArray of V2KEVMessageExtension.
typedef void (^V2KEVMessageExtensionsGetSucc)(NSArray* extensions);
// An NSArray of V2KEVMessageReactionResult, one per message.
typedef void (^V2KEVGetMessageReactionsSucc)(NSArray* resultList);
// An NSArray of V2KEVUserInfo, where the next page starts, and YES at the
// end.
typedef void (^V2KEVGetMessageReactionUserListSucc)(NSArray* userList, uint32_t nextSeq, BOOL isFinished);

@interface V2KEVManager (MessageExtension)

// Every element a V2KEVMessageExtension with a non-empty string key; a bad
// element refuses the whole call.
- (void)setMessageExtensions:(V2KEVMessage*)message
                  extensions:(NSArray*)extensions
                        succ:(V2KEVMessageExtensionsSetSucc)succ
                        fail:(V2KEVFail)fail;
- (void)getMessageExtensions:(V2KEVMessage*)message succ:(V2KEVMessageExtensionsGetSucc)succ fail:(V2KEVFail)fail;
// Keys that are not non-empty strings are skipped.
- (void)deleteMessageExtensions:(V2KEVMessage*)message
                           keys:(NSArray*)keys
                           succ:(V2KEVMessageExtensionsDeleteSucc)succ
                           fail:(V2KEVFail)fail;
- (void)addMessageReaction:(V2KEVMessage*)message reactionID:(NSString*)reactionID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)removeMessageReaction:(V2KEVMessage*)message
                   reactionID:(NSString*)reactionID
                         succ:(V2KEVSucc)succ
                         fail:(V2KEVFail)fail;
- (void)getMessageReactions:(NSArray*)messageList
    maxUserCountPerReaction:(uint32_t)maxUserCount
                       succ:(V2KEVGetMessageReactionsSucc)succ
                       fail:(V2KEVFail)fail;
- (void)getAllUserListOfMessageReaction:(V2KEVMessage*)message
                             reactionID:(NSString*)reactionID
                                nextSeq:(uint32_t)nextSeq
                                  count:(uint32_t)count
                                   succ:(V2KEVGetMessageReactionUserListSucc)succ
                                   fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_EXTENSION_H_
