// The message events of V2KEVEngineObserver: new messages to the simple and
// advanced listeners, receipts, revokes, modifications, extensions and
// reactions to the advanced listeners. Each event but a new message is
// converted once here, on the engine's thread; the closures only deliver.
// New messages come in bursts and are many: the engine's read-only copies
// are queued in batches, one closure per batch, and each is converted on the
// main queue right before its calls, into memory the previous one just left
// (a new message's sender is built only for a simple listener).
#include <memory>
#include <utility>
#include <vector>

#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_event_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "api/cpp/values/message_record.h"

namespace {

constexpr int32_t kElemText = 1;
constexpr int32_t kElemCustom = 2;
constexpr int32_t kConversationC2C = 1;

}  // namespace

struct V2KEVEngineObserver::SimpleOrigin {
  // One-to-one: the sender's profile; group: the group and the member.
  V2KEVUserFullInfo user;
  V2KEVString group_id;
  V2KEVGroupMemberFullInfo member;
};

std::shared_ptr<const V2KEVEngineObserver::SimpleOrigin> V2KEVEngineObserver::OriginOf(const im::Message& message) {
  auto origin = std::make_shared<SimpleOrigin>();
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

struct V2KEVEngineObserver::NewMessage {
  V2KEVMessage value;
  // The sender as the simple listeners see it, built for the first of them.
  std::shared_ptr<const SimpleOrigin> origin;
  // A text or custom element is there: the simple listeners hear it.
  bool simple_elements = false;
};

struct V2KEVEngineObserver::NewMessageBatch {
  // The engine's copies, read-only, in the order they were reported.
  std::vector<std::shared_ptr<const im::Message>> records;
};

void V2KEVEngineObserver::DispatchNewMessage(std::shared_ptr<const im::Message> record) {
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing was posted after the open batch's closure, which has not started
  // either: the message joins it and is heard exactly where a closure of its
  // own would run. Else a new batch and closure, one for a whole burst.
  if (open_batch_ && queue->PostedCount() == open_batch_post_) {
    open_batch_->records.push_back(std::move(record));
    return;
  }
  open_batch_ = std::make_shared<NewMessageBatch>();
  open_batch_->records.push_back(std::move(record));
  open_batch_post_ = queue->PostTask([this, batch = open_batch_] { DeliverNewMessages(batch); });
}

void V2KEVEngineObserver::DeliverNewMessages(const std::shared_ptr<NewMessageBatch>& batch) {
  std::vector<std::shared_ptr<const im::Message>> records;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_batch_ == batch) open_batch_.reset();
    records.swap(batch->records);
  }
  // Each message is converted just before its calls, in the same place on
  // the stack: the value the listeners read is built in memory still in the
  // cache, and what it allocates is freed before the next one is built.
  MessageListeners listeners;
  for (auto& record : records) {
    NewMessage message;
    // The engine made this copy for its observers and changes it no more:
    // the value keeps it as its record rather than a clone; the simple
    // listeners get the value's ID and its elements' texts and data, so
    // nothing is converted twice.
    ConvertToV2KEVMessage(std::move(record), &message.value);
    for (size_t i = 0, size = message.value.elemList.Size(); i < size; ++i) {
      const int32_t type = message.value.elemList[i]->elemType;
      message.simple_elements = message.simple_elements || type == kElemText || type == kElemCustom;
    }
    DeliverNewMessage(message, &listeners);
  }
}

void V2KEVEngineObserver::DeliverNewMessage(NewMessage& message, MessageListeners* listeners) {
  // Per text or custom element its simple calls, then the advanced calls,
  // each set as it stands when its calls start.
  const V2KEVMessage& value = message.value;
  const im::Message* record = message.simple_elements ? MessageRecordOf(value) : nullptr;
  for (size_t i = 0; record && i < value.elemList.Size(); ++i) {
    const V2KEVElem& elem = *value.elemList[i];
    if (elem.elemType == kElemText || elem.elemType == kElemCustom) {
      CallSimpleListeners(*record, &message.origin, value.msgID, elem, &listeners->simple);
    }
  }
  CallListeners<V2KEVAdvancedMsgListener>(&V2KEVEngineObserver::advanced_msg_listeners_, &listeners->advanced,
                                          [&](V2KEVAdvancedMsgListener* l) { l->OnRecvNewMessage(value); });
}

void V2KEVEngineObserver::CallSimpleListeners(const im::Message& record,
                                              std::shared_ptr<const SimpleOrigin>* origin,
                                              const V2KEVString& msg_id, const V2KEVElem& elem,
                                              ListenerSnapshot<V2KEVSimpleMsgListener>* listeners) {
  const bool c2c = record.message_type == kConversationC2C;
  CallListeners<V2KEVSimpleMsgListener>(&V2KEVEngineObserver::simple_msg_listeners_, listeners,
                                        [&](V2KEVSimpleMsgListener* l) {
    if (!*origin) *origin = OriginOf(record);
    const SimpleOrigin& from = **origin;
    if (elem.elemType == kElemText) {
      const V2KEVString& text = static_cast<const V2KEVTextElem&>(elem).text;
      if (c2c) {
        l->OnRecvC2CTextMessage(msg_id, from.user, text);
      } else {
        l->OnRecvGroupTextMessage(msg_id, from.group_id, from.member, text);
      }
      return;
    }
    const V2KEVBuffer& data = static_cast<const V2KEVCustomElem&>(elem).data;
    if (c2c) {
      l->OnRecvC2CCustomMessage(msg_id, from.user, data);
    } else {
      l->OnRecvGroupCustomMessage(msg_id, from.group_id, from.member, data);
    }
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
