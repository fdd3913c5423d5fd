// V2KEVEngineObserver: the events of the engine's conversation observer. Each
// is converted here, on the engine's thread, and posted as one closure that
// walks a snapshot of the conversation listeners on the main queue.
#include <utility>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"

// Turns the engine's conversation and sync events into calls on the conversation listeners. Events
// that carry data share one path: the arguments are converted into API values held in locals, a
// lambda captures those values, and PostToConversationListeners hands the lambda on together with
// the conversation listener set. The captures must own their values, because the engine passes
// references and pointers while the closure runs later, on another thread. Two events choose
// between listener methods before they post: the end of a sync by its code, and an unread count by
// its filter.
void V2KEVEngineObserver::PostToConversationListeners(std::function<void(V2KEVConversationListener*)> call) {
  PostToListeners(&V2KEVEngineObserver::conversation_listeners_, std::move(call));
}

void V2KEVEngineObserver::OnSyncServerStart() {
  PostToConversationListeners([](V2KEVConversationListener* l) { l->OnSyncServerStart(); });
}

// Neither listener call carries the code or the engine's text: 0 becomes OnSyncServerFinish, while
// any other value, say 7 or -1, becomes a bare OnSyncServerFailed.
void V2KEVEngineObserver::OnSyncServerFinish(int32_t& code, const std::string&) {
  // The code is read once, here; the closure only knows which call to make.
  if (code == 0) {
    PostToConversationListeners([](V2KEVConversationListener* l) { l->OnSyncServerFinish(); });
  } else {
    PostToConversationListeners([](V2KEVConversationListener* l) { l->OnSyncServerFailed(); });
  }
}

void V2KEVEngineObserver::OnNewConversation(const ConversationList& conversations) {
  NQV2KEVConversationVector list = ConvertToNQV2KEVConversationVector(conversations);
  // An empty list is posted like any other, so a listener must not assume that there is a first
  // element.
  PostToConversationListeners([list](V2KEVConversationListener* l) { l->OnNewConversation(list); });
}

void V2KEVEngineObserver::OnConversationChanged(const ConversationList& conversations) {
  NQV2KEVConversationVector list = ConvertToNQV2KEVConversationVector(conversations);
  PostToConversationListeners([list](V2KEVConversationListener* l) { l->OnConversationChanged(list); });
}

void V2KEVEngineObserver::OnConversationDeleted(const std::vector<im::ConversationKey>& keys) {
  // Deleted conversations arrive as keys, not as full conversations, so listeners get a list of ID
  // strings and must look up by ID whatever they hold for them.
  NQV2KEVStringVector ids = ConvertToConversationIDList(keys);
  PostToConversationListeners([ids](V2KEVConversationListener* l) { l->OnConversationDeleted(ids); });
}

// One event leads to exactly one of two listener methods. The pointer is tested before IsNull() is
// called, so a null filter is never dereferenced.
void V2KEVEngineObserver::OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter,
                                                           uint64_t count) {
  // A null filter is the overall total; any other belongs to a subscription.
  if (filter == nullptr || filter->IsNull()) {
    PostToConversationListeners(
        [count](V2KEVConversationListener* l) { l->OnTotalUnreadMessageCountChanged(count); });
    // Without this return a total would fall through to the dereference of filter below, which may
    // be null here.
    return;
  }
  // The closure captures this converted value rather than the engine's pointer, which it could not
  // rely on once this call has returned.
  V2KEVConversationListFilter value = ConvertToV2KEVConversationListFilter(*filter);
  PostToConversationListeners(
      [value, count](V2KEVConversationListener* l) { l->OnUnreadMessageCountChangedByFilter(value, count); });
}

void V2KEVEngineObserver::OnConversationGroupCreated(const std::string& group_name,
                                                     const ConversationList& conversations) {
  V2KEVString name = ConvertToV2KEVString(group_name);
  NQV2KEVConversationVector list = ConvertToNQV2KEVConversationVector(conversations);
  PostToConversationListeners(
      [name, list](V2KEVConversationListener* l) { l->OnConversationGroupCreated(name, list); });
}

void V2KEVEngineObserver::OnConversationGroupDeleted(const std::string& group_name) {
  V2KEVString name = ConvertToV2KEVString(group_name);
  PostToConversationListeners([name](V2KEVConversationListener* l) { l->OnConversationGroupDeleted(name); });
}

// Old name first, new name second, here and in the listener call. Both are plain strings, so
// swapping them would still compile.
void V2KEVEngineObserver::OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) {
  V2KEVString from = ConvertToV2KEVString(old_name);
  V2KEVString to = ConvertToV2KEVString(new_name);
  PostToConversationListeners(
      [from, to](V2KEVConversationListener* l) { l->OnConversationGroupNameChanged(from, to); });
}

void V2KEVEngineObserver::OnConversationsAddedToGroup(const std::string& group_name,
                                                      const ConversationList& conversations) {
  V2KEVString name = ConvertToV2KEVString(group_name);
  NQV2KEVConversationVector list = ConvertToNQV2KEVConversationVector(conversations);
  PostToConversationListeners(
      [name, list](V2KEVConversationListener* l) { l->OnConversationsAddedToGroup(name, list); });
}

void V2KEVEngineObserver::OnConversationsDeletedFromGroup(const std::string& group_name,
                                                          const ConversationList& conversations) {
  V2KEVString name = ConvertToV2KEVString(group_name);
  NQV2KEVConversationVector list = ConvertToNQV2KEVConversationVector(conversations);
  PostToConversationListeners(
      [name, list](V2KEVConversationListener* l) { l->OnConversationsDeletedFromGroup(name, list); });
}

// The notification is dropped: nothing is converted and no closure is posted.
void V2KEVEngineObserver::OnExperimentalNotify(const std::string&) {}
