// ClearUnreadMessageDelegate: what ClearUnreadMessage tells its owner when
// a clearing has ended, so that the unread totals are counted again and the
// read-receipt cache learns the new read positions. Implemented by
// ConversationManager; called on the logic thread.
#ifndef NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/conversation/conversation.h"

class ClearUnreadMessageDelegate {
 public:
  virtual ~ClearUnreadMessageDelegate() = default;
  // |conversations|: the ones cleared; after a failure, the ones collected
  // so far (possibly none).
  virtual void OnUnreadMessageCleared(const std::vector<std::shared_ptr<im::Conversation>>& conversations) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_DELEGATE_H_
