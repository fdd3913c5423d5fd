// ConversationQueryCacheDelegate: what ConversationQuery asks of its owner
// (ConversationManager): the in-memory cache's own objects of some keys.
// Called on the logic thread; synchronous.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_CACHE_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_CACHE_DELEGATE_H_

#include <map>
#include <memory>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"

class ConversationQueryCacheDelegate {
 public:
  virtual ~ConversationQueryCacheDelegate() = default;

  // The cached conversations of |keys|; keys not cached are absent.
  virtual std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> GetCachedConversationList(
      const std::vector<im::ConversationKey>& keys) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_CACHE_DELEGATE_H_
