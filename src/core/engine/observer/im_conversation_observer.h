// im::IMConversationObserver: the synchronisation after login starts and
// finishes; conversations appear, change and go; the total unread count
// changes; conversation groups are made, renamed, filled and emptied.
//
// The conversation module and the engine's synchronisation report to the
// engine's observer proxy through this interface; the app registers its own
// with im::IMEngine::SetConversationObserver (weak reference). Called on the
// logic thread.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_CONVERSATION_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_CONVERSATION_OBSERVER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"

namespace im {

class NEROVA_CORE_API IMConversationObserver {
 public:
  using ConversationList = std::vector<std::shared_ptr<Conversation>>;

  virtual ~IMConversationObserver() = default;

  virtual void OnSyncServerStart() = 0;
  // |code| 0: the conversation list was synchronised.
  virtual void OnSyncServerFinish(int32_t& code, const std::string& message) = 0;
  virtual void OnNewConversation(const ConversationList& conversations) = 0;
  virtual void OnConversationChanged(const ConversationList& conversations) = 0;
  virtual void OnConversationDeleted(const std::vector<ConversationKey>& keys) = 0;
  // |filter| null: the overall total.
  virtual void OnTotalUnreadMessageCountChanged(const ConversationListFilter* filter, uint64_t count) = 0;
  virtual void OnConversationGroupCreated(const std::string& group_name, const ConversationList& conversations) = 0;
  virtual void OnConversationGroupDeleted(const std::string& group_name) = 0;
  virtual void OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) = 0;
  virtual void OnConversationsAddedToGroup(const std::string& group_name, const ConversationList& conversations) = 0;
  virtual void OnConversationsDeletedFromGroup(const std::string& group_name,
                                               const ConversationList& conversations) = 0;
  virtual void OnExperimentalNotify(const std::string& data) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_CONVERSATION_OBSERVER_H_
