// ChatConversationListener: prints the conversation list's events: the
// synchronisation after login ("event sync_finish" / "event sync_failed"),
// new and changed conversations ("event conversation_new id=<id>
// unread=<n>", "event conversation_changed id=<id> unread=<n>"), deleted
// ones and the unread total ("event unread_total count=<n>").
//
// Called on the main queue. Owned by ChatClient.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_CONVERSATION_LISTENER_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_CONVERSATION_LISTENER_H_

#include <nerova/V2KEVConversationListener.h>

#include "chat_output.h"

class ChatConversationListener : public V2KEVConversationListener {
 public:
  explicit ChatConversationListener(ChatOutput* out) : out_(out) {}

  void OnSyncServerFinish() override;
  void OnSyncServerFailed() override;
  void OnNewConversation(const NQV2KEVConversationVector& conversationList) override;
  void OnConversationChanged(const NQV2KEVConversationVector& conversationList) override;
  void OnConversationDeleted(const NQV2KEVStringVector& conversationIDList) override;
  void OnTotalUnreadMessageCountChanged(uint64_t totalUnreadCount) override;

 private:
  void PrintEach(const char* event, const NQV2KEVConversationVector& conversationList);

  ChatOutput* const out_;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_CONVERSATION_LISTENER_H_
