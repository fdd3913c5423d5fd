// ConversationNotifyHandlerDelegate: what ConversationNotifyHandler asks its
// owner (the conversation manager): the C2C unread record of a peer that the
// synchronisation after login delivered; and that unread counts moved.
// Logic thread.
#ifndef NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_DELEGATE_H_
#define NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_DELEGATE_H_

#include <string>

#include "core/engine/record/c2c_unread_info.h"

class ConversationNotifyHandlerDelegate {
 public:
  virtual ~ConversationNotifyHandlerDelegate() = default;
  // True and the record in |info| when one is held for |user_id|.
  virtual bool GetC2CUnreadInfo(const std::string& user_id, C2CUnreadInfo* info) = 0;
  // A conversation's unread count or existence may have changed: the
  // subscribed totals are counted again.
  virtual void OnConversationUnreadChanged() {}
};

#endif  // NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_DELEGATE_H_
