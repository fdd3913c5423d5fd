// The message events of V2KEVEngineObserver: new messages to the simple and
// advanced listeners, receipts, revokes, modifications, extensions and
// reactions to the advanced listeners. Each event is converted once here, on
// the engine's thread; the closures only deliver.
#include <utility>

#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_event_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/text_element.h"

namespace {

constexpr int32_t kElemText = 1;
constexpr int32_t kElemCustom = 2;
constexpr int32_t kConversationC2C = 1;

// The sender of a one-to-one message as the simple listeners see it: its
// profile, named by the message's sender when the profile carries no ID.
V2KEVUserFullInfo C2CSender(const im::Message& message) {
  V2KEVUserFullInfo sender = ConvertToV2KEVUserFullInfo(message.sender_user_info);
  if (sender.userID.Empty()) sender.userID = ConvertToV2KEVString(message.sender_user_id);
  return sender;
}

V2KEVGroupMemberFullInfo GroupSender(const im::Message& message) {
  V2KEVGroupMemberFullInfo sender = ConvertToV2KEVGroupMemberFullInfo(message.sender_group_member_info);
  if (sender.userID.Empty()) sender.userID = ConvertToV2KEVString(message.sender_user_id);
  return sender;
}

}  // namespace

void V2KEVEngineObserver::OnReceiveNewMessages(const MessageList& messages) {
  for (const auto& message : messages) {
    if (message) DispatchNewMessage(*message);
  }
}

void V2KEVEngineObserver::DispatchNewMessage(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (!element) continue;
    if (element->element_type == kElemCustom) {
      DispatchCustomElem(message, static_cast<const im::CustomElement&>(*element).data);
    } else if (element->element_type == kElemText) {
      DispatchTextElem(message, static_cast<const im::TextElement&>(*element).content);
    }
  }
  V2KEVMessage value = ConvertToV2KEVMessage(&message);
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [value = std::move(value)](V2KEVAdvancedMsgListener* l) { l->OnRecvNewMessage(value); });
}

void V2KEVEngineObserver::DispatchTextElem(const im::Message& message, const std::string& content) {
  V2KEVString msg_id = ConvertToV2KEVString(message.GetMessageUniqueID());
  V2KEVString text = ConvertToV2KEVString(content);
  if (message.message_type == kConversationC2C) {
    PostToListeners<V2KEVSimpleMsgListener>(
        &V2KEVEngineObserver::simple_msg_listeners_,
        [msg_id, sender = C2CSender(message), text](V2KEVSimpleMsgListener* l) {
          l->OnRecvC2CTextMessage(msg_id, sender, text);
        });
    return;
  }
  PostToListeners<V2KEVSimpleMsgListener>(
      &V2KEVEngineObserver::simple_msg_listeners_,
      [msg_id, group_id = ConvertToV2KEVString(message.group_id), sender = GroupSender(message),
       text](V2KEVSimpleMsgListener* l) { l->OnRecvGroupTextMessage(msg_id, group_id, sender, text); });
}

void V2KEVEngineObserver::DispatchCustomElem(const im::Message& message, const std::string& bytes) {
  V2KEVString msg_id = ConvertToV2KEVString(message.GetMessageUniqueID());
  V2KEVBuffer data = ConvertToV2KEVBuffer(bytes);
  if (message.message_type == kConversationC2C) {
    PostToListeners<V2KEVSimpleMsgListener>(
        &V2KEVEngineObserver::simple_msg_listeners_,
        [msg_id, sender = C2CSender(message), data](V2KEVSimpleMsgListener* l) {
          l->OnRecvC2CCustomMessage(msg_id, sender, data);
        });
    return;
  }
  PostToListeners<V2KEVSimpleMsgListener>(
      &V2KEVEngineObserver::simple_msg_listeners_,
      [msg_id, group_id = ConvertToV2KEVString(message.group_id), sender = GroupSender(message),
       data](V2KEVSimpleMsgListener* l) { l->OnRecvGroupCustomMessage(msg_id, group_id, sender, data); });
}

void V2KEVEngineObserver::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  // Receipts of single messages and receipts of whole conversations go to
  // their own methods, each in the list's order: one list may hold both
  // kinds, so no one receipt decides for the others.
  NQV2KEVMessageReceiptVector message_receipts;
  NQV2KEVMessageReceiptVector conversation_receipts;
  for (const auto& receipt : receipts) {
    (receipt.message_id.empty() ? conversation_receipts : message_receipts)
        .PushBack(ConvertToV2KEVC2CMessageReceipt(receipt));
  }
  if (!message_receipts.Empty()) {
    PostToListeners<V2KEVAdvancedMsgListener>(
        &V2KEVEngineObserver::advanced_msg_listeners_,
        [list = std::move(message_receipts)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageReadReceipts(list); });
  }
  if (!conversation_receipts.Empty()) {
    PostToListeners<V2KEVAdvancedMsgListener>(
        &V2KEVEngineObserver::advanced_msg_listeners_,
        [list = std::move(conversation_receipts)](V2KEVAdvancedMsgListener* l) { l->OnRecvC2CReadReceipt(list); });
  }
}

void V2KEVEngineObserver::OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  NQV2KEVMessageReceiptVector list;
  for (const auto& receipt : receipts) list.PushBack(ConvertToV2KEVGroupMessageReceipt(receipt));
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [list = std::move(list)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageReadReceipts(list); });
}

void V2KEVEngineObserver::OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  struct Revoke {
    V2KEVString msg_id;
    V2KEVUserFullInfo operate_user;
    V2KEVString reason;
  };
  // Converted once here rather than per listener on the main queue.
  std::vector<Revoke> entries;
  entries.reserve(revoked.size());
  for (const auto& [key, info] : revoked) {
    entries.push_back(Revoke{ConvertToV2KEVString(key.GetMessageUniqueID()), ConvertToV2KEVUserFullInfo(info.revoker),
                             ConvertToV2KEVString(info.reason)});
  }
  PostToListeners<V2KEVAdvancedMsgListener>(&V2KEVEngineObserver::advanced_msg_listeners_,
                                            [entries = std::move(entries)](V2KEVAdvancedMsgListener* l) {
                                              for (const auto& entry : entries) {
                                                l->OnRecvMessageRevoked(entry.msg_id);
                                                l->OnRecvMessageRevoked(entry.msg_id, entry.operate_user,
                                                                        entry.reason);
                                              }
                                            });
}

void V2KEVEngineObserver::OnReceiveMessageModified(const im::Message& message) {
  V2KEVMessage value = ConvertToV2KEVMessage(&message);
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [value = std::move(value)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageModified(value); });
}

void V2KEVEngineObserver::OnReceiveMessageExtensionsChanged(const im::MessageKey& key,
                                                            const std::vector<im::MessageExtensionItem>& extensions) {
  V2KEVString msg_id = ConvertToV2KEVString(key.GetMessageUniqueID());
  NQV2KEVMessageExtensionVector list;
  for (const auto& item : extensions) list.PushBack(ConvertToV2KEVMessageExtension(item));
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [msg_id, list = std::move(list)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageExtensionsChanged(msg_id, list); });
}

void V2KEVEngineObserver::OnReceiveMessageExtensionsDeleted(const im::MessageKey& key,
                                                            const std::vector<std::string>& extension_keys) {
  V2KEVString msg_id = ConvertToV2KEVString(key.GetMessageUniqueID());
  NQV2KEVStringVector keys = ConvertToNQV2KEVStringVector(extension_keys);
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [msg_id, keys = std::move(keys)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageExtensionsDeleted(msg_id, keys); });
}

void V2KEVEngineObserver::OnReceiveMessageReactionsChanged(
    const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) {
  NQV2KEVMessageReactionChangeInfoVector list;
  for (const auto& [key, reactions] : changes) list.PushBack(ConvertToV2KEVMessageReactionChangeInfo(key, reactions));
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [list = std::move(list)](V2KEVAdvancedMsgListener* l) { l->OnRecvMessageReactionsChanged(list); });
}
