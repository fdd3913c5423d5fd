// V2KEVEngineObserver: turns the engine's events into listener calls on the
// main queue. It keeps the app's SDK, conversation and log listeners; each
// event is converted once on the engine's thread, posted as one closure, and
// the closure snapshots the listener set when it runs, then calls each
// listener that is still alive, in ascending address order.
//
// Listeners are kept with the identity captured when they were added, so an
// object later built at a freed listener's address is never called for it.
// The mutex guards the sets and is never held while app code runs: a
// listener may add or remove listeners, itself included, from a handler.
//
// Threads: add, remove and ClearListeners from any thread; engine events on
// the engine's threads; handlers on the main queue. Owned by V2KEVManagerImpl
// through a shared pointer for the life of the process (closures hold a plain
// pointer).
#ifndef NEROVA_API_CPP_OBSERVER_V2KEV_ENGINE_OBSERVER_H_
#define NEROVA_API_CPP_OBSERVER_V2KEV_ENGINE_OBSERVER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "nerova/V2KEVConversationListener.h"
#include "nerova/V2KEVListener.h"

class V2KEVEngineObserver : public im::IMLogObserver,
                            public std::enable_shared_from_this<V2KEVEngineObserver>,
                            public im::IMConnectionObserver,
                            public im::IMUserStatusObserver,
                            public im::IMRelationshipObserver,
                            public im::IMConversationObserver {
 public:
  V2KEVEngineObserver();
  ~V2KEVEngineObserver() override;

  // Registers with the engine for every event kind this observer serves.
  // REQUIRES: owned by a shared pointer.
  void Init();

  void AddSDKListener(V2KEVSDKListener* listener);
  void RemoveSDKListener(V2KEVSDKListener* listener);
  void AddConversationListener(V2KEVConversationListener* listener);
  void RemoveConversationListener(V2KEVConversationListener* listener);
  // Replaces the log listener (null: none).
  void SetLogListener(V2KEVLogListener* listener);
  // Empties every listener set and forgets the log listener.
  void ClearListeners();

  // im::IMLogObserver
  void OnLog(int level, const std::string& line) override;
  // im::IMConnectionObserver
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnConnectFailed(int32_t code, const std::string& message) override;
  void OnConnectionClosed() override;
  // im::IMUserStatusObserver
  void OnKickedOffline() override;
  void OnUserSigExpired() override;
  // im::IMRelationshipObserver: the profile, status and receive-option events
  // go to the SDK listeners; the friend, blacklist and application events
  // wait for the friendship listeners and are dropped until then.
  void OnSelfInfoUpdated(const im::UserInfo& info) override;
  void OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) override;
  void OnFriendListAdded(const std::vector<im::FriendInfo>& friends) override;
  void OnFriendListDeleted(const std::vector<std::string>& user_ids) override;
  void OnBlackListAdded(const std::vector<im::FriendInfo>& friends) override;
  void OnBlackListDeleted(const std::vector<std::string>& user_ids) override;
  void OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& applications) override;
  void OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) override;
  void OnFriendApplicationListRead() override;
  void OnUserStatusChanged(const std::vector<im::UserStatus>& statuses) override;
  void OnUserInfoChanged(const std::vector<im::UserInfo>& infos) override;
  void OnAllReceiveMessageOptChanged(uint32_t option, uint32_t start_hour, uint32_t start_minute,
                                     uint32_t start_second, uint32_t start_time_stamp, uint32_t duration) override;
  // im::IMConversationObserver (v2kev_engine_observer_conversation.cc): each
  // event but the experimental one, which is dropped, posts one closure.
  void OnSyncServerStart() override;
  void OnSyncServerFinish(int32_t& code, const std::string& message) override;
  void OnNewConversation(const ConversationList& conversations) override;
  void OnConversationChanged(const ConversationList& conversations) override;
  void OnConversationDeleted(const std::vector<im::ConversationKey>& keys) override;
  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) override;
  void OnConversationGroupCreated(const std::string& group_name, const ConversationList& conversations) override;
  void OnConversationGroupDeleted(const std::string& group_name) override;
  void OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) override;
  void OnConversationsAddedToGroup(const std::string& group_name, const ConversationList& conversations) override;
  void OnConversationsDeletedFromGroup(const std::string& group_name,
                                       const ConversationList& conversations) override;
  void OnExperimentalNotify(const std::string& data) override;

 private:
  // Listener -> the identity captured when it was added; ordered by address.
  using ListenerSet = std::map<V2KEVSDKListener*, uint64_t>;
  using ConversationListenerSet = std::map<V2KEVConversationListener*, uint64_t>;

  // Posts a closure that calls |call| on every live SDK listener of the
  // snapshot taken when the closure runs.
  void PostToSDKListeners(std::function<void(V2KEVSDKListener*)> call);
  void PostToConversationListeners(std::function<void(V2KEVConversationListener*)> call);

  std::mutex mutex_;
  ListenerSet sdk_listeners_;                  // guarded by mutex_
  ConversationListenerSet conversation_listeners_;  // guarded by mutex_
  V2KEVLogListener* log_listener_ = nullptr;   // guarded by mutex_
  uint64_t log_listener_token_ = 0;            // guarded by mutex_
};

#endif  // NEROVA_API_CPP_OBSERVER_V2KEV_ENGINE_OBSERVER_H_
