// IMObserverProxy: the engine's one door to the app. It is
//  - the logger's log observer and the long connection's listener;
//  - the observer that the relationship, group, conversation, message and
//    signaling modules report to (the engine hands each a weak reference to
//    the matching part of this object);
//  - the keeper of the app's observers: one list of weak references per
//    observer interface, filled by the engine's Set...Observer operations,
//    and the fan-out of every event to the live members of a list.
// It also turns connection events and server pushes into bus events: 10001
// (false when a connect starts, true when it succeeded) and 10002 (command,
// body) for every push.
//
// Threads: everything runs on the logic thread except OnLog, which the
// logger calls on whichever thread logs; the log list is therefore guarded
// by a lock, the others are not. Every event goes to a copy of its list, so
// an observer added during delivery is not called for that event; an
// observer that is gone is skipped, and one registered while gone is not
// added. There is no removal: an entry leaves when its observer dies (it is
// dropped at the next add to its list).
//
// Created once, shared, by the engine, which keeps it for its whole life.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_OBSERVER_PROXY_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_OBSERVER_PROXY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/network/connection/long_connection_listener.h"

class IMObserverProxy : public im::IMLogObserver,
                        public std::enable_shared_from_this<IMObserverProxy>,
                        public LongConnectionListener,
                        public im::IMRelationshipObserver,
                        public im::IMGroupObserver,
                        public im::IMConversationObserver,
                        public im::IMMessageObserver,
                        public im::IMSignalingObserver {
 public:
  static constexpr int32_t kNetworkEvent = 10001;
  static constexpr int32_t kServerPushEvent = 10002;

  IMObserverProxy();
  IMObserverProxy(const IMObserverProxy&) = delete;
  IMObserverProxy& operator=(const IMObserverProxy&) = delete;
  ~IMObserverProxy() override;

  // The app's observers, one list per interface.
  void AddLogObserver(std::weak_ptr<im::IMLogObserver> observer);
  void AddConnectionObserver(std::weak_ptr<im::IMConnectionObserver> observer);
  void AddUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver> observer);
  void AddRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver> observer);
  void AddGroupObserver(std::weak_ptr<im::IMGroupObserver> observer);
  void AddConversationObserver(std::weak_ptr<im::IMConversationObserver> observer);
  void AddMessageObserver(std::weak_ptr<im::IMMessageObserver> observer);
  void AddSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer);

  // Calls OnKickedOffline on every user-status observer.
  void NotifyKickedOffline();
  // The synchronisation after login starts and ends.
  void NotifySyncServerStart();
  void NotifySyncServerFinish(int32_t code, const std::string& message);

  // im::IMLogObserver: any thread.
  void OnLog(int level, const std::string& line) override;

  // LongConnectionListener.
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnConnectFailed(int32_t code, const std::string& message) override;
  void OnConnectionClosed() override;
  void OnUserSigExpired() override;
  void OnReceivePush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) override;

  // im::IMRelationshipObserver.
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

  // im::IMGroupObserver.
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
  // Each group observer gets its own copy; the caller's message is dropped.
  void OnGroupMessageNotice(std::unique_ptr<im::Message> message) override;
  void OnTopicCreated(const std::string& group_id, const std::string& topic_id) override;
  void OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) override;
  void OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) override;
  void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) override;
  void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) override;

  // im::IMConversationObserver.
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
  void OnConversationsDeletedFromGroup(const std::string& group_name, const ConversationList& conversations) override;
  void OnExperimentalNotify(const std::string& data) override;

  // im::IMMessageObserver.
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

  // im::IMSignalingObserver.
  void OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter, const std::string& group_id,
                              const std::vector<std::string>& invitees, const std::string& data) override;
  void OnInviteeAccepted(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInviteeRejected(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                             const std::string& data) override;
  void OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) override;
  void OnInvitationModified(const std::string& invite_id, const std::string& data) override;

  // Number of entries (live or not) of a list, for tests.
  size_t ConnectionObserverCountForTesting() const { return connection_observers_.size(); }

 private:
  std::mutex log_mutex_;
  std::vector<std::weak_ptr<im::IMLogObserver>> log_observers_;  // guarded by log_mutex_
  std::vector<std::weak_ptr<im::IMConnectionObserver>> connection_observers_;
  std::vector<std::weak_ptr<im::IMUserStatusObserver>> user_status_observers_;
  std::vector<std::weak_ptr<im::IMRelationshipObserver>> relationship_observers_;
  std::vector<std::weak_ptr<im::IMGroupObserver>> group_observers_;
  std::vector<std::weak_ptr<im::IMConversationObserver>> conversation_observers_;
  std::vector<std::weak_ptr<im::IMMessageObserver>> message_observers_;
  std::vector<std::weak_ptr<im::IMSignalingObserver>> signaling_observers_;
};

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_OBSERVER_PROXY_H_
