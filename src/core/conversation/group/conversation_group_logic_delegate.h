// ConversationGroupLogicDelegate: what ConversationGroupLogic tells its
// owner (the conversation manager): a conversation group got a new name, so
// the unread-count subscriptions that name the group follow it.
// Logic thread.
#ifndef NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_DELEGATE_H_

#include <string>

class ConversationGroupLogicDelegate {
 public:
  virtual ~ConversationGroupLogicDelegate() = default;
  virtual void OnConversationGroupRenamed(const std::string& old_name, const std::string& new_name) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_DELEGATE_H_
