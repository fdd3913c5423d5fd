// Conversions between the engine's receipt, extension and reaction records
// and the interface's values that message events and the message manager's
// answers carry. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_MESSAGE_EVENT_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_MESSAGE_EVENT_CONVERT_H_

#include <vector>

#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/message/message_key.h"
#include "core/model/receipt/c2c_message_receipt_info.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "nerova/V2KEVMessage.h"

// msgID, userID, isPeerRead and the receipt time; the rest default.
V2KEVMessageReceipt ConvertToV2KEVC2CMessageReceipt(const im::C2CMessageReceiptInfo& receipt);
// msgID, groupID and the two counts; the rest default.
V2KEVMessageReceipt ConvertToV2KEVGroupMessageReceipt(const im::GroupMessageReceiptInfo& receipt);
// Key and value; the sequence is not carried.
V2KEVMessageExtension ConvertToV2KEVMessageExtension(const im::MessageExtensionItem& item);
// Key and value; sequence 0.
im::MessageExtensionItem ConvertToIMMessageExtensionItem(const V2KEVMessageExtension& extension);
// The key's own code and text with its extension.
V2KEVMessageExtensionResult ConvertToV2KEVMessageExtensionResult(const im::MessageExtensionResultItem& item);
// The message's code, text and ID with its reactions, as below.
V2KEVMessageReactionResult ConvertToV2KEVMessageReactionResult(const im::MessageReactionResultItem& item);
// The message's ID and, per reaction in order, its ID, total count and the
// users the server listed.
V2KEVMessageReactionChangeInfo ConvertToV2KEVMessageReactionChangeInfo(
    const im::MessageKey& key, const std::vector<im::MessageReactionItem>& reactions);

#endif  // NEROVA_API_CPP_CONVERT_MESSAGE_EVENT_CONVERT_H_
