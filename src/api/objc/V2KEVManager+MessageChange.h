// V2KEVManager (MessageChange): changing messages that exist and adding
// local ones: revoke, modify, read marks, local and cloud deletion, clearing
// a conversation's cloud history, and inserting a message into the local
// store without sending it.
//
// A refused argument answers 6017 through fail (or completion) at once on
// the calling thread and nothing reaches the engine. Otherwise the engine's
// answer reaches the blocks on the main queue. The read marks check
// nothing: an empty ID marks every conversation of that kind read. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_CHANGE_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_CHANGE_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

@class V2KEVMessage;

// The engine's code and text with a new message object holding the message
// as the engine answered it after the change (also after a refusal; empty
// when the engine gave none).
typedef void (^V2KEVMessageModifyCompletion)(int code, NSString* desc, V2KEVMessage* msg);

@interface V2KEVManager (MessageChange)

// Only a message that was sent (status 2).
- (void)revokeMessage:(V2KEVMessage*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// The app's message is not changed; the completion gets a new one.
- (void)modifyMessage:(V2KEVMessage*)msg completion:(V2KEVMessageModifyCompletion)completion;
- (void)markC2CMessageAsRead:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)markGroupMessageAsRead:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)markAllMessageAsRead:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)deleteMessageFromLocalStorage:(V2KEVMessage*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// Messages of one conversation, at most the configured number (50).
- (void)deleteMessages:(NSArray*)msgList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)clearC2CHistoryMessage:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)clearGroupHistoryMessage:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// Stores |msg| in the conversation as sent by |sender| (status 5) and
// answers its ID at once; the message then carries its new key, sender tiny
// ID, times, random, nick name and face URL. When the stored message comes
// back (main queue) the app's message takes over its state, whatever the
// code, before succ or fail runs. nil when an argument is refused.
- (NSString*)insertGroupMessageToLocalStorage:(V2KEVMessage*)msg
                                           to:(NSString*)groupID
                                       sender:(NSString*)sender
                                         succ:(V2KEVSucc)succ
                                         fail:(V2KEVFail)fail;
- (NSString*)insertC2CMessageToLocalStorage:(V2KEVMessage*)msg
                                         to:(NSString*)userID
                                     sender:(NSString*)sender
                                       succ:(V2KEVSucc)succ
                                       fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_CHANGE_H_
