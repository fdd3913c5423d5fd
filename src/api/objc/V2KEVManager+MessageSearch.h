// V2KEVManager (MessageSearch): looking messages up: by message ID in the
// local store (findMessages:...), and by keywords, senders, element types
// and time in the local store or on the server (the two searches, with a
// V2KEVMessageSearchParam; the cloud search pages with a cursor).
//
// A refused argument answers 6017 through fail at once on the calling
// thread and nothing reaches the engine. Otherwise the engine's answer
// reaches succ or fail on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_SEARCH_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_SEARCH_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager+MessageHistory.h"
#include "api/objc/V2KEVManager.h"

@class V2KEVMessageSearchParam;
@class V2KEVMessageSearchResult;

typedef void (^V2KEVSearchMessageListSucc)(V2KEVMessageSearchResult* searchResult);

@interface V2KEVManager (MessageSearch)

// Empty and non-string IDs are skipped; the engine refuses a list with
// nothing left (6017 "message_id_list is empty").
- (void)findMessages:(NSArray*)messageIDList succ:(V2KEVMessageListSucc)succ fail:(V2KEVFail)fail;
- (void)searchLocalMessages:(V2KEVMessageSearchParam*)param
                       succ:(V2KEVSearchMessageListSucc)succ
                       fail:(V2KEVFail)fail;
- (void)searchCloudMessages:(V2KEVMessageSearchParam*)param
                       succ:(V2KEVSearchMessageListSucc)succ
                       fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_SEARCH_H_
