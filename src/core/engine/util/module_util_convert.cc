#include "core/engine/util/module_util.h"

void ConvertMessageTinyIDToUserID(const MessageList& messages, MessageListCallback callback) {
  if (callback) std::move(callback).Run(messages);
}

void ConvertMessageUserIDToTinyID(const MessageList& messages, MessageListCallback callback) {
  if (callback) std::move(callback).Run(messages);
}

void ConvertConversationTinyIDToUserID(const ConversationItemList& items, ConversationItemListCallback callback) {
  if (callback) std::move(callback).Run(items);
}

void CopyLocalMessageData(const im::Message&, im::Message*) {}
