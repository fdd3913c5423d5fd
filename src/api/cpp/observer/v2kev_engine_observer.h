// V2KEVEngineObserver: turns the engine's events into listener calls on the
// main queue. It keeps the app's SDK, conversation, group, simple and
// advanced message, friendship, signaling and experimental listeners and its
// log listener; each event is converted
// once on the engine's thread, posted as one closure, and the closure
// snapshots the listener set when it runs, then calls each listener that is
// still alive, in ascending address order. New messages are the exception:
// a burst shares one closure, which converts each message just before its
// calls (DispatchNewMessage).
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

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/main_queue_delivery.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "nerova/V2KEVConversationListener.h"
#include "nerova/V2KEVListener.h"
#include "platform/system/main_queue_poster.h"

class V2KEVEngineObserver : public im::IMLogObserver,
                            public std::enable_shared_from_this<V2KEVEngineObserver>,
                            public im::IMConnectionObserver,
                            public im::IMUserStatusObserver,
                            public im::IMRelationshipObserver,
                            public im::IMConversationObserver,
                            public im::IMGroupObserver,
                            public im::IMMessageObserver,
                            public im::IMSignalingObserver {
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
  void AddGroupListener(V2KEVGroupListener* listener);
  void RemoveGroupListener(V2KEVGroupListener* listener);
  void AddSimpleMsgListener(V2KEVSimpleMsgListener* listener);
  void RemoveSimpleMsgListener(V2KEVSimpleMsgListener* listener);
  void AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener);
  void RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener);
  void AddFriendListener(V2KEVFriendshipListener* listener);
  void RemoveFriendListener(V2KEVFriendshipListener* listener);
  void AddSignalingListener(V2KEVSignalingListener* listener);
  void RemoveSignalingListener(V2KEVSignalingListener* listener);
  // Whether any signaling listener is registered.
  bool HasSignalingListener();
  void AddExperimentalListener(V2KEVExperimentalListener* listener);
  void RemoveExperimentalListener(V2KEVExperimentalListener* listener);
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
  // go to the SDK listeners; the friend, blacklist and application events to
  // the friendship listeners (v2kev_engine_observer_friendship.cc).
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

  // im::IMGroupObserver (v2kev_engine_observer_group.cc). The two events no
  // module reports and the counter deletion have no listener method.
  void OnMemberEnter(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members) override;
  void OnMemberLeave(const std::string& group_id, const im::GroupMemberInfo& member) override;
  void OnMemberInvited(const std::string& group_id, const im::GroupMemberInfo& op_user,
                       const std::vector<im::GroupMemberInfo>& members) override;
  void OnMemberKicked(const std::string& group_id, const im::GroupMemberInfo& op_user,
                      const std::vector<im::GroupMemberInfo>& members) override;
  void OnGroupInfoChanged(const std::string& group_id, const std::vector<im::GroupInfoChangeItem>& changes) override;
  void OnGroupAttributeChanged(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                               const std::set<std::string>& updated_keys,
                               const std::set<std::string>& deleted_keys) override;
  void OnMemberInfoChanged(const std::string& group_id,
                           const std::vector<im::GroupMemberInfoChangeItem>& changes) override;
  void OnReceiveJoinApplication(const std::string& group_id, const im::GroupMemberInfo& applicant,
                                const std::string& reason) override;
  void OnApplicationProcessed(const std::string& group_id, const im::GroupMemberInfo& op_user, uint32_t& result,
                              const std::string& reason) override;
  void OnReceiveGroupApplication(int32_t type, const std::string& group_id, const im::GroupMemberInfo& op_user,
                                 const std::vector<im::GroupMemberInfo>& members, const std::string& reason) override;
  void OnGroupReservedNotice(const std::string& group_id, const im::GroupMemberInfo& op_user,
                             const std::vector<im::GroupMemberInfo>& members, const std::string& data) override;
  void OnGrantAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                            const std::vector<im::GroupMemberInfo>& members) override;
  void OnRevokeAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                             const std::vector<im::GroupMemberInfo>& members) override;
  void OnGroupCreated(const std::string& group_id) override;
  void OnQuitFromGroup(const std::string& group_id) override;
  void OnGroupDismissed(const std::string& group_id, const im::GroupMemberInfo& op_user) override;
  void OnGroupRecycled(const std::string& group_id, const im::GroupMemberInfo& op_user) override;
  void OnReceiveRESTCustomData(const std::string& group_id, const std::string& custom_data) override;
  void OnGroupMessageNotice(std::unique_ptr<im::Message> message) override;
  void OnTopicCreated(const std::string& group_id, const std::string& topic_id) override;
  void OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) override;
  void OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) override;
  void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) override;
  void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) override;

  // im::IMMessageObserver (v2kev_engine_observer_message.cc).
  void OnReceiveNewMessages(const MessageList& messages) override;
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) override;
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) override;
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) override;
  void OnReceiveMessageModified(const im::Message& message) override;
  void OnReceiveMessageExtensionsChanged(const im::MessageKey& key,
                                         const std::vector<im::MessageExtensionItem>& extensions) override;
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey& key,
                                         const std::vector<std::string>& extension_keys) override;
  void OnReceiveMessageReactionsChanged(
      const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) override;

  // im::IMSignalingObserver (v2kev_engine_observer_signaling.cc): one closure
  // per event.
  void OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter, const std::string& group_id,
                              const std::vector<std::string>& invitees, const std::string& data) override;
  void OnInviteeAccepted(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInviteeRejected(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                             const std::string& data) override;
  void OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) override;
  void OnInvitationModified(const std::string& invite_id, const std::string& data) override;

 private:
  // A listener set: each pointer with the identity captured when it was
  // added, ordered by address.
  template <typename T>
  using ListenerSetOf = std::map<T*, uint64_t>;
  using ListenerSet = ListenerSetOf<V2KEVSDKListener>;

  template <typename T>
  void AddTo(ListenerSetOf<T>& set, T* listener);
  template <typename T>
  void RemoveFrom(ListenerSetOf<T>& set, T* listener);
  // Posts a closure that calls |call| on every live listener of the
  // snapshot of |set| taken when the closure runs.
  template <typename T, typename Call>
  void PostToListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, Call call);
  // Calls |call| on every live listener of a snapshot of |set| taken now; on
  // the main queue.
  template <typename T, typename Call>
  void CallListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, const Call& call);
  // A snapshot of a listener set kept across the messages of one batch and
  // taken again only when some set changed since (listeners_version_).
  template <typename T>
  struct ListenerSnapshot {
    uint64_t version = UINT64_MAX;
    std::vector<std::pair<T*, uint64_t>> entries;
  };
  // As CallListeners, with the set as it stands now, from |snapshot| while no
  // set changed.
  template <typename T, typename Call>
  void CallListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, ListenerSnapshot<T>* snapshot, const Call& call);

  // Posts a closure that calls |call| on every live SDK listener of the
  // snapshot taken when the closure runs.
  void PostToSDKListeners(std::function<void(V2KEVSDKListener*)> call);
  void PostToConversationListeners(std::function<void(V2KEVConversationListener*)> call);
  // Who sent a new message, as the simple listeners see it: built once per
  // message, for its first simple call.
  struct SimpleOrigin;
  static std::shared_ptr<const SimpleOrigin> OriginOf(const im::Message& message);
  // A new message converted for the listeners, and the batch of them that
  // one posted closure delivers.
  struct NewMessage;
  struct NewMessageBatch;
  // Queues |record| for the simple-listener calls of every text and custom
  // element, then the advanced listeners' OnRecvNewMessage: in the batch
  // whose closure is still the newest task of the main queue, else in a new
  // batch posted now. Either way the calls keep the main queue's order.
  void DispatchNewMessage(std::shared_ptr<const im::Message> record);
  // On the main queue: closes |batch| to newcomers, then converts and
  // delivers each of its messages in turn.
  void DeliverNewMessages(const std::shared_ptr<NewMessageBatch>& batch);
  // The message listeners as a batch's deliveries see them.
  struct MessageListeners {
    ListenerSnapshot<V2KEVSimpleMsgListener> simple;
    ListenerSnapshot<V2KEVAdvancedMsgListener> advanced;
  };
  void DeliverNewMessage(NewMessage& message, MessageListeners* listeners);
  // The simple-listener calls of the text or custom element |elem| of the
  // message |record| (whose value has the ID |msg_id|), building |*origin|
  // from it if a listener needs it and it is not built yet; on the main
  // queue.
  void CallSimpleListeners(const im::Message& record, std::shared_ptr<const SimpleOrigin>* origin,
                           const V2KEVString& msg_id, const V2KEVElem& elem,
                           ListenerSnapshot<V2KEVSimpleMsgListener>* listeners);

  std::mutex mutex_;
  ListenerSet sdk_listeners_;                                       // guarded by mutex_
  ListenerSetOf<V2KEVConversationListener> conversation_listeners_; // guarded by mutex_
  ListenerSetOf<V2KEVGroupListener> group_listeners_;               // guarded by mutex_
  ListenerSetOf<V2KEVSimpleMsgListener> simple_msg_listeners_;      // guarded by mutex_
  ListenerSetOf<V2KEVAdvancedMsgListener> advanced_msg_listeners_;  // guarded by mutex_
  ListenerSetOf<V2KEVFriendshipListener> friend_listeners_;         // guarded by mutex_
  ListenerSetOf<V2KEVSignalingListener> signaling_listeners_;       // guarded by mutex_
  ListenerSetOf<V2KEVExperimentalListener> experimental_listeners_; // guarded by mutex_
  V2KEVLogListener* log_listener_ = nullptr;                        // guarded by mutex_
  uint64_t log_listener_token_ = 0;                                 // guarded by mutex_
  // Counts the changes of the listener sets; written under mutex_.
  std::atomic<uint64_t> listeners_version_{0};
  // The batch of new messages whose closure was the newest task when posted
  // (PostTask answered |open_batch_post_|) and has not started yet.
  std::shared_ptr<NewMessageBatch> open_batch_;  // guarded by mutex_
  uint64_t open_batch_post_ = 0;                 // guarded by mutex_
};

template <typename T>
void V2KEVEngineObserver::AddTo(ListenerSetOf<T>& set, T* listener) {
  auto ref = v2kev::Capture(listener);
  std::lock_guard<std::mutex> lock(mutex_);
  // Re-adding keeps one entry; the identity is that of the object there now.
  set[listener] = ref.token;
  listeners_version_.fetch_add(1, std::memory_order_release);
}

template <typename T>
void V2KEVEngineObserver::RemoveFrom(ListenerSetOf<T>& set, T* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  set.erase(listener);
  listeners_version_.fetch_add(1, std::memory_order_release);
}

template <typename T, typename Call>
void V2KEVEngineObserver::PostToListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, Call call) {
  platform::MainQueuePoster::GetInstance()->PostTask(
      [this, set, call = std::move(call)]() { CallListeners(set, call); });
}

template <typename T, typename Call>
void V2KEVEngineObserver::CallListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, const Call& call) {
  // The snapshot lets a handler add or remove listeners, itself included,
  // while the walk goes on over the copy. It is taken for every event, so
  // the usual few listeners are copied onto the stack, not into a new map.
  struct Entry {
    T* listener;
    uint64_t token;
  };
  constexpr size_t kOnStack = 8;
  Entry on_stack[kOnStack];
  std::vector<Entry> on_heap;
  Entry* snapshot = on_stack;
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const ListenerSetOf<T>& listeners = this->*set;
    if (listeners.size() > kOnStack) {
      on_heap.resize(listeners.size());
      snapshot = on_heap.data();
    }
    for (const auto& [listener, token] : listeners) snapshot[count++] = Entry{listener, token};
  }
  for (size_t i = 0; i < count; ++i) {
    T* target = snapshot[i].listener;
    v2kev::CallGuarded("V2KEVEngineObserver", true, target, snapshot[i].token, [&] { call(target); });
  }
}

template <typename T, typename Call>
void V2KEVEngineObserver::CallListeners(ListenerSetOf<T> V2KEVEngineObserver::*set, ListenerSnapshot<T>* snapshot,
                                        const Call& call) {
  // A change made before this call bumped the version first, so an equal
  // version means the kept entries are the set as it stands.
  if (snapshot->version != listeners_version_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot->entries.assign((this->*set).begin(), (this->*set).end());
    snapshot->version = listeners_version_.load(std::memory_order_relaxed);
  }
  // A handler may change the sets during the walk; the walk goes on over the
  // entries as they were, and the next call takes the set again.
  for (const auto& [listener, token] : snapshot->entries) {
    T* target = listener;
    v2kev::CallGuarded("V2KEVEngineObserver", true, target, token, [&] { call(target); });
  }
}

#endif  // NEROVA_API_CPP_OBSERVER_V2KEV_ENGINE_OBSERVER_H_
