// V2KEVEngineObserver: turns the engine's events into listener calls on the
// main queue. It keeps the app's SDK listeners and its log listener; each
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
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "nerova/V2KEVListener.h"

class V2KEVEngineObserver : public im::IMLogObserver,
                            public std::enable_shared_from_this<V2KEVEngineObserver>,
                            public im::IMConnectionObserver,
                            public im::IMUserStatusObserver,
                            public im::IMRelationshipObserver {
 public:
  V2KEVEngineObserver();
  ~V2KEVEngineObserver() override;

  // Registers with the engine for every event kind this observer serves.
  // REQUIRES: owned by a shared pointer.
  void Init();

  void AddSDKListener(V2KEVSDKListener* listener);
  void RemoveSDKListener(V2KEVSDKListener* listener);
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

 private:
  using ListenerSet = std::map<V2KEVSDKListener*, uint64_t>;

  // Posts a closure that calls |call| on every live SDK listener of the
  // snapshot taken when the closure runs.
  void PostToSDKListeners(std::function<void(V2KEVSDKListener*)> call);

  std::mutex mutex_;
  ListenerSet sdk_listeners_;                  // guarded by mutex_
  V2KEVLogListener* log_listener_ = nullptr;   // guarded by mutex_
  uint64_t log_listener_token_ = 0;            // guarded by mutex_
};

#endif  // NEROVA_API_CPP_OBSERVER_V2KEV_ENGINE_OBSERVER_H_
