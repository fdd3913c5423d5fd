// KEVEngineObserver: receives the engine's events and calls the app's
// listeners on the main queue. Events arrive on the engine's threads; an
// override converts its arguments there, then posts one block that sends the
// selector to every live listener of the matching table that implements it.
// New messages are the exception (below): they are converted on the main
// queue.
// The tables hold listeners weakly (KEVWeakTable) and change only on the main
// queue: add, remove and set post their change, so changes take effect in
// order with the events.
//
// This holds the SDK listeners (connection and login-state events), the
// simple and advanced message listeners, the conversation listeners, the
// group listeners, the friendship listeners, the signaling listeners (whose
// presence the manager forwards to the engine's user preference) and the
// log block. The other tables join with the managers that deliver their
// events.
//
// New messages are kept as the engine gave them and posted in batches: the
// messages of an event join the batch whose block is posted and has not
// started while nothing else was posted after it, else they start a batch
// and block of their own. That block, on the main queue, converts each
// message just before its calls: the simple listeners once per text or
// custom element, then the advanced listeners once. Every other event is
// its own posted block, so the order on the main queue is the order of the
// engine's events, new messages included.
//
// Ownership: created by V2KEVManager's init as a shared object (blocks it
// posts hold it weakly and do nothing once it is gone); the engine holds it
// through weak pointers only.
#ifndef NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_
#define NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "api/objc/KEVMainQueue.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"

@class KEVWeakTable;

typedef void (^KEVLogBlock)(NSInteger level, NSString* log);

class KEVEngineObserver : public im::IMConnectionObserver,
                          public im::IMUserStatusObserver,
                          public im::IMMessageObserver,
                          public im::IMConversationObserver,
                          public im::IMGroupObserver,
                          public im::IMLogObserver,
                          public im::IMRelationshipObserver,
                          public im::IMSignalingObserver,
                          public std::enable_shared_from_this<KEVEngineObserver> {
 public:
  KEVEngineObserver();
  ~KEVEngineObserver() override;
  KEVEngineObserver(const KEVEngineObserver&) = delete;
  KEVEngineObserver& operator=(const KEVEngineObserver&) = delete;

  // The single set-style SDK listener: replaces the previous one in the SDK
  // table (nil only removes it); listeners that were only added stay.
  void SetSDKListener(id listener);
  void AddSDKListener(id listener);
  void RemoveSDKListener(id listener);
  void AddSimpleMsgListener(id listener);
  void RemoveSimpleMsgListener(id listener);
  void AddAdvancedMsgListener(id listener);
  void RemoveAdvancedMsgListener(id listener);
  // The single set-style conversation listener, as SetSDKListener.
  void SetConversationListener(id listener);
  void AddConversationListener(id listener);
  void RemoveConversationListener(id listener);
  // The single set-style group listener, as SetSDKListener.
  void SetGroupListener(id listener);
  void AddGroupListener(id listener);
  void RemoveGroupListener(id listener);
  void AddSignalingListener(id listener);
  void RemoveSignalingListener(id listener);
  // The single set-style friendship listener, as SetSDKListener.
  void SetFriendListener(id listener);
  void AddFriendListener(id listener);
  void RemoveFriendListener(id listener);

  // At once, on the calling thread: a copy of |block| (nil clears it).
  void SetLogListener(KEVLogBlock block);
  // At once: called on the main queue after each signaling-table change with
  // whether any signaling listener remains.
  void SetSignalingPresenceCallback(std::function<void(bool)> callback);

  // Runs |block| on the main queue while this observer lives. Answers what
  // KEVDispatchMain answered for it.
  uint64_t DispatchToMainQueue(KEVMainBlock block);

  // Live member counts, read on the main queue (tests).
  NSUInteger SDKListenerCount() const;
  NSUInteger ConversationListenerCount() const;

  // im::IMConnectionObserver
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnConnectFailed(int32_t code, const std::string& message) override;
  void OnConnectionClosed() override;
  // im::IMUserStatusObserver
  void OnKickedOffline() override;
  void OnUserSigExpired() override;
  // im::IMMessageObserver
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
  // im::IMConversationObserver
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
  // im::IMLogObserver
  void OnLog(int level, const std::string& line) override;
  // im::IMGroupObserver (KEVEngineObserver+Group.mm)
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
  // im::IMRelationshipObserver (KEVEngineObserver+Friendship.mm): the
  // friendship events go to the friendship listeners; the profile, status
  // and global receive-option events go to the SDK listeners.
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
  // im::IMSignalingObserver (KEVEngineObserver+Signaling.mm)
  void OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter, const std::string& group_id,
                              const std::vector<std::string>& invitees, const std::string& data) override;
  void OnInviteeAccepted(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInviteeRejected(const std::string& invite_id, const std::string& invitee, const std::string& data) override;
  void OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                             const std::string& data) override;
  void OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) override;
  void OnInvitationModified(const std::string& invite_id, const std::string& data) override;

 private:
  // Sends |selector| without arguments to each listener of |table|
  // implementing it.
  void PostToListeners(KEVWeakTable* table, SEL selector);
  // |object| (retained until delivered) to every SDK listener that answers
  // |selector|, on the main queue.
  void PostToSDKListeners(SEL selector, id object);
  // The set-style listener of |table|: replaces the one |proxy| remembers.
  void SetListener(KEVWeakTable* table, KEVWeakTable* proxy, id listener);
  void AddListener(KEVWeakTable* table, id listener);
  void RemoveListener(KEVWeakTable* table, id listener);
  // Posts one block that sends each advanced listener implementing
  // |selector| its own copy of |receipts|.
  void PostReceipts(SEL selector, NSArray* receipts);
  // Posts one block that sends each friendship listener implementing
  // |selector| its own immutable copy of |list|.
  void PostFriendList(SEL selector, NSArray* list);
  // Posts one block that sends (ID, text, data) with |selector| to each
  // signaling listener implementing it.
  void PostSignalingStep(SEL selector, const std::string& invite_id, const std::string& who, const std::string& data);
  // Posts one block that sends the conversations (each listener a copy of
  // the array) with |selector|.
  void PostConversations(SEL selector, const ConversationList& conversations);
  // Posts one block that sends (name, conversations) with |selector|.
  void PostGroupConversations(SEL selector, const std::string& name, const ConversationList& conversations);
  // Posts one block that sends (group ID, operator, members) with |selector|,
  // each listener its own copy of the members.
  void PostGroupMembers(SEL selector, const std::string& group_id, const im::GroupMemberInfo* op_user,
                        const std::vector<im::GroupMemberInfo>& members);
  // Posts one block that sends (group ID, object) with |selector|.
  void PostGroupEvent(SEL selector, const std::string& group_id, id object);
  // Received messages on their way to the main queue (defined with the
  // delivery).
  struct NewMessageBatch;
  // On the main queue: converts and delivers the messages of |batch|.
  void DeliverNewMessages(const std::shared_ptr<NewMessageBatch>& batch);

  KEVWeakTable* sdk_listeners_;        // retained
  KEVWeakTable* simple_msg_listeners_;    // retained
  KEVWeakTable* advanced_msg_listeners_;  // retained
  KEVWeakTable* conversation_listeners_;  // retained
  KEVWeakTable* conversation_listener_proxy_;  // retained; the set-style listener
  KEVWeakTable* signaling_listeners_;  // retained
  KEVWeakTable* group_listeners_;       // retained
  KEVWeakTable* group_listener_proxy_;  // retained; the set-style listener
  KEVWeakTable* friend_listeners_;     // retained
  KEVWeakTable* friend_listener_proxy_;  // retained; the set-style listener
  KEVWeakTable* sdk_listener_proxy_;   // retained; the set-style listener, weakly
  // Written on the app's thread (initSDK), read on the main queue: guarded
  // by log_mutex_, and a call holds a copy of its own.
  std::mutex log_mutex_;
  KEVLogBlock log_listener_ = nullptr; // a Block_copy, guarded by log_mutex_
  std::function<void(bool)> signaling_presence_callback_;
  // The batch whose block is posted and has not started, while nothing was
  // posted after it (open_batch_post_ is what the post answered): the
  // messages of later events join it, so one block delivers a burst.
  std::mutex new_messages_mutex_;
  std::shared_ptr<NewMessageBatch> open_batch_;  // guarded by new_messages_mutex_
  uint64_t open_batch_post_ = 0;                 // guarded by new_messages_mutex_
};

#endif  // NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_
