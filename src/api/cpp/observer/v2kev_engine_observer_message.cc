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

}  // namespace

struct V2KEVEngineObserver::SimpleOrigin {
  V2KEVString msg_id;
  // One-to-one: the sender's profile; group: the group and the member.
  V2KEVUserFullInfo user;
  V2KEVString group_id;
  V2KEVGroupMemberFullInfo member;
};

std::shared_ptr<const V2KEVEngineObserver::SimpleOrigin> V2KEVEngineObserver::OriginOf(const im::Message& message,
                                                                                       const V2KEVString& msg_id) {
  auto origin = std::make_shared<SimpleOrigin>();
  origin->msg_id = msg_id;
  const V2KEVString sender_id = ConvertToV2KEVString(message.sender_user_id);
  // The profile or member record may carry no ID: the message's sender
  // names it then.
  if (message.message_type == kConversationC2C) {
    origin->user = ConvertToV2KEVUserFullInfo(message.sender_user_info);
    if (origin->user.userID.Empty()) origin->user.userID = sender_id;
  } else {
    origin->group_id = ConvertToV2KEVString(message.group_id);
    origin->member = ConvertToV2KEVGroupMemberFullInfo(message.sender_group_member_info);
    if (origin->member.userID.Empty()) origin->member.userID = sender_id;
  }
  return origin;
}

void V2KEVEngineObserver::OnReceiveNewMessages(const MessageList& messages) {
  for (const auto& message : messages) {
    if (message) DispatchNewMessage(message);
  }
}

void V2KEVEngineObserver::DispatchNewMessage(std::shared_ptr<const im::Message> record) {
  // The engine made this copy for its observers and changes it no more: the
  // value keeps it as its record rather than a clone. Built in place and
  // shared by the closures, so its elements and texts are made once.
  const im::Message& message = *record;
  auto value = std::make_shared<V2KEVMessage>();
  ConvertToV2KEVMessage(std::move(record), value.get());
  std::shared_ptr<const SimpleOrigin> origin;
  for (const auto& element : message.message_elements) {
    if (!element) continue;
    if (element->element_type != kElemCustom && element->element_type != kElemText) continue;
    if (!origin) origin = OriginOf(message, value->msgID);
    const bool c2c = message.message_type == kConversationC2C;
    if (element->element_type == kElemCustom) {
      DispatchCustomElem(c2c, origin, static_cast<const im::CustomElement&>(*element).data);
    } else {
      DispatchTextElem(c2c, origin, static_cast<const im::TextElement&>(*element).content);
    }
  }
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [value = std::shared_ptr<const V2KEVMessage>(std::move(value))](V2KEVAdvancedMsgListener* l) {
        l->OnRecvNewMessage(*value);
      });
}

void V2KEVEngineObserver::DispatchTextElem(bool c2c, const std::shared_ptr<const SimpleOrigin>& origin,
                                           const std::string& content) {
  auto text = std::make_shared<const V2KEVString>(ConvertToV2KEVString(content));
  if (c2c) {
    PostToListeners<V2KEVSimpleMsgListener>(&V2KEVEngineObserver::simple_msg_listeners_,
                                            [origin, text](V2KEVSimpleMsgListener* l) {
                                              l->OnRecvC2CTextMessage(origin->msg_id, origin->user, *text);
                                            });
    return;
  }
  PostToListeners<V2KEVSimpleMsgListener>(
      &V2KEVEngineObserver::simple_msg_listeners_, [origin, text](V2KEVSimpleMsgListener* l) {
        l->OnRecvGroupTextMessage(origin->msg_id, origin->group_id, origin->member, *text);
      });
}

void V2KEVEngineObserver::DispatchCustomElem(bool c2c, const std::shared_ptr<const SimpleOrigin>& origin,
                                             const std::string& bytes) {
  auto data = std::make_shared<const V2KEVBuffer>(ConvertToV2KEVBuffer(bytes));
  if (c2c) {
    PostToListeners<V2KEVSimpleMsgListener>(&V2KEVEngineObserver::simple_msg_listeners_,
                                            [origin, data](V2KEVSimpleMsgListener* l) {
                                              l->OnRecvC2CCustomMessage(origin->msg_id, origin->user, *data);
                                            });
    return;
  }
  PostToListeners<V2KEVSimpleMsgListener>(
      &V2KEVEngineObserver::simple_msg_listeners_, [origin, data](V2KEVSimpleMsgListener* l) {
        l->OnRecvGroupCustomMessage(origin->msg_id, origin->group_id, origin->member, *data);
      });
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
  auto value = std::make_shared<V2KEVMessage>();
  ConvertToV2KEVMessage(&message, value.get());
  PostToListeners<V2KEVAdvancedMsgListener>(
      &V2KEVEngineObserver::advanced_msg_listeners_,
      [value = std::shared_ptr<const V2KEVMessage>(std::move(value))](V2KEVAdvancedMsgListener* l) {
        l->OnRecvMessageModified(*value);
      });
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
