// KEVConvert (Receipt): read receipts, extensions and reactions from the
// engine's records into their holders, as the message events and the
// receipt, extension and reaction operations carry them. Results
// are new and autoreleased; a null record gives nil. Stateless; any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_RECEIPT_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_RECEIPT_H_

#import <Foundation/Foundation.h>

#include "api/objc/KEVConvert.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/receipt/c2c_message_receipt_info.h"
#include "core/model/receipt/group_message_receipt_info.h"

@class KEVMessageExtension;
@class KEVMessageExtensionResult;
@class KEVMessageReaction;
@class KEVMessageReactionResult;
@class KEVMessageReadReceipt;

@interface KEVConvert (Receipt)

// A C2C receipt: the peer, the message (empty for a whole conversation), the
// time and whether the peer read it; the group fields stay nil and 0.
+ (KEVMessageReadReceipt*)convertToOCC2CReceiptInfo:(const im::C2CMessageReceiptInfo*)receipt;
// A group receipt: the group, the message and the two counts.
+ (KEVMessageReadReceipt*)convertToOCMessageReadReceipt:(const im::GroupMessageReceiptInfo*)receipt;
// The reaction, its count and one profile per user the item carries.
+ (KEVMessageReaction*)convertToOCMessageReaction:(const im::MessageReactionItem*)reaction;
// Key and value; the server's sequence of the key is not carried.
+ (KEVMessageExtension*)convertToOCMessageExtension:(const im::MessageExtensionItem*)extension;
+ (KEVMessageExtensionResult*)convertToOCMessageExtensionResult:(const im::MessageExtensionResultItem*)result;
// The message is named by its ID, as convertToOCMessage: names it.
+ (KEVMessageReactionResult*)convertToOCMessageReactionResult:(const im::MessageReactionResultItem*)result;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_RECEIPT_H_
