#include "api/objc/V2KEVManager+MessageReceipt.h"

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+MessageSearch.h"
#include "api/objc/convert/KEVConvert+Receipt.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVMessageReadReceipt.h"
#include "api/objc/operation/KEVMessageKeys.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "core/engine/im_engine.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"

namespace {

constexpr uint32_t kMaxReadMembers = 100;

// A message of the login user, sent, that asked for receipts.
bool IsOwnReceiptMessage(V2KEVMessage* message) {
  return [message isSelf] && [message status] == V2KEV_MSG_STATUS_SEND_SUCC && [message needReadReceipt];
}

// The array's V2KEVMessage elements (others left out), as a new array.
NSMutableArray* MessagesOf(NSArray* list) {
  NSMutableArray* messages = [NSMutableArray arrayWithCapacity:[list count]];
  for (id message in list) {
    if (KEVIsMessageWithHolder(message)) [messages addObject:message];
  }
  return messages;
}

V2KEVMessageReceipt* ReceiptView(KEVMessageReadReceipt* holder) {
  return [[[V2KEVMessageReceipt alloc] initWithMessageReceipt:holder] autorelease];
}

}  // namespace

@implementation V2KEVManager (MessageReceipt)

- (void)sendMessageReadReceipts:(NSArray*)messageList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(messageList) || [messageList count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid messages");
  }
  NSMutableArray* messages = MessagesOf(messageList);
  std::vector<im::MessageKey> keys;
  for (V2KEVMessage* message in messages) {
    if (![message isSelf] && [message needReadReceipt] && ![[message getMessage] hasSentReceipt]) {
      keys.push_back(KEVMessageKeyOf(message));
    }
  }
  if (keys.empty()) {
    // Nothing to report: the operation is complete.
    if (succ != nullptr) succ();
    return;
  }
  KEVRetained<NSMutableArray*> kept(messages);
  KEVBlock<V2KEVSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->SendMessageReceipts(
      keys, [kept, on_succ, on_fail](int32_t code, const std::string& desc) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        for (V2KEVMessage* message in kept.get()) [[message getMessage] setHasSentReceipt:YES];
        KEVPostSuccess(on_succ);
      });
}

- (void)getMessageReadReceipts:(NSArray*)messageList succ:(V2KEVMessageReadReceiptsSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(messageList) || [messageList count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid messages");
  }
  NSMutableArray* messages = [NSMutableArray arrayWithArray:messageList];
  id first = [messages objectAtIndex:0];
  if (KEVIsKind(first, [V2KEVMessage class]) && [[(V2KEVMessage*)first userID] length] != 0) {
    [self getC2CMessageReadReceipts:messages succ:succ fail:fail];
  } else {
    [self getGroupMessageReadReceipts:messages succ:succ fail:fail];
  }
}

- (void)getC2CMessageReadReceipts:(NSArray*)messageList
                             succ:(V2KEVMessageReadReceiptsSucc)succ
                             fail:(V2KEVFail)fail {
  NSMutableArray* ids = [NSMutableArray array];
  for (V2KEVMessage* message in KEVIsArray(messageList) ? MessagesOf(messageList) : nil) {
    if ([[message userID] length] != 0 && IsOwnReceiptMessage(message) && [[message msgID] length] != 0) {
      [ids addObject:[message msgID]];
    }
  }
  if ([ids count] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"invalid messages");
  KEVBlock<V2KEVMessageReadReceiptsSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  // On the main queue: the stored messages carry the peer's read state.
  [self findMessages:ids
      succ:^(NSArray* found) {
        NSMutableArray* receipts = [NSMutableArray arrayWithCapacity:[found count]];
        for (V2KEVMessage* message in found) {
          KEVMessageReadReceipt* holder = [[[KEVMessageReadReceipt alloc] init] autorelease];
          [holder setUserID:[message userID]];
          [holder setMsgID:[[message getMessage] msgID]];
          [holder setIsPeerRead:[[message getMessage] receiptPeerRead]];
          [receipts addObject:ReceiptView(holder)];
        }
        if ([receipts count] == 0) {
          if (on_fail.get() != nullptr) on_fail.get()(kKEVInvalidParam, @"invalid messages");
          return;
        }
        if (on_succ.get() != nullptr) on_succ.get()(receipts);
      }
      fail:^(int code, NSString* desc) {
        if (on_fail.get() != nullptr) on_fail.get()(code, desc);
      }];
}

- (void)getGroupMessageReadReceipts:(NSArray*)messageList
                               succ:(V2KEVMessageReadReceiptsSucc)succ
                               fail:(V2KEVFail)fail {
  NSMutableArray* receipts = [NSMutableArray array];
  std::vector<im::MessageKey> keys;
  for (V2KEVMessage* message in KEVIsArray(messageList) ? MessagesOf(messageList) : nil) {
    if ([[message groupID] length] == 0 || !IsOwnReceiptMessage(message)) continue;
    KEVMessage* holder = [message getMessage];
    if ([holder receiptUnreadCount] != 0) {
      keys.push_back([holder getMessageKey]);
      continue;
    }
    // Read by everyone: the counts are final and need no server.
    KEVMessageReadReceipt* receipt = [[[KEVMessageReadReceipt alloc] init] autorelease];
    [receipt setGroupID:[holder groupID]];
    [receipt setMsgID:[holder msgID]];
    [receipt setReadCount:[holder receiptReadCount]];
    [receipt setUnreadCount:[holder receiptUnreadCount]];
    [receipts addObject:ReceiptView(receipt)];
  }
  if (keys.empty()) {
    if ([receipts count] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"invalid messages");
    if (succ != nullptr) succ(receipts);
    return;
  }
  KEVRetained<NSMutableArray*> kept(receipts);
  KEVBlock<V2KEVMessageReadReceiptsSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupMessageReceipts(
      keys, [kept, on_succ, on_fail](int32_t code, const std::string& desc,
                                     const std::vector<im::GroupMessageReceiptInfo>& infos) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        for (const im::GroupMessageReceiptInfo& info : infos) {
          [kept.get() addObject:ReceiptView([KEVConvert convertToOCMessageReadReceipt:&info])];
        }
        KEVRetained<NSMutableArray*> list(kept);
        KEVBlock<V2KEVMessageReadReceiptsSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(list.get());
        });
      });
}

- (void)getGroupMessageReadMemberList:(V2KEVMessage*)message
                               filter:(NSInteger)filter
                              nextSeq:(uint64_t)nextSeq
                                count:(uint32_t)count
                                 succ:(V2KEVGroupMessageReadMemberListSucc)succ
                                 fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message) || [[message groupID] length] == 0 || !IsOwnReceiptMessage(message)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  }
  if (count > kMaxReadMembers) return KEVFailNow(fail, kKEVInvalidParam, @"invalid count\uFF0Cmaximum support 100");
  const uint32_t kept_filter = static_cast<uint32_t>(filter);
  KEVBlock<V2KEVGroupMessageReadMemberListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupMessageReadMembers(
      KEVNativeMessageOf(message), kept_filter, nextSeq, count,
      [kept_filter, on_succ, on_fail](int32_t code, const std::string& desc,
                                      const im::GroupMessageReadMembers& result) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        const std::vector<im::GroupMemberInfo>* members = kept_filter == 0   ? &result.read_member_list
                                                          : kept_filter == 1 ? &result.unread_member_list
                                                                             : nullptr;
        NSMutableArray* views = [NSMutableArray array];
        if (members != nullptr) {
          for (const im::GroupMemberInfo& member : *members) {
            [views addObject:[[[V2KEVGroupMemberInfo alloc]
                                 initWithGroupMemberInfo:[KEVConvert convertToOCGroupMemberInfo:member]] autorelease]];
          }
        }
        KEVRetained<NSMutableArray*> list(views);
        KEVBlock<V2KEVGroupMessageReadMemberListSucc> block(on_succ);
        const uint64_t next = result.next_sequence;
        const BOOL finished = result.is_finished ? YES : NO;
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(list.get(), next, finished);
        });
      });
}

@end
