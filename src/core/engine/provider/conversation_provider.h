// ConversationProvider: copies of conversations for modules outside the
// conversation area. The engine implements it; modules hold a plain pointer.
//
// Called on the logic thread; callbacks run there. A key with an empty ID,
// an empty key list or an empty callback drops the request unanswered.
#ifndef NEROVA_CORE_ENGINE_PROVIDER_CONVERSATION_PROVIDER_H_
#define NEROVA_CORE_ENGINE_PROVIDER_CONVERSATION_PROVIDER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/callback.h"

using ConversationCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                     std::unique_ptr<im::Conversation> conversation)>;
using ConversationListCallback = base::OnceCallback<void(
    int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Conversation>> conversations)>;

class ConversationProvider {
 public:
  // The detail flags that GetConversationListByKeys always asks with: peer
  // profile (1), group information (2) and last message (4).
  static constexpr uint32_t kAllDetails = 7;

  virtual ~ConversationProvider() = default;

  // The conversation of |key| (null when there is none), with the details
  // that |flags| asks for.
  virtual void GetConversation(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) = 0;
  virtual void GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                         ConversationListCallback callback) = 0;
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_CONVERSATION_PROVIDER_H_
