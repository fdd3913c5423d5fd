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
#include <utility>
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
  // Runs |done| once the conversation of |key| has taken the messages
  // announced to it before this call (event 10004): its cached copy, its
  // unread count and its row's write are in place, so a list or a count
  // read after |done| includes them. Always answered (also at logout and
  // for a key without a conversation); at once where no conversation
  // module keeps them.
  virtual void AfterConversationUpdates(const im::ConversationKey& /*key*/, base::OnceClosure done) {
    std::move(done).Run();
  }
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_CONVERSATION_PROVIDER_H_
