// V2KEVManager (MessageHistory): one page of a conversation's history.
//
// getC2CHistoryMessageList:... and getGroupHistoryMessageList:... page
// through the server's copy towards older messages from lastMsg (nil: the
// newest). getHistoryMessageList:... takes a V2KEVMessageListGetOption and
// can also read the local store, page towards newer messages, keep some
// element types, fetch a time range or a list of group sequences.
//
// A refused argument answers 6017 through fail at once on the calling
// thread and nothing reaches the engine. Otherwise succ receives an NSArray
// of V2KEVMessage (empty, never nil, when there is none) or fail the
// engine's code and text, on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_HISTORY_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_HISTORY_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

@class V2KEVMessage;
@class V2KEVMessageListGetOption;

// An NSArray of V2KEVMessage.
typedef void (^V2KEVMessageListSucc)(NSArray* msgs);

@interface V2KEVManager (MessageHistory)

// Checks: userID empty: "userID is empty"; count 0 or less: "count less
// than 0".
- (void)getC2CHistoryMessageList:(NSString*)userID
                           count:(int)count
                         lastMsg:(V2KEVMessage*)lastMsg
                            succ:(V2KEVMessageListSucc)succ
                            fail:(V2KEVFail)fail;
- (void)getGroupHistoryMessageList:(NSString*)groupID
                             count:(int)count
                           lastMsg:(V2KEVMessage*)lastMsg
                              succ:(V2KEVMessageListSucc)succ
                              fail:(V2KEVFail)fail;
// Exactly one of userID and groupID; getType 1 to 4. The count is checked
// by the engine (6017 "count is zero" on the main queue).
- (void)getHistoryMessageList:(V2KEVMessageListGetOption*)option
                         succ:(V2KEVMessageListSucc)succ
                         fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_HISTORY_H_
