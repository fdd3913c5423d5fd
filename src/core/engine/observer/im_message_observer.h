// im::IMMessageObserver: new messages, read receipts, revokes,
// modifications, extensions and reactions.
//
// The message center and the signaling module report to the engine's
// observer proxy through this interface; the app registers its own with
// im::IMEngine::SetMessageObserver (weak reference). Called on the logic
// thread.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_MESSAGE_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_MESSAGE_OBSERVER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/observer/message_revoker_info.h"
#include "core/foundation/export/core_api.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/receipt/c2c_message_receipt_info.h"
#include "core/model/receipt/group_message_receipt_info.h"

namespace im {

class NEROVA_CORE_API IMMessageObserver {
 public:
  using MessageList = std::vector<std::shared_ptr<Message>>;

  virtual ~IMMessageObserver() = default;

  virtual void OnReceiveNewMessages(const MessageList& messages) = 0;
  virtual void OnReceiveC2CReadReceipts(const std::vector<C2CMessageReceiptInfo>& receipts) = 0;
  virtual void OnReceiveGroupMessageReceipts(const std::vector<GroupMessageReceiptInfo>& receipts) = 0;
  virtual void OnReceiveMessageRevoked(const std::map<MessageKey, MessageRevokerInfo>& revoked) = 0;
  virtual void OnReceiveMessageModified(const Message& message) = 0;
  virtual void OnReceiveMessageExtensionsChanged(const MessageKey& key,
                                                 const std::vector<MessageExtensionItem>& extensions) = 0;
  virtual void OnReceiveMessageExtensionsDeleted(const MessageKey& key,
                                                 const std::vector<std::string>& extension_keys) = 0;
  virtual void OnReceiveMessageReactionsChanged(
      const std::map<MessageKey, std::vector<MessageReactionItem>>& changes) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_MESSAGE_OBSERVER_H_
