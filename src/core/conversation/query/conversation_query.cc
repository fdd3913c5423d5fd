/*
 * Answers three kinds of conversation reads: a filtered page, a list by keys, and the pinned list.
 * Each goes through storage first, then the supplement that completes the rows. Filtered pages and
 * fully supplied key reads are finally overlaid with the delegate's cached conversations. A
 * non-empty list is shown to the result delegate before the caller's callback runs. Only filtered
 * pages are shared and interruptible: they sit in a map by filter, where equal requests join, and
 * each asynchronous step first checks that its task is still there. Storage and supplement are
 * held weakly and locked anew at each use, so a read can end midway with kMissingCollaboratorCode.
 */
#include "core/conversation/query/conversation_query.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

namespace {

// These texts serve as log lines and also as the message handed to the caller with
// kMissingCollaboratorCode.
constexpr char kInvalidStorage[] = "invalid conversation_storage_";
constexpr char kInvalidSupplement[] = "invalid conversation_info_supplement_";
constexpr char kInvalidDelegate[] = "invalid delegate_";

// Deep copies, so that callers who share one task can change their conversations without touching
// each other's. Entries must not be null.
ConversationQuery::ConversationList CloneList(const ConversationQuery::ConversationList& list) {
  ConversationQuery::ConversationList copies;
  copies.reserve(list.size());
  for (const auto& conversation : list) copies.push_back(std::shared_ptr<im::Conversation>(conversation->Clone()));
  return copies;
}

}  // namespace

ConversationQuery::ConversationQuery() = default;
ConversationQuery::~ConversationQuery() = default;

// Ends every running filtered page with kInterruptedCode. Reads by keys and of the pinned list are
// not kept in the map and so are not interrupted here.
void ConversationQuery::Uninit() {
  // The map is emptied before any callback runs. A callback that asks for the same filter
  // therefore starts a new task instead of joining one being ended, and the loop does not walk a
  // map that callbacks may change.
  std::map<im::ConversationListFilter, FilterTaskPtr> tasks = std::move(filter_tasks_);
  filter_tasks_.clear();
  for (auto& [filter, task] : tasks) {
    task->code = kInterruptedCode;
    task->message = "interrupt by uninit";
    task->is_finished = true;
    FinishFilterTask(task);
  }
}

// Compares the task itself, not just its filter: after Uninit the same filter may be running again
// as a new task, and a late answer for the old one must be dropped rather than mixed into it.
bool ConversationQuery::IsRunning(const FilterTaskPtr& task) const {
  auto it = filter_tasks_.find(task->filter);
  return it != filter_tasks_.end() && it->second == task;
}

// Starts a filtered page or joins the one already running for an equal filter. Without a callback
// nothing is read. A count of 0 is answered at once, inside this call, as a finished empty page.
void ConversationQuery::GetConversationList(const im::ConversationListFilter& filter, FilterCallback callback) {
  if (!callback) {
    NEROVA_LOG(kLogError, "callback is null");
    return;
  }
  if (filter.count == 0) {
    NEROVA_LOG(kLogWarn, "filter.count is 0");
    return std::move(callback).Run(0, "OK", {}, 0, true);
  }
  auto running = filter_tasks_.find(filter);
  if (running != filter_tasks_.end()) {
    running->second->callbacks.push_back(std::move(callback));
    NEROVA_LOG(kLogInfo, "task with the same filter is running|task_id:%llu|%s",
               static_cast<unsigned long long>(running->second->task_id), filter.ToString().c_str());
    return;
  }
  auto task = std::make_shared<ConversationListByFilterTask>();
  const std::string filter_text = filter.ToString();
  task->task_id = std::hash<std::string>()(filter_text);
  task->filter = filter;
  task->callbacks.push_back(std::move(callback));
  // Must be registered before the first step starts: the storage answers are ignored for a task
  // that IsRunning does not find, and its callbacks would then stay unanswered.
  filter_tasks_[filter] = task;
  NEROVA_LOG(kLogInfo, "task_id:%llu|%s", static_cast<unsigned long long>(task->task_id), filter_text.c_str());

  // Without a group name no id has to be looked up, so the filter goes to the table as it came.
  if (filter.conversation_group_name.empty()) return ReadTable(task, filter);
  std::shared_ptr<ConversationStorage> storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "%s", kInvalidStorage);
    return EndFilterTask(task, kMissingCollaboratorCode, kInvalidStorage);
  }
  storage->GetConversationGroupID(filter.conversation_group_name,
                                  base::BindOnce(&ConversationQuery::OnGetConversationGroupID,
                                                 weak_factory_.GetWeakPtr(), task));
}

// Second step for a filter with a group name: puts the id found into the filter and reads the
// table. A failed lookup ends the task with the storage's own code and message.
void ConversationQuery::OnGetConversationGroupID(FilterTaskPtr task, int32_t code, const std::string& message,
                                                 int64_t group_id) {
  if (!IsRunning(task)) return;
  if (code != 0) return EndFilterTask(task, code, message);
  NEROVA_LOG(kLogInfo, "task_id:%llu|conversation group name:%s|conversation group id:%llu",
             static_cast<unsigned long long>(task->task_id), task->filter.conversation_group_name.c_str(),
             static_cast<unsigned long long>(group_id));
  // The id goes into a copy because task->filter is the key under which the task is registered;
  // IsRunning and EraseFilterTask look it up by that value, so it must stay as it was inserted.
  im::ConversationListFilter filter = task->filter;
  filter.conversation_group_id = static_cast<uint64_t>(group_id);
  ReadTable(task, filter);
}

// Takes the filter separately from the task, since it may carry the group id that task->filter
// lacks.
void ConversationQuery::ReadTable(const FilterTaskPtr& task, const im::ConversationListFilter& filter) {
  std::shared_ptr<ConversationStorage> storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "%s", kInvalidStorage);
    return EndFilterTask(task, kMissingCollaboratorCode, kInvalidStorage);
  }
  storage->GetConversationListByFilter(
      filter, base::BindOnce(&ConversationQuery::OnGetConversationListByFilter, weak_factory_.GetWeakPtr(), task));
}

void ConversationQuery::OnGetConversationListByFilter(FilterTaskPtr task, int32_t code, const std::string& message,
                                                      ConversationList conversations, uint64_t next_sequence,
                                                      bool is_finished) {
  if (!IsRunning(task)) return;
  // A failed read is passed on as such: an empty page with code 0 would tell
  // the app that it has no conversations.
  if (code != 0) {
    task->is_finished = true;
    return EndFilterTask(task, code, message);
  }
  // An empty table answer is a success with its own message. It skips the supplement and leaves
  // next_sequence at 0.
  if (conversations.empty()) {
    task->is_finished = true;
    return EndFilterTask(task, 0, "no conversation");
  }
  // The table's answer is kept in the task while the supplement works; OnSupplyFilterTask later
  // ends the task with this code and message.
  task->code = code;
  task->message = message;
  task->conversations = std::move(conversations);
  task->next_sequence = next_sequence;
  task->is_finished = is_finished;

  std::shared_ptr<ConversationInfoSupplement> supplement = conversation_info_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "%s", kInvalidSupplement);
    return EndFilterTask(task, kMissingCollaboratorCode, kInvalidSupplement);
  }
  supplement->SupplyConversationInfo(
      task->conversations, ConversationInfoSupplement::kSupplyAll,
      base::BindOnce(&ConversationQuery::OnSupplyFilterTask, weak_factory_.GetWeakPtr(), task));
}

// Last step of a page. The supplement's code and message are ignored; its list replaces the
// table's, as it may hold fewer conversations.
void ConversationQuery::OnSupplyFilterTask(FilterTaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                           ConversationList conversations) {
  if (!IsRunning(task)) return;
  task->conversations = std::move(conversations);
  if (!delegate_) {
    NEROVA_LOG(kLogError, "%s", kInvalidDelegate);
    return EndFilterTask(task, kMissingCollaboratorCode, kInvalidDelegate);
  }
  // Cached values can change the activity times, so the order and the next sequence are rebuilt.
  // If the overlay leaves times 50, 40, 90, the sort gives 90, 50, 40 and next_sequence becomes
  // 40. Without an overlay the table's order and sequence stand. The call to back() is valid
  // because true means at least one row was overlaid.
  if (OverlayCache(&task->conversations)) {
    std::sort(task->conversations.begin(), task->conversations.end(),
              [](const auto& a, const auto& b) { return a->active_time > b->active_time; });
    task->next_sequence = task->conversations.back()->active_time;
  }
  EndFilterTask(task, task->code, task->message);
}

// Writes the delegate's cached conversations over the matching rows, in place, and tells whether
// at least one matched. Rows without a cached entry stay as they are, and length and order do not
// change. The caller must have checked delegate_ first.
bool ConversationQuery::OverlayCache(ConversationList* list) {
  std::vector<im::ConversationKey> keys;
  keys.reserve(list->size());
  for (const auto& conversation : *list) keys.push_back(conversation->GetConversationKey());
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> cached = delegate_->GetCachedConversationList(keys);
  if (cached.empty()) return false;
  bool overlaid = false;
  for (auto& conversation : *list) {
    auto it = cached.find(conversation->GetConversationKey());
    if (it == cached.end()) continue;
    conversation->Assign(it->second);
    overlaid = true;
  }
  return overlaid;
}

// Sets only the outcome. Rows and next_sequence already stored in the task stay, so an error after
// the table read still carries the page that was read.
void ConversationQuery::EndFilterTask(const FilterTaskPtr& task, int32_t code, const std::string& message) {
  task->code = code;
  task->message = message;
  FinishFilterTask(task);
}

// The common end of a filtered page, also for Uninit: logs it, tells the result delegate, then
// answers the waiting callbacks in the order they joined.
void ConversationQuery::FinishFilterTask(const FilterTaskPtr& task) {
  // A next sequence of 0 means there is no further page. This also marks early failures as
  // finished, such as a failed group lookup, where next_sequence was never set.
  if (task->next_sequence == 0) task->is_finished = true;
  const auto task_id = static_cast<unsigned long long>(task->task_id);
  // One line says what the page holds: its size, its first and last
  // conversations (the page runs from the newest activity down, so these
  // bound it) and its unread total. The line of each conversation (key,
  // unread count, activity, receive option, last message) is verbose: a
  // line per row made a page of 100 spend more time logging than reading.
  if (Logger::GetInstance()->ShouldLog(kLogVerbose)) {
    const std::string prefix = "task_id:" + std::to_string(task_id) + "|";
    std::string line;
    for (const auto& conversation : task->conversations) {
      line = prefix;
      line += conversation->ToBriefString().c_str();
      Logger::Log(kLogVerbose, __FILE__, __func__, __LINE__, line);
    }
  }
  if (Logger::GetInstance()->ShouldLog(kLogInfo)) {
    uint64_t unread = 0;
    for (const auto& conversation : task->conversations) unread += conversation->unread_message_count;
    std::string first = "none";
    std::string last = "none";
    if (!task->conversations.empty()) {
      const im::Conversation& front = *task->conversations.front();
      const im::Conversation& back = *task->conversations.back();
      first = front.GetConversationKey().ToString() + "@" + std::to_string(front.active_time);
      last = back.GetConversationKey().ToString() + "@" + std::to_string(back.active_time);
    }
    NEROVA_LOG(kLogInfo,
               "task_id:%llu|error_code:%d|error_message:%s|conversation list size:%zu|first:%s|last:%s|"
               "unread total:%llu|last_sequence:%llu|is_finished:%s",
               task_id, task->code, task->message.c_str(), task->conversations.size(), first.c_str(), last.c_str(),
               static_cast<unsigned long long>(unread), static_cast<unsigned long long>(task->next_sequence),
               task->is_finished ? "true" : "false");
  }
  // Must come before the callbacks, because the last of them takes the page away.
  if (!task->conversations.empty() && result_delegate_) result_delegate_->OnConversationListLoaded(task->conversations);
  // Each caller gets conversations of its own. A request for the same filter
  // made from inside a callback joins the task and is answered in this pass,
  // with copies of the page, while a later callback is still waiting. The
  // last waiting callback takes the page itself instead of a copy (nothing
  // else reads it once the page is told): the task leaves the map first, so
  // a request made from inside that callback starts a read of its own
  // rather than joining a task whose page is given away.
  while (!task->callbacks.empty()) {
    FilterCallback callback = std::move(task->callbacks.front());
    task->callbacks.pop_front();
    // Checked again for each callback, since the one before may have added another. With A and B
    // waiting, if A asks for the same filter again as C, then A and B get copies and C gets the
    // page.
    if (!task->callbacks.empty()) {
      std::move(callback).Run(task->code, task->message, CloneList(task->conversations), task->next_sequence,
                              task->is_finished);
      continue;
    }
    EraseFilterTask(task);
    ConversationList page = std::move(task->conversations);
    task->conversations.clear();
    std::move(callback).Run(task->code, task->message, std::move(page), task->next_sequence, task->is_finished);
  }
  EraseFilterTask(task);
}

// Removes the entry only if it still belongs to this task. The last callback may already have
// started a new task for the same filter, and that one must stay registered.
void ConversationQuery::EraseFilterTask(const FilterTaskPtr& task) {
  auto it = filter_tasks_.find(task->filter);
  if (it != filter_tasks_.end() && it->second == task) filter_tasks_.erase(it);
}

// Reads conversations by key. Each call has a task of its own; equal requests are not joined. An
// empty key list is refused with kInvalidParameterCode.
void ConversationQuery::GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                                  uint32_t supply_conversation_type, bool create_if_missing,
                                                  ListCallback callback) {
  auto task = std::make_shared<ConversationListByKeysTask>();
  task->keys = keys;
  task->supply_conversation_type = supply_conversation_type;
  task->create_if_missing = create_if_missing;
  task->callback = std::move(callback);
  if (keys.empty()) return EndKeysTask(task, kInvalidParameterCode, "conversation_key_list cannot be empty");
  std::shared_ptr<ConversationStorage> storage = conversation_storage_.lock();
  if (!storage) return EndKeysTask(task, kMissingCollaboratorCode, kInvalidStorage);
  storage->GetConversationList(
      keys, base::BindOnce(&ConversationQuery::OnGetConversationListByKeys, weak_factory_.GetWeakPtr(), task));
}

void ConversationQuery::OnGetConversationListByKeys(KeysTaskPtr task, int32_t code, const std::string& message,
                                                    ConversationList conversations) {
  // Stored before the code is checked, so whatever rows came with a failure are passed on with it.
  task->conversations = std::move(conversations);
  // A failed read is not turned into "missing" conversations.
  if (code != 0) return EndKeysTask(task, code, message);
  if (task->create_if_missing) {
    // Sets make each missing key count once. For keys A, B, B, C with only A in the table, one
    // conversation each is added for B and C, after the table's rows and in key order.
    std::set<im::ConversationKey> found;
    for (const auto& conversation : task->conversations) found.insert(conversation->GetConversationKey());
    std::set<im::ConversationKey> missing;
    for (const im::ConversationKey& key : task->keys) {
      if (!found.count(key)) missing.insert(key);
    }
    for (const im::ConversationKey& key : missing) {
      auto conversation = std::make_shared<im::Conversation>();
      // The new conversation has only its key here; the supplement then fills in the parts asked
      // for.
      conversation->SetConversationKey(key);
      task->conversations.push_back(std::move(conversation));
    }
  }
  std::shared_ptr<ConversationInfoSupplement> supplement = conversation_info_supplement_.lock();
  if (!supplement) return EndKeysTask(task, kMissingCollaboratorCode, kInvalidSupplement);
  // With no parts asked for, or no rows, the answer is the table's list as it is, without the
  // cache overlay.
  if (task->supply_conversation_type == 0 || task->conversations.empty()) return EndKeysTask(task, 0, "OK");
  supplement->SupplyConversationInfo(
      task->conversations, task->supply_conversation_type,
      base::BindOnce(&ConversationQuery::OnSupplyKeysTask, weak_factory_.GetWeakPtr(), task));
}

void ConversationQuery::OnSupplyKeysTask(KeysTaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                         ConversationList conversations) {
  task->conversations = std::move(conversations);
  // Only a full supply is overlaid from the cache, so only then is the delegate required. The
  // result of OverlayCache is not needed: this answer has no activity order or next sequence to
  // rebuild.
  if (task->supply_conversation_type == ConversationInfoSupplement::kSupplyAll) {
    if (!delegate_) return EndKeysTask(task, kMissingCollaboratorCode, kInvalidDelegate);
    OverlayCache(&task->conversations);
  }
  EndKeysTask(task, 0, "OK");
}

// The single exit of a read by keys; it uses up the callback, so each path must reach it once. The
// callback may be null. It receives the same conversation objects as the result delegate, not
// copies.
void ConversationQuery::EndKeysTask(const KeysTaskPtr& task, int32_t code, const std::string& message) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  if (!task->conversations.empty() && result_delegate_) result_delegate_->OnConversationListLoaded(task->conversations);
  if (task->callback) std::move(task->callback).Run(code, message, task->conversations);
}

// Reads the pinned list. There is no task object: the callback itself is handed from step to step.
void ConversationQuery::GetPinConversationList(ListCallback callback) {
  std::shared_ptr<ConversationStorage> storage = conversation_storage_.lock();
  if (!storage) return EndPinned(std::move(callback), kMissingCollaboratorCode, kInvalidStorage, {});
  storage->GetPinConversationList(base::BindOnce(&ConversationQuery::OnGetPinConversationList,
                                                 weak_factory_.GetWeakPtr(), std::move(callback)));
}

void ConversationQuery::OnGetPinConversationList(ListCallback callback, int32_t code, const std::string& message,
                                                 ConversationList conversations) {
  // The pin synchroniser unpins what this list lacks: a failed read must not
  // look like "nothing is pinned".
  if (code != 0) return EndPinned(std::move(callback), code, message, {});
  // Here an empty list is a true result, with code 0, and there is nothing to supply.
  if (conversations.empty()) return EndPinned(std::move(callback), 0, "OK", {});
  std::shared_ptr<ConversationInfoSupplement> supplement = conversation_info_supplement_.lock();
  // The rows already read are withheld, so the caller gets the error with an empty list rather
  // than incomplete conversations.
  if (!supplement) return EndPinned(std::move(callback), kMissingCollaboratorCode, kInvalidSupplement, {});
  supplement->SupplyConversationInfo(
      conversations, ConversationInfoSupplement::kSupplyAll,
      base::BindOnce(&ConversationQuery::OnSupplyPinned, weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Pinned conversations are not overlaid from the cache, so this path does not need delegate_.
void ConversationQuery::OnSupplyPinned(ListCallback callback, int32_t /*code*/, const std::string& /*message*/,
                                       ConversationList conversations) {
  EndPinned(std::move(callback), 0, "OK", std::move(conversations));
}

// The result delegate is told first because the list is then moved into the callback.
void ConversationQuery::EndPinned(ListCallback callback, int32_t code, const std::string& message,
                                  ConversationList conversations) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  if (!conversations.empty() && result_delegate_) result_delegate_->OnConversationListLoaded(conversations);
  if (callback) std::move(callback).Run(code, message, std::move(conversations));
}
