/*
 * Gathers new and changed conversations into two keyed queues and hands them out in sorted
 * batches. The two Notify calls for them go through Enqueue, which filters, then either flushes at
 * once or arms that queue's timer; both ways end in Flush, which posts topics to the notify center
 * and gives the rest to the observer. While entries wait, event handlers and the UpdateQueued
 * calls edit them in place, so a batch carries the latest values. The observer must be set before
 * the first conversation is queued, because a batch flushed without one is dropped.
 */
#include "core/conversation/notify/conversation_event_notifier.h"

#include <algorithm>
#include <utility>

#include "core/conversation/notify/conversation_info_change.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// A community group that supports topics: its own conversation is not shown;
// the topics' conversations are (through the group module).
bool IsTopicSupportingGroup(const im::Conversation& conversation) {
  // The ID test lets a topic through even when its own is_topic is set; Flush routes it to the
  // group module later.
  return conversation.is_topic && !IsTopicID(conversation.group_id);
}

}  // namespace

ConversationEventNotifier::ConversationEventNotifier(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ConversationEventNotifier::~ConversationEventNotifier() {
  // Covers a notifier destroyed without Uninit. Conversations still queued are not delivered on
  // this path.
  for (int32_t event : {kUserProfileChangedEvent, kGroupInfoChangedEvent, kGroupNameCardEvent}) {
    notify_center_->Unregister(event, this);
  }
}

void ConversationEventNotifier::SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) {
  observer_ = std::move(observer);
}

void ConversationEventNotifier::Init() {
  // The bus and the timers hold weak pointers, so a callback that runs after destruction does
  // nothing.
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kUserProfileChangedEvent, this,
                           base::BindRepeating(&ConversationEventNotifier::HandleUserProfileChanged, weak));
  notify_center_->Register(kGroupInfoChangedEvent, this,
                           base::BindRepeating(&ConversationEventNotifier::HandleGroupInfoChanged, weak));
  notify_center_->Register(kGroupNameCardEvent, this,
                           base::BindRepeating(&ConversationEventNotifier::HandleGroupNameCards, weak));
}

void ConversationEventNotifier::Uninit() {
  for (int32_t event : {kUserProfileChangedEvent, kGroupInfoChangedEvent, kGroupNameCardEvent}) {
    notify_center_->Unregister(event, this);
  }
  // Nothing queued is lost at logout: it reaches the observer now.
  FlushNewConversation();
  // Flush has already emptied the queue, so stopping and clearing here only affects what the
  // observer queued again from inside its callback.
  new_timer_.Stop();
  new_queue_.clear();
  FlushConversationChanged();
  changed_timer_.Stop();
  changed_queue_.clear();
  // Reset last: with the flag already false, a conversation queued during the flushes above would
  // go out at once and set it again, and the first batch after the next Init would have to wait.
  delivered_once_ = false;
}

void ConversationEventNotifier::NotifyNewConversation(const ConversationList& conversations) {
  Enqueue(conversations, &new_queue_, &new_timer_, true);
}

void ConversationEventNotifier::NotifyConversationChanged(const ConversationList& conversations) {
  Enqueue(conversations, &changed_queue_, &changed_timer_, false);
}

void ConversationEventNotifier::Enqueue(const ConversationList& conversations, Queue* queue,
                                        base::OneShotTimer* timer, bool is_new) {
  for (const auto& conversation : conversations) {
    // The key decides the slot, so a conversation queued three times within one window leaves one
    // entry, holding the object passed last.
    if (!conversation || IsTopicSupportingGroup(*conversation) || conversation->IsXChatRoom()) continue;
    (*queue)[conversation->GetConversationKey()] = conversation;
  }
  // When everything was filtered out and nothing waits, return before the flag below is touched,
  // so the one immediate delivery is not spent on an empty batch.
  if (queue->empty()) return;
  // Both queues share this flag. If a new conversation goes out at 0 ms, a change queued at 10 ms
  // is not immediate and leaves at about 510 ms.
  if (!delivered_once_) {
    delivered_once_ = true;
    return Flush(queue, is_new);
  }
  // A running timer is not restarted: a batch goes out 500 ms after the
  // first conversation queued since the last delivery.
  if (timer->IsRunning()) return;
  timer->Start(FROM_HERE, base::TimeDelta::FromMilliseconds(kBatchDelayMs),
               base::BindOnce(is_new ? &ConversationEventNotifier::FlushNewConversation
                                     : &ConversationEventNotifier::FlushConversationChanged,
                              weak_factory_.GetWeakPtr()));
}

void ConversationEventNotifier::FlushNewConversation() { Flush(&new_queue_, true); }

void ConversationEventNotifier::FlushConversationChanged() { Flush(&changed_queue_, false); }

void ConversationEventNotifier::Flush(Queue* queue, bool is_new) {
  // A timer can fire on an empty queue, for example when NotifyConversationDeleted has removed its
  // entries in the meantime.
  if (queue->empty()) return;
  ConversationList taken;
  taken.reserve(queue->size());
  for (auto& [key, conversation] : *queue) taken.push_back(std::move(conversation));
  // Cleared before anything is called: the entries are null after the move and UpdateQueued would
  // dereference them, and an observer that queues more conversations must find an empty queue.
  queue->clear();
  // Active times 5, 9, 7 go out as 9, 7, 5; equal times keep the key order of the map.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const auto& a, const auto& b) { return a->active_time > b->active_time; });
  ConversationList topics;
  ConversationList app_list;
  for (const auto& conversation : taken) {
    if (IsTopicID(conversation->group_id)) {
      topics.push_back(conversation);
    } else {
      // The app gets its own copy, while topics are posted as the shared objects themselves.
      app_list.push_back(std::shared_ptr<im::Conversation>(conversation->Clone()));
    }
  }
  if (!topics.empty()) notify_center_->Post(kTopicConversationEvent, topics);
  std::shared_ptr<im::IMConversationObserver> observer = observer_.lock();
  // Topics have been posted by now, so they go out even without an observer.
  if (app_list.empty() || !observer) return;
  if (is_new) {
    observer->OnNewConversation(app_list);
  } else {
    observer->OnConversationChanged(app_list);
  }
}

void ConversationEventNotifier::NotifyConversationDeleted(const std::vector<im::ConversationKey>& keys) {
  // The sets fold duplicate IDs for the event, while the observer receives |keys| as passed. Keys
  // of a type other than 1 or 2 reach only the observer.
  std::set<std::string> user_ids;
  std::set<std::string> group_ids;
  for (const im::ConversationKey& key : keys) {
    if (key.conversation_type == 1) user_ids.insert(key.conversation_id);
    if (key.conversation_type == 2) group_ids.insert(key.conversation_id);
    // Without this, a change queued at 0 ms and deleted at 200 ms would be reported again at 500
    // ms.
    new_queue_.erase(key);
    changed_queue_.erase(key);
  }
  if (!user_ids.empty() || !group_ids.empty()) notify_center_->Post(kConversationDeletedEvent, user_ids, group_ids);
  std::shared_ptr<im::IMConversationObserver> observer = observer_.lock();
  if (!keys.empty() && observer) observer->OnConversationDeleted(keys);
}

template <typename Change>
void ConversationEventNotifier::UpdateQueued(const im::ConversationKey& key, Change change) {
  // Both queues may hold the same object, so |change| can run twice on it and must give the same
  // result the second time.
  for (Queue* queue : {&new_queue_, &changed_queue_}) {
    auto it = queue->find(key);
    if (it != queue->end()) change(it->second.get());
  }
}

void ConversationEventNotifier::UpdateQueuedLastMessage(const std::shared_ptr<im::Message>& message) {
  UpdateQueued(GetConversationKeyOfMessage(message.get()), [&message](im::Conversation* conversation) {
    if (conversation->last_message) {
      if (IsMessageNewer(conversation->last_message.get(), message.get())) return;
    } else if (!message) {
      return;
    }
    conversation->SetLastMessage(message);
  });
}

void ConversationEventNotifier::UpdateQueuedC2CReceiptTime(const im::ConversationKey& key, uint64_t time) {
  UpdateQueued(key, [time](im::Conversation* conversation) {
    // With 100 stored, a late 90 leaves 100 and a 120 replaces it.
    conversation->c2c_receipt_timestamp = std::max(conversation->c2c_receipt_timestamp, time);
  });
}

void ConversationEventNotifier::UpdateQueuedGroupRevokeTime(const im::ConversationKey& key, uint64_t time) {
  // Unlike the receipt time, the value passed last wins, even a smaller one.
  UpdateQueued(key, [time](im::Conversation* conversation) { conversation->group_revoke_timestamp = time; });
}

void ConversationEventNotifier::NotifyConversationGroupOrderDataChanged(const std::string& order_data) {
  // Not queued, so it can overtake conversations still waiting in a batch.
  if (std::shared_ptr<im::IMConversationObserver> observer = observer_.lock()) {
    observer->OnExperimentalNotify(order_data);
  }
}

void ConversationEventNotifier::HandleUserProfileChanged(const UserProfileChanges& changes, bool /*flag*/) {
  for (const auto& entry : changes) {
    const std::vector<im::UserInfoItem>& items = entry.second;
    // Type 1 keys carry user IDs. A user without a queued conversation is skipped here.
    UpdateQueued(im::ConversationKey(1, entry.first), [&items](im::Conversation* conversation) {
      ConversationInfoChange::ApplyUserProfile(items, conversation);
    });
  }
}

void ConversationEventNotifier::HandleGroupInfoChanged(const GroupInfoChanges& changes) {
  for (const auto& entry : changes) {
    const im::GroupInfoModifyParam& change = entry.second;
    // |change| can be captured by reference because UpdateQueued runs the lambda before it
    // returns.
    UpdateQueued(im::ConversationKey(2, entry.first), [&change](im::Conversation* conversation) {
      ConversationInfoChange::ApplyGroupInfo(change, conversation);
    });
  }
}

void ConversationEventNotifier::HandleGroupNameCards(const GroupNameCards& name_cards) {
  for (const auto& entry : name_cards) {
    const std::string& name_card = entry.second;
    UpdateQueued(im::ConversationKey(2, entry.first),
                 [&name_card](im::Conversation* conversation) { conversation->group_self_name_card = name_card; });
  }
}
