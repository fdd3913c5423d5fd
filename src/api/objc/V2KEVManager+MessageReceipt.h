// V2KEVManager (MessageReceipt): read receipts of messages that asked for
// one (needReadReceipt): reporting that the login user read received
// messages, reading the receipts of the user's own messages (one-to-one
// from the local store, group counts from the message where they are final
// and from the server otherwise), and paging through the members who have
// or have not read a group message.
//
// A refused argument answers 6017 through fail at once on the calling
// thread. Two answers are complete without the engine and also come at once
// on the calling thread: sending when no message needs a receipt, and group
// receipts when every qualifying message is read by everyone. Everything
// else reaches the blocks on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_RECEIPT_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_RECEIPT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"

@class V2KEVMessage;

// getGroupMessageReadMemberList filters.
enum V2KEVGroupMessageReadMembersFilter : NSInteger {
  V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ = 0,
  V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD = 1,
};

// An NSArray of V2KEVMessageReceipt.
typedef void (^V2KEVMessageReadReceiptsSucc)(NSArray* receiptList);
// An NSArray of V2KEVGroupMemberInfo, where the next page starts, and YES
// when there is none.
typedef void (^V2KEVGroupMessageReadMemberListSucc)(NSArray* members, uint64_t nextSeq, BOOL isFinished);

@interface V2KEVManager (MessageReceipt)

// Every message of the array reports hasSentReceipt after a success.
- (void)sendMessageReadReceipts:(NSArray*)messageList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// One-to-one or group receipts, decided by the first message.
- (void)getMessageReadReceipts:(NSArray*)messageList succ:(V2KEVMessageReadReceiptsSucc)succ fail:(V2KEVFail)fail;
- (void)getC2CMessageReadReceipts:(NSArray*)messageList
                             succ:(V2KEVMessageReadReceiptsSucc)succ
                             fail:(V2KEVFail)fail;
- (void)getGroupMessageReadReceipts:(NSArray*)messageList
                               succ:(V2KEVMessageReadReceiptsSucc)succ
                               fail:(V2KEVFail)fail;
// count at most 100; nextSeq 0 for the first page.
- (void)getGroupMessageReadMemberList:(V2KEVMessage*)message
                               filter:(NSInteger)filter
                              nextSeq:(uint64_t)nextSeq
                                count:(uint32_t)count
                                 succ:(V2KEVGroupMessageReadMemberListSucc)succ
                                 fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_RECEIPT_H_
