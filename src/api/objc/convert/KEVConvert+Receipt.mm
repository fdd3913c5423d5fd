#include "api/objc/convert/KEVConvert+Receipt.h"

#include "api/objc/holder/KEVMessageExtension.h"
#include "api/objc/holder/KEVMessageExtensionResult.h"
#include "api/objc/holder/KEVMessageReaction.h"
#include "api/objc/holder/KEVMessageReactionResult.h"
#include "api/objc/holder/KEVMessageReadReceipt.h"
#include "api/objc/holder/KEVUserFullInfo.h"

@implementation KEVConvert (Receipt)

+ (KEVMessageReadReceipt*)convertToOCC2CReceiptInfo:(const im::C2CMessageReceiptInfo*)receipt {
  if (receipt == nullptr) return nil;
  KEVMessageReadReceipt* holder = [[[KEVMessageReadReceipt alloc] init] autorelease];
  [holder setUserID:[self convertToOCString:receipt->user_id]];
  [holder setMsgID:[self convertToOCString:receipt->message_id]];
  [holder setTimestamp:static_cast<int64_t>(receipt->receipt_timestamp)];
  [holder setIsPeerRead:receipt->is_peer_read ? YES : NO];
  return holder;
}

+ (KEVMessageReadReceipt*)convertToOCMessageReadReceipt:(const im::GroupMessageReceiptInfo*)receipt {
  if (receipt == nullptr) return nil;
  KEVMessageReadReceipt* holder = [[[KEVMessageReadReceipt alloc] init] autorelease];
  [holder setGroupID:[self convertToOCString:receipt->group_id]];
  [holder setMsgID:[self convertToOCString:receipt->message_id]];
  [holder setReadCount:static_cast<int>(receipt->read_count)];
  [holder setUnreadCount:static_cast<int>(receipt->unread_count)];
  return holder;
}

+ (KEVMessageReaction*)convertToOCMessageReaction:(const im::MessageReactionItem*)reaction {
  if (reaction == nullptr) return nil;
  KEVMessageReaction* holder = [[[KEVMessageReaction alloc] init] autorelease];
  [holder setReactionID:[self convertToOCString:reaction->reaction_id]];
  [holder setTotalUserCount:reaction->total_user_count];
  NSMutableArray* users = [NSMutableArray arrayWithCapacity:reaction->user_info_list.size()];
  for (const im::UserInfo& user : reaction->user_info_list) {
    [users addObject:[[[KEVUserFullInfo alloc] initWithNativeInfo:&user] autorelease]];
  }
  [holder setUserInfoList:users];
  return holder;
}

+ (KEVMessageExtension*)convertToOCMessageExtension:(const im::MessageExtensionItem*)extension {
  if (extension == nullptr) return nil;
  KEVMessageExtension* holder = [[[KEVMessageExtension alloc] init] autorelease];
  [holder setExtensionKey:[self convertToOCString:extension->key]];
  [holder setExtensionValue:[self convertToOCString:extension->value]];
  return holder;
}

+ (KEVMessageExtensionResult*)convertToOCMessageExtensionResult:(const im::MessageExtensionResultItem*)result {
  if (result == nullptr) return nil;
  KEVMessageExtensionResult* holder = [[[KEVMessageExtensionResult alloc] init] autorelease];
  [holder setResultCode:static_cast<int>(result->error_code)];
  [holder setResultInfo:[self convertToOCString:result->error_message]];
  [holder setExtension:[self convertToOCMessageExtension:&result->extension]];
  return holder;
}

+ (KEVMessageReactionResult*)convertToOCMessageReactionResult:(const im::MessageReactionResultItem*)result {
  if (result == nullptr) return nil;
  KEVMessageReactionResult* holder = [[[KEVMessageReactionResult alloc] init] autorelease];
  [holder setResultCode:static_cast<int>(result->error_code)];
  [holder setResultInfo:[self convertToOCString:result->error_message]];
  [holder setMsgID:[self convertToOCString:result->message_key.GetMessageUniqueID()]];
  NSMutableArray* reactions = [NSMutableArray arrayWithCapacity:result->reaction_item_list.size()];
  for (const im::MessageReactionItem& item : result->reaction_item_list) {
    [reactions addObject:[self convertToOCMessageReaction:&item]];
  }
  [holder setReactionList:reactions];
  return holder;
}

@end
