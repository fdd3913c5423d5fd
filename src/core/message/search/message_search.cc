/*
 * Searches messages locally, through a chain of storage queries and a lookup of sender names, and
 * in the cloud, through a queue of tasks run one at a time. A cloud task is checked, queued and
 * numbered, has its user IDs converted if needed, and sends requests until it has enough; failures
 * can fall back to a merge with local results. current_task_number_, busy_ and task_queue_
 * together decide which task may go on: the response handlers ask GuardStep first, and
 * CompleteSearchTask answers a task and starts the next.
 */
#include "core/message/search/message_search.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/message/store/message_storage.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kSearchC2C = 1;
constexpr int32_t kSearchGroup = 2;
constexpr uint32_t kSearchApiID = 2401;
constexpr uint32_t kSearchApiFamily = 24;

void AnswerFailure(CloudSearchCallback& callback, int32_t code, const std::string& message) {
  // The callback is taken by reference because the task or the caller owns it; running it uses it
  // up, and an empty one is skipped.
  if (callback) std::move(callback).Run(code, message, 0, std::string(), {});
}

// Types 1 to 7 and 10 pass; 0, 8, 9 and anything above 10 do not.
bool IsSearchableElementType(uint32_t type) { return (type >= 1 && type <= 7) || type == 10; }

// The keywords are the user's own words: the log gets their lengths only.
std::string DescribeParam(const im::MessageSearchParam& param) {
  std::string text = "keyword_length:";
  for (const std::string& keyword : param.keyword_list) text += " " + std::to_string(keyword.size());
  text += "|match_type:";
  text += param.keyword_list_match_type != 0 ? "and" : "or";
  text += "|message_type:";
  for (uint32_t type : param.message_type_list) text += " " + std::to_string(type);
  text += "|sender_user_id_list:" + CommonUtil::JoinString(param.sender_user_id_list, ",");
  return text;
}

std::string ConversationText(const im::MessageSearchParam& param) {
  return param.conversation_key != nullptr ? param.conversation_key->ToString() : std::string();
}

}  // namespace

MessageSearch::MessageSearch() = default;
MessageSearch::~MessageSearch() = default;

// ---- The parameter ----

bool MessageSearch::CheckSearchParam(im::MessageSearchParam* param, bool is_cloud, std::string* description,
                                     std::string* error) {
  // The log gets the detailed text and the caller the shorter one. It returns false so that a
  // check can end with a single return statement.
  auto refuse = [error](const std::string& log, const std::string& text) {
    NEROVA_LOG(kLogError, "%s", log.c_str());
    *error = text;
    return false;
  };
  if (param->conversation_key != nullptr && !param->conversation_key->IsValid()) {
    return refuse("conversation id is invalid", "conversation id is invalid");
  }
  // Blank keywords are dropped before counting, so a list of " a " and "  " counts as one keyword,
  // "a".
  std::vector<std::string> keywords;
  for (const std::string& keyword : param->keyword_list) {
    std::string trimmed = CommonUtil::TrimString(keyword);
    if (!trimmed.empty()) keywords.push_back(std::move(trimmed));
  }
  if (param->sender_user_id_list.size() > kMaxSenders) {
    return refuse(FormatString("sender list size cannot be more than %d", static_cast<int>(kMaxSenders)),
                  "sender list size is invalid");
  }
  // A search needs something to narrow it: without a sender or type filter at least one keyword
  // must be left, while with a filter none is fine. The upper limit holds in both cases.
  if (param->sender_user_id_list.empty() && param->message_type_list.empty()) {
    if (keywords.empty() || keywords.size() > kMaxKeywords) {
      return refuse(FormatString("after trim, keyword_list size is %d", static_cast<int>(keywords.size())),
                    "after trim, keyword_list is invalid");
    }
  } else if (keywords.size() > kMaxKeywords) {
    return refuse(FormatString("after trim, keyword_list size is %d and sender size is %d",
                               static_cast<int>(keywords.size()),
                               static_cast<int>(param->sender_user_id_list.size())),
                  "after trim, keyword_list is invalid");
  }
  if (is_cloud) {
    if (param->search_count == 0) return refuse("search count is 0", "search count is 0");
    // A cloud search does not page by index. Inside one conversation the page size follows the
    // search count, so a count of 20 with a page size of 5 becomes 20; a search across
    // conversations keeps its 5.
    param->page_index = 0;
    if (param->conversation_key != nullptr) param->page_size = param->search_count;
  }
  param->keyword_list = std::move(keywords);
  // This comes after the cloud step, which may have just set the page size; a size still 0 means
  // no limit.
  if (param->page_size == 0) param->page_size = kUnlimitedPageSize;
  // By now the parameter has been rewritten, so a refusal here leaves it changed. Both callers
  // pass a copy for that reason, and the description is filled on success alone.
  for (uint32_t type : param->message_type_list) {
    if (!IsSearchableElementType(type)) {
      return refuse(FormatString("message_type is invalid:%u", type), "message_type is invalid");
    }
  }
  *description = DescribeParam(*param);
  return true;
}

// ---- Local search ----

void MessageSearch::SearchLocalMessage(const im::MessageSearchParam& param, LocalSearchCallback callback) {
  im::MessageSearchParam checked(param);
  std::string description;
  std::string error;
  if (!CheckSearchParam(&checked, false, &description, &error)) {
    return std::move(callback).Run(kInvalidParamsCode, error, 0, {});
  }
  NEROVA_LOG(kLogInfo,
             "search param|%s|conversation_key:%s|start_time:%llu|period_time:%llu|page_index:%u|page_size:%u",
             description.c_str(), ConversationText(checked).c_str(),
             static_cast<unsigned long long>(checked.search_time_position),
             static_cast<unsigned long long>(checked.search_time_period), checked.page_index, checked.page_size);
  SearchLocalMessageList(checked, std::move(callback));
}

void MessageSearch::SearchLocalMessageList(const im::MessageSearchParam& param, LocalSearchCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return std::move(callback).Run(kMissingCollaboratorCode, "invalid message_storage_", 0, {});
  }
  // The parameter is bound into the callback as well, because the count query that follows must
  // use the same filter as this page query.
  storage->GetMessageListBySearchKey(param, base::BindOnce(&MessageSearch::OnSearchLocalMessageList,
                                                           weak_factory_.GetWeakPtr(), param, std::move(callback)));
}

void MessageSearch::OnSearchLocalMessageList(im::MessageSearchParam param, LocalSearchCallback callback, int code,
                                             const std::string& message, SearchItems items) {
  // Finding nothing is a successful search with an empty list, and the count query is skipped.
  if (code == kNotFoundCode) return std::move(callback).Run(0, "OK", 0, {});
  if (code != 0) return std::move(callback).Run(code, message, 0, {});
  for (const im::MessageSearchResultItem& item : items) {
    NEROVA_LOG(kLogInfo, "conversation_key:%s_%s|message count:%u", item.conversation_type == kSearchC2C ? "c2c" : "group",
               item.conversation_id.c_str(), item.message_count);
  }
  GetTotalCountBySearchKey(param, std::move(items), std::move(callback));
}

void MessageSearch::GetTotalCountBySearchKey(const im::MessageSearchParam& param, SearchItems items,
                                             LocalSearchCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return std::move(callback).Run(kMissingCollaboratorCode, "invalid message_storage_", 0, {});
  }
  storage->GetTotalCountBySearchKey(
      param, base::BindOnce(&MessageSearch::OnGetTotalCountBySearchKey, weak_factory_.GetWeakPtr(),
                            std::move(items), std::move(callback)));
}

void MessageSearch::OnGetTotalCountBySearchKey(SearchItems items, LocalSearchCallback callback, int code,
                                               const std::string& message, uint64_t count) {
  // The page was already read, so its items are handed over even when the count is missing or
  // fails; they go out without the sender lookup.
  if (code == kNotFoundCode) return std::move(callback).Run(0, "OK", 0, items);
  if (code != 0) return std::move(callback).Run(code, message, 0, items);
  SupplyMessageSenderUserInfo(static_cast<uint32_t>(count), std::move(items), std::move(callback));
}

void MessageSearch::SupplyMessageSenderUserInfo(uint32_t total, SearchItems items, LocalSearchCallback callback) {
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    return std::move(callback).Run(kMissingCollaboratorCode, "invalid relationship_delegate_", 0, {});
  }
  std::vector<std::string> senders;
  for (const im::MessageSearchResultItem& item : items) {
    // One entry per message, so a sender with three hits is listed three times.
    for (const auto& m : item.message_list) senders.push_back(m->sender_user_id);
  }
  // Without any message there is no name to look up, and the answer goes out directly with its
  // total.
  if (senders.empty()) return std::move(callback).Run(0, "OK", total, items);
  relationship_delegate_->FetchUsersBriefInfo(
      senders, base::BindOnce(&MessageSearch::OnSupplyMessageSenderUserInfo, weak_factory_.GetWeakPtr(), total,
                              std::move(items), std::move(callback)));
}

void MessageSearch::OnSupplyMessageSenderUserInfo(uint32_t total, SearchItems items, LocalSearchCallback callback,
                                                  int32_t code, const std::string& message,
                                                  const BriefUserInfoMap& infos) {
  // A failed lookup fails the whole local search: the items found are not returned and the total
  // is 0.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, 0, {});
  }
  for (im::MessageSearchResultItem& item : items) {
    for (auto& m : item.message_list) {
      auto it = infos.find(m->sender_user_id);
      // A sender without an entry in the answer leaves the message's user info as it was.
      if (it == infos.end()) continue;
      m->sender_user_info.nick_name = it->second.nick_name;
      m->sender_user_info.face_url = it->second.face_url;
      m->sender_user_info.remark = it->second.friend_remark;
    }
  }
  std::move(callback).Run(0, "OK", total, items);
}

// ---- Cloud search tasks ----

void MessageSearch::SearchCloudMessage(const im::MessageSearchParam& param, CloudSearchCallback callback) {
  im::MessageSearchParam checked(param);
  std::string description;
  std::string error;
  if (!CheckSearchParam(&checked, true, &description, &error)) {
    return AnswerFailure(callback, kInvalidParamsCode, error);
  }
  NEROVA_LOG(kLogInfo,
             "search param|%s|conversation_key:%s|start_time:%llu|period_time:%llu|search_count:%u|"
             "search_cursor:%s",
             description.c_str(), ConversationText(checked).c_str(),
             static_cast<unsigned long long>(checked.search_time_position),
             static_cast<unsigned long long>(checked.search_time_period), checked.search_count,
             checked.search_cursor.c_str());
  auto task = std::make_shared<SearchTask>();
  // The count first asked for is kept apart, because param.search_count shrinks with each
  // follow-up request inside a conversation.
  task->search_count = checked.search_count;
  task->param = std::move(checked);
  task->callback = std::move(callback);
  task_queue_.push_back(std::move(task));
  // Does nothing while another task runs. That task is not stopped here; its next GuardStep sees
  // the filled queue and gives way.
  ExecuteSearchTask();
}

void MessageSearch::ExecuteSearchTask() {
  if (task_queue_.empty() || busy_) return;
  busy_ = true;
  TaskPtr task = std::move(task_queue_.front());
  task_queue_.pop_front();
  // The number marks this task as the running one. Uninit raises the counter too, which is how a
  // late answer to an older task is recognised.
  task->task_number = ++current_task_number_;
  // A position of 0 is fixed to the server time when the task starts, not when it was queued, so
  // all requests of the task share one position.
  if (task->param.search_time_position == 0) task->param.search_time_position = GetServerTimeSeconds();
  // Cached results belong to one set of parameters; a task that differs from it empties the cache
  // before the cache is consulted below.
  if (!task->param.IsEqualTo(last_global_param_)) {
    last_global_param_.Clear();
    cached_global_results_.clear();
  }
  const im::ConversationKey* conversation = task->param.conversation_key.get();
  if (!IsNetworkConnected()) {
    // Offline, the local merge stands in for the cloud only if cloud search is marked as enabled,
    // which a successful answer does in HandleSearchMessageResponse. Otherwise the caller gets the
    // network error.
    const bool enabled = SystemConfig::GetInstance()->IsCloudSearchEnabled();
    NEROVA_LOG(kLogError, "network is disconnected|enable_cloud_search_:%d", enabled ? 1 : 0);
    if (enabled) return MergeSearchResultFromLocal(std::move(task));
    return CompleteSearchTask(task, kNetworkDisconnectedCode, "network is disconnected");
  }
  // A repeated search across conversations is served from the cache without a request, and its
  // total is the number of cached entries: 5 entries give 5. A search inside one conversation does
  // not use the cache.
  if (conversation == nullptr && !cached_global_results_.empty()) {
    task->total_count = static_cast<uint32_t>(cached_global_results_.size());
    task->results = cached_global_results_;
    return MergeSearchResultFromLocal(std::move(task));
  }
  // Tiny IDs are needed for listed senders and for the peer of a C2C conversation. A group search
  // or a search across conversations without senders goes straight to the request.
  const bool needs_ids = !task->param.sender_user_id_list.empty() ||
                         (conversation != nullptr && conversation->conversation_type != kSearchGroup);
  // The clock starts at the first request and is handed through the follow-ups, so the logged cost
  // covers all requests but not the ID conversion.
  if (!needs_ids) return SendSearchMessageRequest(std::move(task), GetSteadyClockMs(), std::string());
  SendUserIDConvertRequest(std::move(task));
}

void MessageSearch::SendUserIDConvertRequest(TaskPtr task) {
  // The set merges duplicates: a peer who is also listed as a sender is converted once.
  std::set<std::string> user_ids(task->param.sender_user_id_list.begin(), task->param.sender_user_id_list.end());
  const im::ConversationKey* conversation = task->param.conversation_key.get();
  if (conversation != nullptr && conversation->conversation_type == kSearchC2C) {
    user_ids.insert(conversation->conversation_id);
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids),
      base::BindOnce(&MessageSearch::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(), std::move(task)),
      false);
}

void MessageSearch::HandleUserIDConvertResponse(TaskPtr task, const std::map<std::string, uint64_t>& tiny_ids) {
  if (!GuardStep(task)) return;
  const im::ConversationKey* conversation = task->param.conversation_key.get();
  if (conversation != nullptr && conversation->conversation_type == kSearchC2C) {
    auto peer = tiny_ids.find(conversation->conversation_id);
    if (peer != tiny_ids.end()) task->peer_tiny_id = peer->second;
  }
  for (const std::string& sender : task->param.sender_user_id_list) {
    auto it = tiny_ids.find(sender);
    if (it != tiny_ids.end()) task->sender_tiny_ids.push_back(it->second);
  }
  SendSearchMessageRequest(std::move(task), GetSteadyClockMs(), std::string());
}

void MessageSearch::SendSearchMessageRequest(TaskPtr task, uint64_t start_clock, const std::string& cookie) {
  ++task->requests;
  // The body is built in its own statement because it reads from the task, which the next
  // statement moves into the callback.
  auto body = MessageSearchCodec::EncodeRequest(task->param, task->peer_tiny_id, task->sender_tiny_ids, cookie,
                                                GetServerTimeSeconds());
  SendLongConnectionRequest(MessageSearchCodec::kCommand, std::move(body),
                            base::BindOnce(&MessageSearch::HandleSearchMessageResponse, weak_factory_.GetWeakPtr(),
                                           std::move(task), start_clock));
}

void MessageSearch::HandleSearchMessageResponse(TaskPtr task, uint64_t start_clock, int32_t code,
                                                const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  // Checked before the answer is looked at, so an interrupted task changes neither the
  // configuration nor its results. GuardStep has then answered the caller already.
  if (!GuardStep(task)) return;
  SystemConfig* config = SystemConfig::GetInstance();
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (config->IsCloudSearchEnabled()) return MergeSearchResultFromLocal(std::move(task));
    return CompleteSearchTask(task, code, message);
  }
  // The request can succeed and still carry an error of the search service, so the decoded code is
  // tested separately from the transport code, with the same fallback.
  CloudSearchAnswer answer = codec_.DecodeResponse(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", answer.code, answer.message.c_str());
    if (config->IsCloudSearchEnabled()) return MergeSearchResultFromLocal(std::move(task));
    return CompleteSearchTask(task, answer.code, answer.message);
  }
  // The first successful answer marks cloud search as enabled; from then on failures lead to the
  // local merge instead of an error.
  if (!config->IsCloudSearchEnabled()) config->SetCloudSearchEnabled(true);
  // Each answer overwrites the total of the one before, so the last answer decides it.
  task->total_count = answer.total_count;
  for (im::MessageSearchResultItem& item : answer.conversations) {
    // The key is built first, since the item is moved from in the next statement.
    im::ConversationKey key(item.conversation_type, item.conversation_id);
    task->results.emplace(std::move(key), std::move(item));
  }
  for (auto& m : answer.messages) task->server_messages.push_back(std::move(m));

  bool complete = answer.complete;
  // Limits a server that keeps reporting more: at the limit the search ends normally with what has
  // been collected, not with an error.
  if (!complete && task->requests >= kMaxRequestsPerTask) {
    NEROVA_LOG(kLogWarn, "search answers not complete after %u requests|message count:%zu", task->requests,
               task->server_messages.size());
    complete = true;
  }
  if (!complete && task->param.conversation_key != nullptr) {
    // The next request asks for what the page still lacks; once the
    // messages held fill it, the search has what it needs.
    const size_t held = task->server_messages.size();
    // With 20 asked for and 12 held, the next request asks for 8; once 20 are held the search
    // ends, even if the server has more.
    if (held >= task->search_count) {
      complete = true;
    } else {
      task->param.search_count = task->search_count - static_cast<uint32_t>(held);
    }
  }
  if (!complete) return SendSearchMessageRequest(std::move(task), start_clock, answer.cookie);

  // Reached once per finished search, after the last answer, so follow-up requests are not
  // reported separately.
  DataReport::GetInstance()->ReportAPICall(kSearchApiID, kSearchApiFamily);
  NEROVA_LOG(kLogInfo, "conversation count:%zu|message count:%zu|cost_time:%llums", task->results.size(),
             task->server_messages.size(), static_cast<unsigned long long>(GetSteadyClockElapsedMs(start_clock)));
  // With no messages to convert, or no conversations to put them in, the conversion step is
  // skipped.
  if (task->results.empty() || task->server_messages.empty()) return MergeSearchResultFromLocal(std::move(task));
  ConvertCloudMessageTinyIDToUserID(std::move(task));
}

bool MessageSearch::GuardStep(const TaskPtr& task) {
  const char* reason = nullptr;
  // The number is tested first, because after Uninit the queue may already belong to newer
  // searches. While a task runs, Uninit is what changes the counter, as ExecuteSearchTask returns
  // early when busy_ is set.
  if (task->task_number != current_task_number_) {
    reason = "interrupt by uninit";
  } else if (!task_queue_.empty()) {
    // The newest search wins: a waiting task ends the running one at its next step. On false the
    // task has been completed, so the calling step must simply return.
    reason = "interrupt by new search param";
  } else {
    return true;
  }
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", kInterruptedCode, reason);
  CompleteSearchTask(task, kInterruptedCode, reason);
  return false;
}

void MessageSearch::CompleteSearchTask(const TaskPtr& task, int32_t code, const std::string& message) {
  // For the running task busy_ is still set during the answer, so a search begun inside the
  // callback is queued and gets its turn further down.
  if (code != 0) {
    AnswerFailure(task->callback, code, message);
  } else if (task->callback) {
    std::move(task->callback).Run(0, "OK", task->total_count, task->result_cursor, task->result_items);
  }
  // A task ended by Uninit is no longer the running one: the queue and the
  // busy flag belong to whatever runs now.
  if (task->task_number != current_task_number_) return;
  busy_ = false;
  // Of the waiting tasks the newest alone is run. With A, B and C queued, A and B are answered as
  // interrupted and C starts. Each task leaves the queue before its callback runs, so the callback
  // finds the queue in order.
  while (task_queue_.size() >= 2) {
    TaskPtr waiting = std::move(task_queue_.front());
    task_queue_.pop_front();
    AnswerFailure(waiting->callback, kInterruptedCode, "interrupt by new search param");
  }
  ExecuteSearchTask();
}

void MessageSearch::Uninit() {
  // Makes the running task stale. It is not answered here but at its next GuardStep, which finds
  // the number changed and reports the interruption.
  ++current_task_number_;
  busy_ = false;
  std::deque<TaskPtr> waiting;
  // The queue is emptied before the callbacks run, so a search begun inside one goes into the
  // fresh queue and is not failed by this loop.
  waiting.swap(task_queue_);
  for (TaskPtr& task : waiting) {
    AnswerFailure(task->callback, kInterruptedCode, "interrupt by uninit");
  }
  last_global_param_.Clear();
  cached_global_results_.clear();
}
