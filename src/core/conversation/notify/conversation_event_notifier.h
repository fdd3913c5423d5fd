// ConversationEventNotifier: the one road by which new, changed and deleted
// conversations reach the app's conversation observer. Components hand it
// conversations as they change; it keeps one entry per conversation in a new
// and a changed queue and delivers each queue in one batch at most every
// 500 ms (the first batch after Init at once), highest active-time word
// first, as copies. Deletions go out at once and drop the queued entries of
// their keys. Topic conversations go to the group module as event 10027
// instead, chat-room and topic-supporting groups are never reported.
// Profile, group and name-card events (10014, 10015, 10036) update the
// queued conversations before they go out.
//
// Logic thread only: callers, event handlers and both timers run there.
// Owned (shared) by ConversationManager; the queues hold the callers' own
// objects, so a later change to one reaches the delivery.
#ifndef NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_EVENT_NOTIFIER_H_
#define NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_EVENT_NOTIFIER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_conversation_observer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/message/message.h"
#include "core/conversation/notify/conversation_info_change.h"
#include "core/model/user/user_info_item.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/time_delta.h"
#include "platform/base/weak_ptr.h"

class NotifyCenter;

class ConversationEventNotifier {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  // The profile, group and name-card events and their payloads are the ones
  // the cache applies too.
  using UserProfileChanges = ConversationInfoChange::UserProfileChanges;
  using GroupInfoChanges = ConversationInfoChange::GroupInfoChanges;
  using GroupNameCards = ConversationInfoChange::GroupNameCards;

  static constexpr int32_t kUserProfileChangedEvent = ConversationInfoChange::kUserProfileChangedEvent;
  static constexpr int32_t kGroupInfoChangedEvent = ConversationInfoChange::kGroupInfoChangedEvent;
  static constexpr int32_t kTopicConversationEvent = 10027;
  static constexpr int32_t kConversationDeletedEvent = 10034;
  static constexpr int32_t kGroupNameCardEvent = ConversationInfoChange::kGroupNameCardEvent;
  static constexpr int64_t kBatchDelayMs = 500;

  // |notify_center| null: the process-wide bus.
  explicit ConversationEventNotifier(NotifyCenter* notify_center = nullptr);
  virtual ~ConversationEventNotifier();
  ConversationEventNotifier(const ConversationEventNotifier&) = delete;
  ConversationEventNotifier& operator=(const ConversationEventNotifier&) = delete;

  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer);
  // Subscribes the profile, group and name-card events.
  void Init();
  // Unsubscribes, delivers both queues now and stops the timers; the next
  // delivery after Init goes out at once again.
  void Uninit();

  void NotifyNewConversation(const ConversationList& conversations);
  void NotifyConversationChanged(const ConversationList& conversations);
  // Posts 10034 and calls the observer at once; drops queued entries.
  void NotifyConversationDeleted(const std::vector<im::ConversationKey>& keys);
  // The queued conversation of the message takes it as last message unless
  // it holds a newer one.
  void UpdateQueuedLastMessage(const std::shared_ptr<im::Message>& message);
  // A receipt time only ever moves forward.
  void UpdateQueuedC2CReceiptTime(const im::ConversationKey& key, uint64_t time);
  void UpdateQueuedGroupRevokeTime(const im::ConversationKey& key, uint64_t time);
  // The conversation-group order data, to the observer at once.
  void NotifyConversationGroupOrderDataChanged(const std::string& order_data);

  void FlushNewConversation();
  void FlushConversationChanged();

 private:
  using Queue = std::map<im::ConversationKey, std::shared_ptr<im::Conversation>>;

  void Enqueue(const ConversationList& conversations, Queue* queue, base::OneShotTimer* timer, bool is_new);
  void Flush(Queue* queue, bool is_new);
  // Runs |change| on the queued conversation of |key| in both queues.
  template <typename Change>
  void UpdateQueued(const im::ConversationKey& key, Change change);

  void HandleUserProfileChanged(const UserProfileChanges& changes, bool flag);
  void HandleGroupInfoChanged(const GroupInfoChanges& changes);
  void HandleGroupNameCards(const GroupNameCards& name_cards);

  NotifyCenter* const notify_center_;
  std::weak_ptr<im::IMConversationObserver> observer_;
  base::OneShotTimer new_timer_;
  Queue new_queue_;
  base::OneShotTimer changed_timer_;
  Queue changed_queue_;
  bool delivered_once_ = false;

  base::WeakPtrFactory<ConversationEventNotifier> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_EVENT_NOTIFIER_H_
