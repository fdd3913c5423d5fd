/*
 * Copies engine receipt, extension and reaction records field by field into the interface's
 * values; extensions also go the other way. The extension result wraps the plain extension
 * conversion, and both reaction builders run the same list helper, so a change notice and a query
 * answer present reactions alike. Each function returns a freshly built value, so calls need no
 * order.
 */
#include "api/cpp/convert/message_event_convert.h"

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/user_convert.h"

V2KEVMessageReceipt ConvertToV2KEVC2CMessageReceipt(const im::C2CMessageReceiptInfo& receipt) {
  V2KEVMessageReceipt out;
  out.msgID = ConvertToV2KEVString(receipt.message_id);
  out.userID = ConvertToV2KEVString(receipt.user_id);
  out.isPeerRead = receipt.is_peer_read;
  out.timestamp = static_cast<int64_t>(receipt.receipt_timestamp);
  return out;
}

V2KEVMessageReceipt ConvertToV2KEVGroupMessageReceipt(const im::GroupMessageReceiptInfo& receipt) {
  V2KEVMessageReceipt out;
  out.msgID = ConvertToV2KEVString(receipt.message_id);
  out.groupID = ConvertToV2KEVString(receipt.group_id);
  out.readCount = static_cast<int32_t>(receipt.read_count);
  out.unreadCount = static_cast<int32_t>(receipt.unread_count);
  return out;
}

V2KEVMessageExtension ConvertToV2KEVMessageExtension(const im::MessageExtensionItem& item) {
  V2KEVMessageExtension out;
  out.extensionKey = ConvertToV2KEVString(item.key);
  out.extensionValue = ConvertToV2KEVString(item.value);
  return out;
}

im::MessageExtensionItem ConvertToIMMessageExtensionItem(const V2KEVMessageExtension& extension) {
  im::MessageExtensionItem out;
  out.key = ConvertToStdString(extension.extensionKey);
  out.value = ConvertToStdString(extension.extensionValue);
  return out;
}

// The code and text belong to this one key, so results for several keys can differ. The extension
// is copied whatever the code is; callers test resultCode first.
V2KEVMessageExtensionResult ConvertToV2KEVMessageExtensionResult(const im::MessageExtensionResultItem& item) {
  V2KEVMessageExtensionResult out;
  out.resultCode = static_cast<int32_t>(item.error_code);
  out.resultInfo = ConvertToV2KEVString(item.error_message);
  out.extension = ConvertToV2KEVMessageExtension(item.extension);
  return out;
}

namespace {

// Keeps the engine's order of reactions and of users. The total is copied, not counted from the
// list: total 12 with 3 listed users gives totalUserCount 12 and a partialUserList of 3.
NQV2KEVMessageReactionVector ConvertReactions(const std::vector<im::MessageReactionItem>& reactions) {
  NQV2KEVMessageReactionVector out;
  for (const auto& item : reactions) {
    // Declared inside the loop so that the users pushed for one reaction do not carry over into
    // the next.
    V2KEVMessageReaction reaction;
    reaction.reactionID = ConvertToV2KEVString(item.reaction_id);
    reaction.totalUserCount = item.total_user_count;
    for (const auto& user : item.user_info_list) reaction.partialUserList.PushBack(ConvertToV2KEVUserInfo(user));
    out.PushBack(std::move(reaction));
  }
  return out;
}

}  // namespace

V2KEVMessageReactionChangeInfo ConvertToV2KEVMessageReactionChangeInfo(
    const im::MessageKey& key, const std::vector<im::MessageReactionItem>& reactions) {
  V2KEVMessageReactionChangeInfo out;
  out.msgID = ConvertToV2KEVString(key.GetMessageUniqueID());
  out.reactionList = ConvertReactions(reactions);
  return out;
}

// The reactions are filled in whatever the code is, so a failed message still yields its msgID and
// whatever list the engine gave.
V2KEVMessageReactionResult ConvertToV2KEVMessageReactionResult(const im::MessageReactionResultItem& item) {
  V2KEVMessageReactionResult out;
  out.resultCode = static_cast<int32_t>(item.error_code);
  out.resultInfo = ConvertToV2KEVString(item.error_message);
  out.msgID = ConvertToV2KEVString(item.message_key.GetMessageUniqueID());
  out.reactionList = ConvertReactions(item.reaction_item_list);
  return out;
}
