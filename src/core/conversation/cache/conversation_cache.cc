/*
 * Keeps recently used conversations in memory and loads the ones it lacks from the storage. A
 * request becomes a task in queue_: Load takes what is cached, OnRead and OnSupplied bring in the
 * rest, and AnswerReady hands out results so that tasks sharing a key answer in the order they
 * came. Through reading_ and waiting_ several tasks share one read of a key. Most updates go
 * through ForEachCopy, which reaches cached, queued and still unread conversations alike. Init
 * starts the listening; Uninit ends it and answers the queued tasks with an error.
 */
#include "core/conversation/cache/conversation_cache.h"

#include <algorithm>
#include <utility>

#include "core/conversation/notify/conversation_info_change.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kServerConfigUpdatedEvent = 10023;
// StopListening unregisters by this list, so an event registered in Init must be listed here too,
// or its handler stays registered after the cache has stopped.
constexpr int32_t kInfoEvents[] = {kServerConfigUpdatedEvent, ConversationInfoChange::kUserProfileChangedEvent,
                                   ConversationInfoChange::kGroupInfoChangedEvent,
                                   ConversationInfoChange::kGroupNameCardEvent};

// One process-wide access counter: later accesses get larger stamps.
uint64_t NextAccessStamp() {
  // The counter has no lock, so calls must not overlap between threads. ShrinkCache evicts in the
  // order of these stamps, lowest first.
  static uint64_t counter = 0;
  return counter++;
}

}  // namespace

ConversationCache::ConversationCache(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}
ConversationCache::~ConversationCache() { StopListening(); }

// May be called again: the capacity is read anew each time, while listening_ keeps the handlers
// from being registered twice. After Uninit it must run again before events reach the cache.
void ConversationCache::Init() {
  ReadCapacity();
  if (listening_) return;
  listening_ = true;
  // Profile and group changes reach the cached conversations and the queued
  // tasks' results, so that nothing handed out later carries the old names.
  auto weak = weak_factory_.GetWeakPtr();
  NotifyCenter* events = notify_center_;
  events->Register(kServerConfigUpdatedEvent, this, base::BindRepeating(&ConversationCache::ReadCapacity, weak));
  events->Register(ConversationInfoChange::kUserProfileChangedEvent, this,
                   base::BindRepeating(&ConversationCache::OnUserProfileChanged, weak));
  events->Register(ConversationInfoChange::kGroupInfoChangedEvent, this,
                   base::BindRepeating(&ConversationCache::OnGroupInfoChanged, weak));
  events->Register(ConversationInfoChange::kGroupNameCardEvent, this,
                   base::BindRepeating(&ConversationCache::OnGroupNameCards, weak));
}

void ConversationCache::StopListening() {
  if (!listening_) return;
  listening_ = false;
  for (int32_t event : kInfoEvents) notify_center_->Unregister(event, this);
}

void ConversationCache::OnUserProfileChanged(const ConversationInfoChange::UserProfileChanges& changes, bool) {
  for (const auto& entry : changes) {
    const std::vector<im::UserInfoItem>& items = entry.second;
    // The items are captured by value because the change may be kept in a task's deferred list and
    // run long after this event has returned. Key type 1 goes with a user ID, type 2 in the
    // handlers below with a group ID.
    ForEachCopy(im::ConversationKey(1, entry.first), [items](im::Conversation* conversation) {
      ConversationInfoChange::ApplyUserProfile(items, conversation);
    });
  }
}

void ConversationCache::OnGroupInfoChanged(const ConversationInfoChange::GroupInfoChanges& changes) {
  for (const auto& entry : changes) {
    const im::GroupInfoModifyParam& change = entry.second;
    ForEachCopy(im::ConversationKey(2, entry.first), [change](im::Conversation* conversation) {
      ConversationInfoChange::ApplyGroupInfo(change, conversation);
    });
  }
}

void ConversationCache::OnGroupNameCards(const ConversationInfoChange::GroupNameCards& name_cards) {
  for (const auto& entry : name_cards) {
    const std::string& name_card = entry.second;
    ForEachCopy(im::ConversationKey(2, entry.first),
                [name_card](im::Conversation* conversation) { conversation->group_self_name_card = name_card; });
  }
}

void ConversationCache::Uninit() {
  StopListening();
  std::list<TaskPtr> queue;
  // The queue and the maps are emptied before any callback runs, so a callback that looks into the
  // cache finds it already cleared.
  queue.swap(queue_);
  askers_.clear();
  reading_.clear();
  waiting_.clear();
  entries_.clear();
  // The steps still under way belong to the session that ended: their late
  // answers must not run into the next user's queue and cache.
  weak_factory_.InvalidateWeakPtrs();
  // A load asked from one of these answers would read for the session that
  // ends: it is answered as they are.
  stopping_ = true;
  for (const TaskPtr& task : queue) {
    // An AnswerReady loop further up the call stack may still hold this task. The cleared flag
    // makes that loop pass over it, so its callback is not run twice.
    task->queued = false;
    if (task->callback) std::move(task->callback).Run(kInterruptedCode, "interrupt by uninit", {});
  }
  stopping_ = false;
}

void ConversationCache::ReadCapacity() {
  capacity_ = static_cast<uint32_t>(SystemConfig::GetInstance()->GetServerConfigUInt64("conversation_cache_count_max"));
  // A configured 0 is replaced by a default that depends on whether the storage is disabled. A
  // lower capacity evicts nothing here; it takes effect at the next ShrinkCache.
  if (capacity_ == 0) {
    capacity_ = UserConfig::GetInstance()->IsStorageDisabled() ? kDefaultCapacityWithoutStorage : kDefaultCapacity;
  }
}

void ConversationCache::GetConversationList(const std::vector<im::ConversationKey>& keys, ListCallback callback) {
  auto task = std::make_shared<ConversationLoadTask>();
  // Duplicates fall together here: a request for A, B and A loads and answers two conversations.
  task->pending_keys.insert(keys.begin(), keys.end());
  task->callback = std::move(callback);
  ExecuteTask(std::move(task));
}

// The load's code and text are dropped. When it fails, as on Uninit or with a full queue, the list
// is empty and the caller gets a conversation that carries only the key.
void ConversationCache::GetConversation(const im::ConversationKey& key, ConversationCallback callback) {
  GetConversationList(
      {key}, base::BindOnce(
                 [](im::ConversationKey key, ConversationCallback callback, int32_t, const std::string&,
                    const ConversationList& list) {
                   if (!callback) return;
                   if (!list.empty()) return std::move(callback).Run(list.front());
                   auto empty = std::make_shared<im::Conversation>();
                   empty->SetConversationKey(key);
                   std::move(callback).Run(empty);
                 },
                 key, std::move(callback)));
}

// Looks without loading: keys that are not cached are left out, and the access stamps stay as they
// are, so a look does not save an entry from eviction.
ConversationCache::ConversationMap ConversationCache::GetCachedConversationList(
    const std::vector<im::ConversationKey>& keys) const {
  ConversationMap found;
  for (const auto& key : keys) {
    auto it = entries_.find(key);
    if (it != entries_.end()) found[key] = it->second.conversation;
  }
  return found;
}

void ConversationCache::ExecuteTask(TaskPtr task) {
  if (stopping_) {
    if (task->callback) std::move(task->callback).Run(kInterruptedCode, "interrupt by uninit", {});
    return;
  }
  // With a limit of 3, the third queued task is still taken and a fourth is refused. The refusal
  // runs the callback before the request returns.
  if (queue_.size() >= max_queued_tasks_) {
    NEROVA_LOG(kLogWarn, "out of limit count(%zu), API calls are too frequent", max_queued_tasks_);
    if (task->callback) std::move(task->callback).Run(kTooFrequentCode, "API calls are too frequent", {});
    return;
  }
  task->keys.assign(task->pending_keys.begin(), task->pending_keys.end());
  // askers_ counts the queued tasks that name a key, whether it is loaded yet or not. The count
  // falls again only in Answer.
  for (const auto& key : task->keys) ++askers_[key];
  // A list iterator stays valid while other tasks come and go, so Answer can erase by it. Both
  // place and queued must be set before Load, which can run through to the answer if the storage
  // calls back at once.
  task->place = queue_.insert(queue_.end(), task);
  task->queued = true;
  Load(task);
  // Only this task can have become ready: it answers now when it has all
  // its conversations and no other task asks for one of its keys.
  if (task->queued && task->pending_keys.empty() && AsksAlone(*task)) {
    Answer(task);
  } else if (answering_) {
    // Queued from an answer of AnswerReady's loop: the loop looks again.
    answer_again_ = true;
  }
}

// Settles each pending key in one of three ways: an invalid or cached key gets its object at once
// and leaves the set, a key under read is waited for, and the others go to the storage in one
// call. EndRead runs it again for a task whose shared read found nothing.
void ConversationCache::Load(const TaskPtr& task) {
  std::vector<im::ConversationKey> to_read;
  for (auto it = task->pending_keys.begin(); it != task->pending_keys.end();) {
    if (!it->IsValid()) {
      auto empty = std::make_shared<im::Conversation>();
      empty->SetConversationKey(*it);
      task->result.push_back(std::move(empty));
      it = task->pending_keys.erase(it);
      continue;
    }
    auto found = entries_.find(*it);
    if (found != entries_.end()) {
      found->second.stamp = NextAccessStamp();
      task->result.push_back(found->second.conversation);
      it = task->pending_keys.erase(it);
      continue;
    }
    if (reading_.count(*it) != 0) {
      // Another task reads it: this one takes what that read finds.
      waiting_[*it].push_back(task);
    } else {
      // to_read follows the order of pending_keys. The binary_search calls in OnRead and
      // OnSupplied need that order to be ascending.
      to_read.push_back(*it);
    }
    ++it;
  }
  if (to_read.empty()) return;
  auto storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    // No keys are passed, because those in to_read are not in reading_ yet and nobody can be
    // waiting for this read.
    return Fail(task, {}, kMissingCollaboratorCode, "invalid conversation_storage_");
  }
  // Entered before the call, so that an answer given within the call finds the keys there and
  // EndRead can take them out.
  reading_.insert(to_read.begin(), to_read.end());
  std::vector<im::ConversationKey> keys = to_read;
  storage->GetConversationList(
      to_read, base::BindOnce(&ConversationCache::OnRead, weak_factory_.GetWeakPtr(), task, std::move(keys)));
}

void ConversationCache::OnRead(TaskPtr task, std::vector<im::ConversationKey> keys, int32_t /*code*/,
                               const std::string& /*message*/, ConversationList conversations) {
  // A failed read counts as a read that found nothing: the keys become empty
  // conversations.
  std::set<im::ConversationKey> missing(keys.begin(), keys.end());
  for (const auto& conversation : conversations) missing.erase(conversation->GetConversationKey());
  for (const auto& key : missing) {
    auto empty = std::make_shared<im::Conversation>();
    empty->SetConversationKey(key);
    conversations.push_back(std::move(empty));
  }
  // The updates made while the rows were read, in the order they came.
  std::vector<std::pair<im::ConversationKey, ConversationLoadTask::Change>> deferred;
  deferred.swap(task->deferred);
  for (auto& entry : deferred) {
    // One task may get its keys from several reads. If this read brings A and B comes from another
    // one, a change for B goes back to the deferred list.
    if (!std::binary_search(keys.begin(), keys.end(), entry.first)) {
      task->deferred.push_back(std::move(entry));
      continue;
    }
    for (const auto& conversation : conversations) {
      if (conversation->GetConversationKey() == entry.first) entry.second(conversation.get());
    }
  }
  // From here until OnSupplied the objects sit in loading, where ForEachCopy changes them
  // directly, so an update made during the supplement is not lost.
  task->loading.insert(task->loading.end(), conversations.begin(), conversations.end());
  auto supplement = info_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "invalid conversation_info_supplement_");
    Fail(task, keys, kMissingCollaboratorCode, "invalid conversation_info_supplement_");
    return AnswerReady();
  }
  supplement->SupplyConversationInfo(
      conversations, ConversationInfoSupplement::kSupplyAll,
      base::BindOnce(&ConversationCache::OnSupplied, weak_factory_.GetWeakPtr(), task, std::move(keys)));
}

void ConversationCache::OnSupplied(TaskPtr task, std::vector<im::ConversationKey> keys, int32_t /*code*/,
                                   const std::string& /*message*/, ConversationList conversations) {
  auto& loading = task->loading;
  // Only the objects of this read leave loading, since another read of the same task may still be
  // under way.
  loading.erase(std::remove_if(loading.begin(), loading.end(),
                               [&](const std::shared_ptr<im::Conversation>& conversation) {
                                 return std::binary_search(keys.begin(), keys.end(),
                                                           conversation->GetConversationKey());
                               }),
                loading.end());
  // What was read goes ahead of what Load found in the cache: with C cached and A and B read, the
  // result is A, B, C. Callers get no promise of the order they asked in.
  task->result.insert(task->result.begin(), conversations.begin(), conversations.end());
  for (const auto& conversation : conversations) {
    im::ConversationKey key = conversation->GetConversationKey();
    // An entry put in meanwhile, for instance by UpdateConversationList, is kept rather than
    // replaced; the task answers with the object of its own read.
    if (!key.IsValid() || entries_.count(key) != 0) continue;
    entries_[key] = Entry{conversation, NextAccessStamp()};
  }
  for (const auto& key : keys) task->pending_keys.erase(key);
  // Waiting tasks are served before AnswerReady, so that one completed by this read can answer in
  // the same pass. Callbacks come last, when the cache and the queue are settled.
  EndRead(task, keys, conversations);
  ShrinkCache();
  AnswerReady();
}

// Releases the keys of a finished read and passes its objects to the tasks that waited for them.
// An empty list of conversations, as Fail gives, sends those tasks to read for themselves.
void ConversationCache::EndRead(const TaskPtr& task, const std::vector<im::ConversationKey>& keys,
                                const ConversationList& conversations) {
  std::vector<TaskPtr> to_load;
  for (const auto& key : keys) {
    reading_.erase(key);
    auto waiting = waiting_.find(key);
    if (waiting == waiting_.end()) continue;
    std::vector<std::weak_ptr<ConversationLoadTask>> waiters = std::move(waiting->second);
    // Taken out of the map first, so that tasks which ask again below start a fresh list for the
    // key.
    waiting_.erase(waiting);
    std::shared_ptr<im::Conversation> found;
    for (const auto& conversation : conversations) {
      if (conversation->GetConversationKey() == key) found = conversation;
    }
    // In the order they asked.
    for (const auto& weak : waiters) {
      TaskPtr other = weak.lock();
      // A task can stand in a list twice, because a repeated Load enters it again for each key
      // still under read. The first entry removes the key from pending_keys, and this test then
      // skips the second, so the result does not get the object twice.
      if (!other || other == task || !other->queued || other->pending_keys.count(key) == 0) continue;
      if (!found) {
        // Not found by that read (it failed): this task reads it itself.
        to_load.push_back(other);
        continue;
      }
      other->pending_keys.erase(key);
      other->result.push_back(found);
      // The updates made meanwhile reached the read's conversation.
      auto& deferred = other->deferred;
      deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                    [&](const auto& entry) { return entry.first == key; }),
                     deferred.end());
    }
  }
  // Loading waits until all keys are released. If tasks 2 and 3 both still need A, the first Load
  // starts a read of A and the second finds A in reading_ and waits for it.
  for (const TaskPtr& other : to_load) {
    if (other->queued) Load(other);
  }
}

void ConversationCache::Fail(const TaskPtr& task, const std::vector<im::ConversationKey>& keys, int32_t code,
                             const std::string& message) {
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  // A collaborator that is gone stays gone: the task ends with the failure
  // instead of being taken up again.
  if (task->code == 0) {
    task->code = code;
    task->message = message;
  }
  // With nothing pending the task counts as ready, and other reads it waited for pass it over.
  // Fail does not answer it; that is left to ExecuteTask or AnswerReady.
  task->pending_keys.clear();
  EndRead(task, keys, {});
}

// Expects a queued task, which counts once for each of its own keys; a count of 2 or more means
// that another task names the key too.
bool ConversationCache::AsksAlone(const ConversationLoadTask& task) const {
  for (const auto& key : task.keys) {
    auto askers = askers_.find(key);
    if (askers != askers_.end() && askers->second > 1) return false;
  }
  return true;
}

void ConversationCache::AnswerReady() {
  if (answering_) {
    // A callback has led back in here. The outer loop takes another round instead of answering
    // tasks from within an answer.
    answer_again_ = true;
    return;
  }
  answering_ = true;
  do {
    answer_again_ = false;
    // A task answers when it has its conversations and each earlier task of
    // one of its keys answers before it.
    std::vector<TaskPtr> ready;
    // Holds the keys of the tasks that must still wait. With task 1 {A, B} unfinished, task 2 {B}
    // and task 3 {C} complete, task 2 is held back by B while task 3 answers. Task 2 then blocks
    // its own keys for those behind it.
    std::set<im::ConversationKey> blocked;
    for (const TaskPtr& task : queue_) {
      bool go = task->pending_keys.empty();
      for (auto key = task->keys.begin(); go && key != task->keys.end(); ++key) go = blocked.count(*key) == 0;
      if (go) {
        ready.push_back(task);
      } else {
        blocked.insert(task->keys.begin(), task->keys.end());
      }
    }
    // The ready tasks were collected first because the callbacks may add to queue_ or empty it,
    // which would upset a loop over the queue itself.
    for (const TaskPtr& task : ready) {
      // Uninit may have answered it meanwhile.
      if (task->queued) Answer(task);
    }
  } while (answer_again_);
  answering_ = false;
}

void ConversationCache::Answer(const TaskPtr& task) {
  // The task leaves the queue before its callback runs, so a callback may start a new load or call
  // Uninit without this task being met again. The caller must hold its own pointer, as the queue's
  // is dropped here.
  queue_.erase(task->place);
  task->queued = false;
  for (const auto& key : task->keys) {
    auto askers = askers_.find(key);
    if (askers != askers_.end() && --askers->second == 0) askers_.erase(askers);
  }
  if (task->callback) {
    if (task->code != 0) {
      std::move(task->callback).Run(task->code, task->message, {});
      return;
    }
    std::move(task->callback).Run(0, "OK", task->result);
  }
  // The delegate hears of successful, non-empty loads only, after the callback, and also when the
  // task had no callback.
  if (task->code == 0 && !task->result.empty() && delegate_ != nullptr) {
    delegate_->OnConversationListLoaded(task->result);
  }
}

void ConversationCache::ShrinkCache() {
  if (entries_.size() <= capacity_) return;
  std::vector<std::pair<uint64_t, im::ConversationKey>> by_stamp;
  by_stamp.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) by_stamp.emplace_back(entry.stamp, key);
  std::sort(by_stamp.begin(), by_stamp.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Eviction goes down to half, not just to the limit, so that the sort is not repeated at each
  // new entry. With a capacity of 100, the 101st entry causes the 51 oldest to go and 50 to stay.
  const size_t keep = capacity_ / 2;
  for (const auto& [stamp, key] : by_stamp) {
    if (entries_.size() <= keep) break;
    entries_.erase(key);
  }
}

// Applies a change wherever the conversation is held. The cache and several tasks may share one
// object, so the change can run on it more than once and must give the same outcome each time:
// setting a value is fine, adding to one is not.
void ConversationCache::ForEachCopy(const im::ConversationKey& key, const ConversationLoadTask::Change& change) {
  auto it = entries_.find(key);
  if (it != entries_.end()) change(it->second.conversation.get());
  for (const TaskPtr& task : queue_) {
    bool applied = false;
    for (const ConversationList* list : {&task->result, &task->loading}) {
      for (const auto& conversation : *list) {
        if (conversation->GetConversationKey() != key) continue;
        change(conversation.get());
        applied = true;
      }
    }
    // Still to be read (or taken from another task's read).
    if (!applied && task->pending_keys.count(key) != 0) task->deferred.emplace_back(key, change);
  }
}

void ConversationCache::UpdateLastMessage(const std::shared_ptr<im::Message>& message) {
  if (!message) return;
  ForEachCopy(GetConversationKeyOfMessage(message.get()), [message](im::Conversation* conversation) {
    // Keeps the held message when IsMessageNewer favours it, so a message that arrives late does
    // not displace it.
    if (IsMessageNewer(conversation->last_message.get(), message.get())) return;
    conversation->SetLastMessage(message);
  });
}

void ConversationCache::UpdateC2CUnreadInfo(const C2CUnreadInfo& info) {
  ForEachCopy(im::ConversationKey(1, info.user_id), [info](im::Conversation* conversation) {
    conversation->c2c_read_timestamp = info.message_read_timestamp;
    conversation->unread_message_count = info.unread_message_count;
  });
}

void ConversationCache::UpdateGroupUnreadInfo(const GroupUnreadInfo& info) {
  ForEachCopy(im::ConversationKey(2, info.group_id), [info](im::Conversation* conversation) {
    conversation->group_latest_sequence = info.group_latest_sequence;
    conversation->group_read_sequence = info.group_read_sequence;
    conversation->group_ignored_unread_sequence_count = info.ignored_unread_sequence_count;
    const uint64_t seen = info.group_read_sequence + info.ignored_unread_sequence_count;
    // With latest 120, read 100 and 5 ignored, seen is 105 and 15 stay unread. If seen exceeds
    // latest, the unsigned subtraction would wrap to a huge number, so the old count is left.
    if (seen <= info.group_latest_sequence) conversation->unread_message_count = info.group_latest_sequence - seen;
    auto& mentions = conversation->group_at_info_list;
    mentions.erase(std::remove_if(mentions.begin(), mentions.end(),
                                  [&](const im::GroupAtInfo& at) {
                                    // A mention at the read sequence counts as read: after reading
                                    // up to 100, the one at 100 goes and the one at 101 stays.
                                    return at.at_message_sequence <= info.group_read_sequence;
                                  }),
                   mentions.end());
  });
}

void ConversationCache::UpdateC2CReceiptTime(const im::ConversationKey& key, uint64_t time) {
  // A late or repeated receipt never lowers a newer one.
  ForEachCopy(key, [time](im::Conversation* conversation) {
    conversation->c2c_receipt_timestamp = std::max(conversation->c2c_receipt_timestamp, time);
  });
}

void ConversationCache::UpdateGroupRevokeTime(const im::ConversationKey& key, uint64_t time) {
  // The given time replaces the old one even if it is lower, unlike the receipt time above.
  ForEachCopy(key, [time](im::Conversation* conversation) { conversation->group_revoke_timestamp = time; });
}

void ConversationCache::UpdateConversationMark(const im::ConversationKey& key, uint64_t mark) {
  ForEachCopy(key, [mark](im::Conversation* conversation) { conversation->mark_value = mark; });
}

void ConversationCache::UpdateConversationCustomData(const im::ConversationKey& key, const std::string& data) {
  ForEachCopy(key, [data](im::Conversation* conversation) { conversation->custom_data = data; });
}

void ConversationCache::UpdateConversationGroup(const im::ConversationKey& key, const std::set<uint64_t>& group_ids,
                                                const std::set<std::string>& group_names) {
  ForEachCopy(key, [group_ids, group_names](im::Conversation* conversation) {
    conversation->conversation_group_ids = group_ids;
    conversation->conversation_group_names = group_names;
  });
}

void ConversationCache::UpdateConversationList(const ConversationList& conversations) {
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    im::ConversationKey key = conversation->GetConversationKey();
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      // The caller's object itself goes into the cache, so whatever the caller changes in it later
      // shows here as well.
      if (key.IsValid()) entries_[key] = Entry{conversation, NextAccessStamp()};
    } else if (it->second.conversation != conversation) {
      // The content is assigned into the held object instead of swapping the pointer, so those who
      // were given that object earlier see the update.
      it->second.conversation->Assign(conversation);
    }
    for (const TaskPtr& task : queue_) {
      for (const auto& queued : task->result) {
        if (queued != conversation && queued->GetConversationKey() == key) queued->Assign(conversation);
      }
    }
  }
  ShrinkCache();
}

void ConversationCache::RemoveConversationList(const std::vector<im::ConversationKey>& keys) {
  // Only the cache forgets these keys; queued tasks keep their objects and still answer with them.
  for (const auto& key : keys) entries_.erase(key);
}
