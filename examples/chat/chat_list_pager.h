// ChatListPager: prints the whole conversation list of the "list" command,
// page by page: each page's conversations as "conversation ..." lines, then
// it asks for the next page from its own handler, until the library says the
// list is finished; then "result list code=0 count=<n>".
//
// Called on the main queue (the first error possibly at once). Owned by
// ChatClient until the client exits.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_LIST_PAGER_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_LIST_PAGER_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVConversation.h>
#include <nerova/V2KEVConversationManager.h>

#include <cstdint>

#include "chat_output.h"

class ChatListPager : public V2KEVValueCallback<V2KEVConversationResult> {
 public:
  static constexpr uint32_t kPageSize = 10;

  ChatListPager(ChatOutput* out, V2KEVConversationManager* conversations)
      : out_(out), conversations_(conversations) {}

  void Start() { conversations_->GetConversationList(0, kPageSize, this); }

  void OnSuccess(const V2KEVConversationResult& page) override;
  void OnError(int code, const V2KEVString& message) override;

 private:
  ChatOutput* const out_;
  V2KEVConversationManager* const conversations_;
  size_t count_ = 0;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_LIST_PAGER_H_
