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
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr int32_t kServerConfigUpdatedEvent = 10023;
constexpr int32_t kInfoEvents[] = {kServerConfigUpdatedEvent, ConversationInfoChange::kUserProfileChangedEvent,
                                   ConversationInfoChange::kGroupInfoChangedEvent,
                                   ConversationInfoChange::kGroupNameCardEvent};

// One process-wide access counter: later accesses get larger stamps.
uint64_t NextAccessStamp() {
  static uint64_t counter = 0;
  return counter++;
}

}  // namespace

ConversationCache::ConversationCache(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}
ConversationCache::~ConversationCache() { StopListening(); }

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
  std::deque<TaskPtr> queue;
  queue.swap(queue_);
  running_ = false;
  draining_ = false;
  for (const TaskPtr& task : queue) {
    if (task->callback) std::move(task->callback).Run(kInterruptedCode, "interrupt by uninit", {});
  }
  waiting_.clear();
  entries_.clear();
  // The steps still under way belong to the session that ended: their late
  // answers must not run into the next user's queue and cache.
  weak_factory_.InvalidateWeakPtrs();
}

void ConversationCache::ReadCapacity() {
  capacity_ = static_cast<uint32_t>(SystemConfig::GetInstance()->GetServerConfigUInt64("conversation_cache_count_max"));
  if (capacity_ == 0) {
    capacity_ = UserConfig::GetInstance()->IsStorageDisabled() ? kDefaultCapacityWithoutStorage : kDefaultCapacity;
  }
}

void ConversationCache::GetConversationList(const std::vector<im::ConversationKey>& keys, ListCallback callback) {
  auto task = std::make_shared<ConversationLoadTask>();
  task->pending_keys.insert(keys.begin(), keys.end());
  task->callback = std::move(callback);
  ExecuteTask(std::move(task));
}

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
  if (queue_.size() >= max_queued_tasks_) {
    NEROVA_LOG(kLogWarn, "out of limit count(%zu), API calls are too frequent", max_queued_tasks_);
    if (task->callback) std::move(task->callback).Run(kTooFrequentCode, "API calls are too frequent", {});
    return;
  }
  queue_.push_back(task);
  for (const auto& key : task->pending_keys) waiting_[key].push_back(task);
  if (running_) return;
  running_ = true;
  GetConversationListFromCache(task);
}

void ConversationCache::GetConversationListFromCache(const TaskPtr& task) {
  if (!running_) {
    NEROVA_LOG(kLogWarn, "interrupt by uninit");
    return;
  }
  for (auto it = task->pending_keys.begin(); it != task->pending_keys.end();) {
    if (!it->IsValid()) {
      auto empty = std::make_shared<im::Conversation>();
      empty->SetConversationKey(*it);
      task->result.push_back(std::move(empty));
      it = task->pending_keys.erase(it);
      continue;
    }
    auto found = entries_.find(*it);
    if (found == entries_.end()) {
      ++it;
      continue;
    }
    found->second.stamp = NextAccessStamp();
    task->result.push_back(found->second.conversation);
    it = task->pending_keys.erase(it);
  }
  if (!task->pending_keys.empty()) return GetConversationListFromStorage(task);
  OnExecuteTaskComplete(0, "OK", task);
}

void ConversationCache::GetConversationListFromStorage(const TaskPtr& task) {
  auto storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return OnExecuteTaskComplete(kMissingCollaboratorCode, "invalid conversation_storage_", task);
  }
  std::vector<im::ConversationKey> keys(task->pending_keys.begin(), task->pending_keys.end());
  storage->GetConversationList(
      keys, base::BindOnce(&ConversationCache::OnGetConversationListFromStorage, weak_factory_.GetWeakPtr(), task));
}

void ConversationCache::OnGetConversationListFromStorage(TaskPtr task, int32_t /*code*/,
                                                         const std::string& /*message*/,
                                                         ConversationList conversations) {
  if (!running_) {
    NEROVA_LOG(kLogWarn, "interrupt by uninit");
    return;
  }
  // A failed read counts as a read that found nothing: the keys become empty
  // conversations.
  for (const auto& conversation : conversations) task->pending_keys.erase(conversation->GetConversationKey());
  for (const auto& key : task->pending_keys) {
    auto empty = std::make_shared<im::Conversation>();
    empty->SetConversationKey(key);
    conversations.push_back(std::move(empty));
  }
  task->pending_keys.clear();
  std::vector<std::pair<im::ConversationKey, ConversationLoadTask::Change>> deferred = std::move(task->deferred);
  task->deferred.clear();
  for (const auto& [key, change] : deferred) {
    for (const auto& conversation : conversations) {
      if (conversation->GetConversationKey() == key) change(conversation.get());
    }
  }
  task->loading = conversations;
  auto supplement = info_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "invalid conversation_info_supplement_");
    return OnExecuteTaskComplete(kMissingCollaboratorCode, "invalid conversation_info_supplement_", task);
  }
  supplement->SupplyConversationInfo(
      conversations, ConversationInfoSupplement::kSupplyAll,
      base::BindOnce(&ConversationCache::OnSupplyConversationInfo, weak_factory_.GetWeakPtr(), task));
}

void ConversationCache::OnSupplyConversationInfo(TaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                                 ConversationList conversations) {
  if (!running_) {
    NEROVA_LOG(kLogWarn, "interrupt by uninit");
    return;
  }
  task->loading.clear();
  task->result.insert(task->result.begin(), conversations.begin(), conversations.end());
  for (const auto& conversation : task->result) {
    im::ConversationKey key = conversation->GetConversationKey();
    if (!key.IsValid() || entries_.count(key) != 0) continue;
    entries_[key] = Entry{conversation, NextAccessStamp()};
  }
  OnExecuteTaskComplete(0, "OK", task);
}

void ConversationCache::OnExecuteTaskComplete(int32_t code, const std::string& message, const TaskPtr& task) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    // A collaborator that is gone stays gone: the task ends with the failure
    // instead of being taken up again by the next step.
    task->pending_keys.clear();
  }
  for (const auto& conversation : task->result) {
    auto waiting = waiting_.find(conversation->GetConversationKey());
    if (waiting == waiting_.end()) continue;
    const im::ConversationKey key = waiting->first;
    std::vector<std::weak_ptr<ConversationLoadTask>> others = std::move(waiting->second);
    waiting_.erase(waiting);
    // In queue order, as they were registered.
    for (const auto& weak : others) {
      TaskPtr other = weak.lock();
      if (!other || other == task) continue;
      if (other->pending_keys.erase(key) != 0) other->result.push_back(conversation);
    }
  }
  while (!queue_.empty() && queue_.front()->pending_keys.empty()) {
    TaskPtr head = queue_.front();
    queue_.pop_front();
    if (head->callback) {
      if (head == task && code != 0) {
        std::move(head->callback).Run(code, message, {});
        continue;
      }
      std::move(head->callback).Run(0, "OK", head->result);
    }
    if (!head->result.empty() && delegate_ != nullptr) delegate_->OnConversationListLoaded(head->result);
  }
  ShrinkCache();
  // Inside RunNextTask's loop, the loop takes the next task.
  if (draining_) return;
  ExecuteNextTask();
}

void ConversationCache::ExecuteNextTask() {
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    NEROVA_LOG(kLogError, "task runner of current thread is null");
    return;
  }
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&ConversationCache::RunNextTask, weak_factory_.GetWeakPtr()));
}

void ConversationCache::RunNextTask() {
  if (!running_) return;
  // Tasks that the cache answers at once run one after another in this
  // task, in queue order, up to kTasksPerRun: a burst of loads (one per
  // incoming message) costs a posted task per batch instead of one per load.
  // A task that goes to the storage ends the loop; its answer posts the next
  // task as before.
  draining_ = true;
  for (size_t run = 0; run < kTasksPerRun; ++run) {
    if (queue_.empty()) {
      running_ = false;
      draining_ = false;
      return;
    }
    // A copy: the task leaves the queue when it completes, which may happen
    // before the steps that still refer to it return.
    TaskPtr task = queue_.front();
    GetConversationListFromCache(task);
    // Still at the head (gone to the storage), or Uninit ran from a callback
    // (it clears the flag): the loop ends.
    if (!draining_ || !running_ || (!queue_.empty() && queue_.front() == task)) {
      draining_ = false;
      return;
    }
  }
  draining_ = false;
  ExecuteNextTask();
}

void ConversationCache::ShrinkCache() {
  if (entries_.size() <= capacity_) return;
  std::vector<std::pair<uint64_t, im::ConversationKey>> by_stamp;
  by_stamp.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) by_stamp.emplace_back(entry.stamp, key);
  std::sort(by_stamp.begin(), by_stamp.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t keep = capacity_ / 2;
  for (const auto& [stamp, key] : by_stamp) {
    if (entries_.size() <= keep) break;
    entries_.erase(key);
  }
}

void ConversationCache::ForEachCopy(const im::ConversationKey& key, const ConversationLoadTask::Change& change) {
  auto it = entries_.find(key);
  if (it != entries_.end()) change(it->second.conversation.get());
  for (const TaskPtr& task : queue_) {
    for (const ConversationList* list : {&task->result, &task->loading}) {
      for (const auto& conversation : *list) {
        if (conversation->GetConversationKey() == key) change(conversation.get());
      }
    }
    if (task->pending_keys.count(key) != 0) task->deferred.emplace_back(key, change);
  }
}

void ConversationCache::UpdateLastMessage(const std::shared_ptr<im::Message>& message) {
  if (!message) return;
  ForEachCopy(GetConversationKeyOfMessage(message.get()), [message](im::Conversation* conversation) {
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
    if (seen <= info.group_latest_sequence) conversation->unread_message_count = info.group_latest_sequence - seen;
    auto& mentions = conversation->group_at_info_list;
    mentions.erase(std::remove_if(mentions.begin(), mentions.end(),
                                  [&](const im::GroupAtInfo& at) {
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
      if (key.IsValid()) entries_[key] = Entry{conversation, NextAccessStamp()};
    } else if (it->second.conversation != conversation) {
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
  for (const auto& key : keys) entries_.erase(key);
}
