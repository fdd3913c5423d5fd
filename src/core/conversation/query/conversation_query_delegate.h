// ConversationQueryDelegate: how ConversationQuery tells its owner
// (ConversationManager) of every non-empty list it read, so that the read
// positions in it reach the read-receipt cache. Logic thread.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationQueryDelegate {
 public:
  virtual ~ConversationQueryDelegate() = default;

  virtual void OnConversationListLoaded(const std::vector<std::shared_ptr<im::Conversation>>& conversations) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_DELEGATE_H_
