/*
 * Acts as its own callback: each page that arrives is printed and counted, and either triggers the
 * next request or ends the listing.
 */
#include "chat_list_pager.h"

#include <string>

#include "chat_callbacks.h"
#include "chat_message_listener.h"

namespace {

std::string LastText(const V2KEVConversation& conversation) {
  return conversation.lastMessage == nullptr ? "" : ChatMessageListener::TextOf(*conversation.lastMessage);
}

}  // namespace

void ChatListPager::OnSuccess(const V2KEVConversationResult& page) {
  for (size_t i = 0; i < page.conversationList.Size(); ++i) {
    const V2KEVConversation& conversation = page.conversationList[i];
    out_->Line("conversation " + ChatOutput::Field("id", conversation.conversationID.CString()) + " " +
               ChatOutput::Field("name", conversation.showName.CString()) +
               " unread=" + std::to_string(conversation.unreadCount) +
               " pinned=" + (conversation.isPinned ? "1" : "0") + " " +
               ChatOutput::Field("last", LastText(conversation)));
    ++count_;
  }
  // An empty page also ends the listing, so requests cannot repeat without progress. With 23
  // conversations in full pages, the pages hold 10, 10 and 3, and the result says count=23.
  if (!page.isFinished && page.conversationList.Size() > 0) {
    conversations_->GetConversationList(page.nextSeq, kPageSize, this);
    return;
  }
  out_->Line("result list code=0 count=" + std::to_string(count_));
}

// An error ends the listing; conversations already printed stay, without a count.
void ChatListPager::OnError(int code, const V2KEVString& message) { out_->Line(ResultLine("list", code, message)); }
