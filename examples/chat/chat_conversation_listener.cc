/*
 * Turns conversation callbacks into event lines on the shared output, keeping no state between
 * calls. A callback that carries a list is unrolled into one line per entry.
 */
#include "chat_conversation_listener.h"

#include <string>

void ChatConversationListener::OnSyncServerFinish() { out_->Line("event sync_finish"); }

void ChatConversationListener::OnSyncServerFailed() { out_->Line("event sync_failed"); }

void ChatConversationListener::OnNewConversation(const NQV2KEVConversationVector& conversationList) {
  PrintEach("conversation_new", conversationList);
}

void ChatConversationListener::OnConversationChanged(const NQV2KEVConversationVector& conversationList) {
  PrintEach("conversation_changed", conversationList);
}

void ChatConversationListener::OnConversationDeleted(const NQV2KEVStringVector& conversationIDList) {
  for (size_t i = 0; i < conversationIDList.Size(); ++i) {
    // Only the ID is available for a deleted conversation, so this line has no unread count and
    // does not go through PrintEach.
    out_->Line("event conversation_deleted " + ChatOutput::Field("id", conversationIDList[i].CString()));
  }
}

void ChatConversationListener::OnTotalUnreadMessageCountChanged(uint64_t totalUnreadCount) {
  out_->Line("event unread_total count=" + std::to_string(totalUnreadCount));
}

void ChatConversationListener::PrintEach(const char* event, const NQV2KEVConversationVector& conversationList) {
  for (size_t i = 0; i < conversationList.Size(); ++i) {
    const V2KEVConversation& conversation = conversationList[i];
    // A batch of two prints two lines, and an empty one prints nothing. The ID goes through Field
    // because it could contain spaces; the number needs no escaping.
    out_->Line(std::string("event ") + event + " " + ChatOutput::Field("id", conversation.conversationID.CString()) +
               " unread=" + std::to_string(conversation.unreadCount));
  }
}
