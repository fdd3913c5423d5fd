// V2KEVEngineObserver: the friend, blacklist and friend-application events
// of the engine's relationship observer, for the friendship listeners. Each
// event posts one closure, an empty list included.
#include <utility>

#include "api/cpp/convert/friendship_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"

// Forwards the engine's changes to friends, the blacklist and friend applications to the
// friendship listeners. A handler with an argument converts it in the lambda's init-capture, which
// is evaluated as the lambda is built, so the work is done before the handler returns and the
// closure owns the result. The closure then only passes that captured list to a listener method.
// The handlers keep no state and do not depend on one another; what they share is the
// friend_listeners_ set.
void V2KEVEngineObserver::OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVFriendInfoVector(friends)](V2KEVFriendshipListener* l) {
        l->OnFriendProfileChanged(list);
      });
}

void V2KEVEngineObserver::OnFriendListAdded(const std::vector<im::FriendInfo>& friends) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVFriendInfoVector(friends)](V2KEVFriendshipListener* l) { l->OnFriendListAdded(list); });
}

// Removals carry only user IDs, whereas additions carry full friend records, so a listener has to
// match removed friends by ID.
void V2KEVEngineObserver::OnFriendListDeleted(const std::vector<std::string>& user_ids) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVStringVector(user_ids)](V2KEVFriendshipListener* l) { l->OnFriendListDeleted(list); });
}

void V2KEVEngineObserver::OnBlackListAdded(const std::vector<im::FriendInfo>& friends) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVFriendInfoVector(friends)](V2KEVFriendshipListener* l) { l->OnBlackListAdded(list); });
}

// As with removed friends, the list holds user IDs and not profiles.
void V2KEVEngineObserver::OnBlackListDeleted(const std::vector<std::string>& user_ids) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVStringVector(user_ids)](V2KEVFriendshipListener* l) { l->OnBlackListDeleted(list); });
}

void V2KEVEngineObserver::OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& applications) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVFriendApplicationVector(applications)](V2KEVFriendshipListener* l) {
        l->OnFriendApplicationListAdded(list);
      });
}

// Deleted applications are named by user IDs alone, while added ones arrive as complete
// application values.
void V2KEVEngineObserver::OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) {
  PostToListeners<V2KEVFriendshipListener>(
      &V2KEVEngineObserver::friend_listeners_,
      [list = ConvertToNQV2KEVStringVector(user_ids)](V2KEVFriendshipListener* l) {
        l->OnFriendApplicationListDeleted(list);
      });
}

// This event has no data, so the lambda captures nothing and listeners learn only that the list
// was read.
void V2KEVEngineObserver::OnFriendApplicationListRead() {
  PostToListeners<V2KEVFriendshipListener>(&V2KEVEngineObserver::friend_listeners_,
                                           [](V2KEVFriendshipListener* l) { l->OnFriendApplicationListRead(); });
}
