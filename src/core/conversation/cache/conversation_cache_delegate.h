// ConversationCacheDelegate: what ConversationCache tells its owner (the
// conversation manager): every non-empty list a load task handed out, so
// that unread subscriptions and the read-receipt cache see loaded
// conversations. Called on the logic thread.
#ifndef NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationCacheDelegate {
 public:
  virtual ~ConversationCacheDelegate() = default;
  virtual void OnConversationListLoaded(const std::vector<std::shared_ptr<im::Conversation>>& conversations) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_DELEGATE_H_
