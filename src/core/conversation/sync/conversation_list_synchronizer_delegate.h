// ConversationListSynchronizerDelegate: what ConversationListSynchronizer
// tells its owner (the conversation manager): the conversations merged from
// one page, and the server's conversation groups. Logic thread.
#ifndef NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_DELEGATE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationListSynchronizerDelegate {
 public:
  virtual ~ConversationListSynchronizerDelegate() = default;
  virtual void OnSynchronizeConversationList(const std::vector<std::shared_ptr<im::Conversation>>& conversations) = 0;
  virtual void OnSynchronizeConversationGroupList(const std::map<uint64_t, std::string>& groups) = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_DELEGATE_H_
