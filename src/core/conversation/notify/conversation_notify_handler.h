// ConversationNotifyHandler: turns what the messaging side announces into
// conversation changes. Every stored, sent, received, synchronised or
// fetched message (event 10004) may become its conversation's last
// message; with it move the group's latest sequence and unread count, the
// first unread record of a new C2C conversation and the active time that
// orders the list. The changed columns go to the table "session" and the
// conversation is reported as new or changed. The messages of one
// conversation are taken in the order they came, one load of it at a time;
// AfterLastMessageUpdates tells when those heard so far are in. A burst is
// taken kUpdatesPerTurn events (messages, or callers that wait for them) at
// a time, whatever conversations they belong to: the rest waits for a later
// turn of the logic thread, so a flood of texts never holds it for long and
// the app's calls are answered meanwhile. Event 10005
// updates the status of a held last message; event 10031 creates the
// conversations of community topics from their last messages.
//
// The server's conversation notices (event 10003, a C2C message of
// sub-type 55) delete, pin, unpin and mark conversations and carry the
// conversation-group order data; events 10009, 10018 and 10020 bring the
// groups' revoke times and the receive options of groups and peers.
//
// Logic thread only (NotifyCenter calls it on the posting thread, the logic
// thread). Owned by ConversationManager; its collaborators are weak
// references handed over at Init.
#ifndef NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_H_
#define NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/notify/conversation_notify_handler_delegate.h"
#include "core/foundation/thread/turn_budget.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationStorage;
class NotifyCenter;

class ConversationNotifyHandler {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;

  static constexpr int32_t kNotifyMessageEvent = 10003;
  static constexpr int32_t kConversationMessageEvent = 10004;
  static constexpr int32_t kGroupRevokeTimeEvent = 10009;
  static constexpr int32_t kLastMessageFromServerEvent = 10010;
  static constexpr int32_t kGroupReceiveOptionEvent = 10018;
  static constexpr int32_t kUserReceiveOptionEvent = 10020;
  static constexpr int32_t kTopicLastMessageEvent = 10031;
  static constexpr int32_t kMessageStatusEvent = 10005;
  static constexpr int32_t kExcludedFromUnreadEvent = 10016;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;

  // Events 10004 and callers of AfterLastMessageUpdates handled before the
  // handler yields to the other tasks of the logic thread (about 30 ms of
  // work under AddressSanitizer on a busy machine).
  static constexpr size_t kUpdatesPerTurn = 100;

  explicit ConversationNotifyHandler(NotifyCenter* notify_center = nullptr);
  ~ConversationNotifyHandler();
  ConversationNotifyHandler(const ConversationNotifyHandler&) = delete;
  ConversationNotifyHandler& operator=(const ConversationNotifyHandler&) = delete;

  void SetDelegate(ConversationNotifyHandlerDelegate* delegate) { delegate_ = delegate; }
  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  void Uninit();

  // Event 10004. The events of one conversation are handled in the order
  // they came, one load of it at a time, at most kUpdatesPerTurn in a turn.
  void OnUpdateLastMessage(const im::ConversationKey& key, uint32_t source,
                           const std::shared_ptr<im::Message>& message);
  // Runs |done| once every event 10004 of |key| heard before this call has
  // been handled: at once when none waits (and this turn's share of events
  // is not spent). Always answered: also when their load fails, at Uninit
  // (the conversations whose events wait for a later turn take them then,
  // and the cache answers the loads under way) and when the handler goes.
  void AfterLastMessageUpdates(const im::ConversationKey& key, base::OnceClosure done);
  // Event 10005.
  void OnUpdateLastMessageStatus(const im::MessageKey& key, uint32_t status);
  // Event 10031: topic conversations from their last messages.
  void OnUpdateTopicLastMessageList(const std::vector<std::shared_ptr<im::Message>>& messages);
  // Event 10003: the conversation notices (C2C sub-type 55).
  void OnReceiveConversationNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);
  // Event 10009: group ID -> revoke time.
  void OnUpdateGroupRevokeTime(const std::map<std::string, uint64_t>& revoke_times);
  // Event 10018.
  void OnUpdateGroupReceiveOption(const std::string& group_id, uint32_t option);
  // Event 10020: user ID -> receive option.
  void OnUpdateUserReceiveMessageOption(const std::map<std::string, uint32_t>& options);

 private:
  // An event 10004 waiting for its conversation's load, or (|done| set) a
  // caller of AfterLastMessageUpdates.
  struct PendingUpdate {
    uint32_t source = 0;
    std::shared_ptr<im::Message> message;
    base::OnceClosure done;
  };
  static constexpr int32_t kMissingCacheCode = 7012;

  void UpdateServerConfig();
  void LoadForUpdates(const im::ConversationKey& key);
  // Handles the conversation's waiting events, as many as this turn's share
  // allows; the rest waits for a later turn.
  void OnLoadedForUpdates(im::ConversationKey key, int32_t code, const std::string& error,
                          const ConversationList& list);
  // The conversation's waiting events go on in a later turn.
  void Resume(const im::ConversationKey& key);
  // A new turn: the conversations cut short take up their events again, in
  // the order they were cut short.
  void ResumeUpdates();
  void HandleUpdateLastMessage(uint32_t source, std::shared_ptr<im::Message> message,
                               const std::shared_ptr<im::Conversation>& conversation);
  void HandleUpdateLastMessageStatus(im::MessageKey key, uint32_t status,
                                     const std::shared_ptr<im::Conversation>& conversation);
  void CountPushedC2CMessage(const im::Message& message, const std::string& message_id, const std::string& old_id,
                             im::Conversation* conversation);
  void UpdateGroupSequenceAndUnread(const im::Message& message, im::Conversation* conversation);
  void Store(const std::shared_ptr<im::Conversation>& conversation, bool was_local);
  void RegisterSystemNotifyEvents();

  void OnConversationDeletedNotify(const im::ConversationSystemElement& element);
  void OnReceiveConversationPlaceHeadNotify(const im::ConversationSystemElement& element, bool pin);
  void HandleConversationPlaceHeadNotify(bool pin, const ConversationList& conversations);
  void OnConversationMarkChangedNotify(const im::ConversationSystemElement& element);
  void HandleConversationMarkChanged(std::map<im::ConversationKey, im::ConversationItem> items,
                                     std::map<im::ConversationKey, uint64_t> flags,
                                     const ConversationList& conversations);
  void OnConversationGroupOrderDataNotify(const im::ConversationSystemElement& element);

  NotifyCenter* notify_center_;
  ConversationNotifyHandlerDelegate* delegate_ = nullptr;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool support_unread_count_for_meeting_ = false;
  bool listening_ = false;
  // By conversation, in the order they came: what waits for the load under
  // way (an entry exists from the load's start until what it answered and
  // what came meanwhile are handled).
  std::map<im::ConversationKey, std::deque<PendingUpdate>> pending_updates_;
  // The events handled this turn, and the conversations whose events wait
  // for the next one (no load of them under way), in the order they were
  // cut short.
  TurnBudget budget_{kUpdatesPerTurn};
  std::deque<im::ConversationKey> resuming_;

  // Binds the resumption of the session only; loads under way stay bound to
  // the handler and are answered after Uninit too.
  base::WeakPtrFactory<ConversationNotifyHandler> resume_weak_factory_{this};
  base::WeakPtrFactory<ConversationNotifyHandler> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_NOTIFY_HANDLER_H_
