// V2KEVConversationListener: how the exported C++ interface reports changes
// of the conversation list: the synchronisation with the server after login,
// new, changed and deleted conversations, the unread totals, and the
// conversation groups. The app derives, overrides the handlers it needs
// (every default body does nothing), owns the object and registers it with
// V2KEVConversationManager::AddConversationListener.
//
// Threads: handlers run on the main queue only, one event after another in
// the order the library reported them. Listeners of this kind are called in
// ascending order of their addresses.
//
// Lifetime: as for the listeners of V2KEVListener.h. A listener destroyed
// while an event for it is queued is not called; a handler may add or remove
// listeners, itself included.
#ifndef NEROVA_V2KEV_CONVERSATION_LISTENER_H_
#define NEROVA_V2KEV_CONVERSATION_LISTENER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVConversationListener {
 public:
  V2KEVConversationListener();
  V2KEVConversationListener(const V2KEVConversationListener&);
  V2KEVConversationListener& operator=(const V2KEVConversationListener&) { return *this; }
  virtual ~V2KEVConversationListener();

  // The synchronisation of the conversation list with the server, which
  // follows every login, started, succeeded or failed. After
  // OnSyncServerFinish the conversation list and the unread counts hold
  // what the server had at the login (before it, on a new device, they are
  // empty); later changes come through the other events. The messages the
  // synchronisation brings reach V2KEVAdvancedMsgListener::OnRecvNewMessage
  // on their own way, and some may come after this event.
  virtual void OnSyncServerStart() {}
  virtual void OnSyncServerFinish() {}
  virtual void OnSyncServerFailed() {}
  virtual void OnNewConversation(const NQV2KEVConversationVector& /*conversationList*/) {}
  virtual void OnConversationChanged(const NQV2KEVConversationVector& /*conversationList*/) {}
  // IDs "c2c_<user ID>" or "group_<group ID>".
  virtual void OnConversationDeleted(const NQV2KEVStringVector& /*conversationIDList*/) {}
  // The unread total of all conversations changed. Reported only once the
  // app has asked for that total with
  // V2KEVConversationManager::GetTotalUnreadMessageCount since the login:
  // the first question starts the reports (of changes after it), a logout
  // ends them, and after the next login the app asks again.
  virtual void OnTotalUnreadMessageCountChanged(uint64_t /*totalUnreadCount*/) {}
  // The unread total of a filter subscribed with
  // SubscribeUnreadMessageCountByFilter changed.
  virtual void OnUnreadMessageCountChangedByFilter(const V2KEVConversationListFilter& /*filter*/,
                                                   uint64_t /*totalUnreadCount*/) {}
  virtual void OnConversationGroupCreated(const V2KEVString& /*groupName*/,
                                          const NQV2KEVConversationVector& /*conversationList*/) {}
  virtual void OnConversationGroupDeleted(const V2KEVString& /*groupName*/) {}
  virtual void OnConversationGroupNameChanged(const V2KEVString& /*oldName*/, const V2KEVString& /*newName*/) {}
  virtual void OnConversationsAddedToGroup(const V2KEVString& /*groupName*/,
                                           const NQV2KEVConversationVector& /*conversationList*/) {}
  virtual void OnConversationsDeletedFromGroup(const V2KEVString& /*groupName*/,
                                               const NQV2KEVConversationVector& /*conversationList*/) {}
};

#endif  // NEROVA_V2KEV_CONVERSATION_LISTENER_H_
