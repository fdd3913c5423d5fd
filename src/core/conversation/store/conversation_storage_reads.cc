// ConversationStorage: the reads of the table "session" by filter, by key,
// by unread state, and the unread totals by filter.
#include <algorithm>
#include <utility>

#include "core/conversation/store/conversation_sql.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/foundation/log/logger.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"

namespace {

using base::Value;
using S = ConversationSql;

uint64_t RowUint64(const Value& row, const char* column) { return row.FindUint64Key(column).value_or(0); }

// Whether a row of the in-memory count is taken by |filter|, as the sum form
// of the statement decides. An unset field takes every row; the group ID is
// checked on its own, as a filter with only a group ID still counts as
// "null" (IsNull does not look at it) but must not take every row.
bool FilterTakesRow(const im::ConversationListFilter& filter, int32_t type, uint64_t mark, uint64_t flag,
                    const std::string& group_ids) {
  if (filter.conversation_type != 0 && filter.conversation_type != type) return false;
  if (filter.mark_type != 0 && (filter.mark_type & mark) == 0) return false;
  if (filter.has_group_at_info && (flag & S::kAtInfoFlag) == 0) return false;
  if (filter.conversation_group_id != 0) {
    const std::string& sep = im::Conversation::ID_SEPARATOR;
    if (group_ids.find(sep + std::to_string(filter.conversation_group_id) + sep) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

void ConversationStorage::GetConversationListByFilter(const im::ConversationListFilter& filter,
                                                      FilterCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {}, 0, true);
  ReadConversations(S::SelectByFilter(filter), true,
                    base::BindOnce(&ConversationStorage::OnGetConversationListByFilter, weak_factory_.GetWeakPtr(),
                                   filter.count, std::move(callback)),
                    filter.count);
}

void ConversationStorage::OnGetConversationListByFilter(uint32_t count, FilterCallback callback, int32_t code,
                                                        const std::string& message, ConversationList list) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "get conversation list|error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {}, 0, true);
  }
  const uint64_t next_sequence = list.empty() ? 0 : list.back()->active_time;
  const bool is_finished = list.size() < count;
  std::move(callback).Run(0, "", std::move(list), next_sequence, is_finished);
}

void ConversationStorage::GetConversationList(const std::vector<im::ConversationKey>& keys, ListCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {});
  if (keys.empty()) return std::move(callback).Run(kInvalidParameterCode, "empty keyword_list", {});
  StartKeyListRead(std::deque<im::ConversationKey>(keys.begin(), keys.end()), {}, std::move(callback));
}

void ConversationStorage::StartKeyListRead(std::deque<im::ConversationKey> keys, ConversationList found,
                                           ListCallback callback) {
  auto task = std::make_unique<KeyListReadTask>();
  task->keys = std::move(keys);
  task->conversations = std::move(found);
  task->callback = std::move(callback);
  const uint32_t task_id = ++task_counter_;
  key_list_tasks_[task_id] = std::move(task);
  InternalGetConversationList(task_id);
}

void ConversationStorage::InternalGetConversationList(uint32_t task_id) {
  auto it = key_list_tasks_.find(task_id);
  if (it == key_list_tasks_.end()) return;
  KeyListReadTask* task = it->second.get();
  const size_t take = std::min(task->keys.size(), kKeysPerPage);
  std::vector<im::ConversationKey> page(task->keys.begin(), task->keys.begin() + static_cast<std::ptrdiff_t>(take));
  task->keys.erase(task->keys.begin(), task->keys.begin() + static_cast<std::ptrdiff_t>(take));
  ReadConversations(S::SelectByKeys(page), false,
                    base::BindOnce(&ConversationStorage::OnGetConversationList, weak_factory_.GetWeakPtr(), task_id));
}

void ConversationStorage::OnGetConversationList(uint32_t task_id, int32_t code, const std::string& message,
                                                ConversationList list) {
  auto it = key_list_tasks_.find(task_id);
  if (it == key_list_tasks_.end()) return;
  KeyListReadTask* task = it->second.get();
  if (code != 0) {
    // A failed page ends the read with the failure: answering "OK" with the
    // rows of this page missing would pass lost conversations for absent ones.
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    std::unique_ptr<KeyListReadTask> done = std::move(it->second);
    key_list_tasks_.erase(it);
    return std::move(done->callback).Run(code, message, std::move(done->conversations));
  }
  for (auto& conversation : list) task->conversations.push_back(std::move(conversation));
  if (!task->keys.empty()) return InternalGetConversationList(task_id);
  std::unique_ptr<KeyListReadTask> done = std::move(it->second);
  key_list_tasks_.erase(it);
  std::move(done->callback).Run(0, "OK", std::move(done->conversations));
}

void ConversationStorage::GetConversationListByGroupID(uint64_t group_id, ListCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {});
  ReadConversations(S::SelectByGroupID(group_id), false,
                    base::BindOnce(
                        [](ListCallback callback, int32_t code, const std::string& message, ConversationList list) {
                          if (code != 0) {
                            NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
                            return std::move(callback).Run(code, message, {});
                          }
                          std::move(callback).Run(0, "", std::move(list));
                        },
                        std::move(callback)));
}

void ConversationStorage::GetC2CConversationListWithUnreadMessage(const std::vector<std::string>& user_ids,
                                                                  ListCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {});
  const size_t in_list = std::min(user_ids.size(), kKeysPerPage);
  std::vector<std::string> first(user_ids.begin(), user_ids.begin() + static_cast<std::ptrdiff_t>(in_list));
  std::set<im::ConversationKey> extra_keys;
  for (size_t i = in_list; i < user_ids.size(); ++i) extra_keys.insert(im::ConversationKey(1, user_ids[i]));
  ReadConversations(S::SelectC2CWithUnread(first), false,
                    base::BindOnce(&ConversationStorage::OnGetC2CConversationListWithUnreadMessage,
                                   weak_factory_.GetWeakPtr(), std::move(extra_keys), std::move(callback)));
}

void ConversationStorage::OnGetC2CConversationListWithUnreadMessage(std::set<im::ConversationKey> extra_keys,
                                                                    ListCallback callback, int32_t code,
                                                                    const std::string& message,
                                                                    ConversationList list) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  for (const auto& conversation : list) extra_keys.erase(conversation->GetConversationKey());
  if (extra_keys.empty()) return std::move(callback).Run(0, "", std::move(list));
  StartKeyListRead(std::deque<im::ConversationKey>(extra_keys.begin(), extra_keys.end()), std::move(list),
                   std::move(callback));
}

void ConversationStorage::GetUnreadMessageCount(const std::set<im::ConversationListFilter>& filters,
                                                const std::set<std::string>& excluded_group_ids,
                                                const std::set<std::string>& excluded_user_ids,
                                                UnreadCountCallback callback) {
  if (!callback) return;
  if (filters.empty()) {
    NEROVA_LOG(kLogError, "filter_list must not be empty");
    return std::move(callback).Run(kInvalidParameterCode, "filter_list must not be empty", {});
  }
  if (IsStorageDisabled()) {
    // Nothing is stored: every filter's total is 0, and each is named, as
    // the caller answers its waiting questions by filter.
    UnreadTotals totals;
    for (const auto& filter : filters) totals[filter] = 0;
    return std::move(callback).Run(0, "", totals);
  }
  std::vector<im::ConversationListFilter> ordered(filters.begin(), filters.end());
  if (excluded_group_ids.size() + excluded_user_ids.size() > kMaxExcludedIDsInStatement) {
    InOrder()->Select(S::SelectUnreadRows(),
                      base::BindOnce(&ConversationStorage::OnGetUnreadMessageCountWithFullInfo,
                                     weak_factory_.GetWeakPtr(), std::move(ordered), excluded_group_ids,
                                     excluded_user_ids, std::move(callback)),
                      false);
    return;
  }
  DatabaseStatement query = S::SelectUnreadTotals(ordered, excluded_group_ids, excluded_user_ids);
  InOrder()->Select(std::move(query),
                    base::BindOnce(&ConversationStorage::OnGetUnreadMessageCountWithNumber,
                                   weak_factory_.GetWeakPtr(), std::move(ordered), std::move(callback)),
                    false);
}

void ConversationStorage::OnGetUnreadMessageCountWithNumber(std::vector<im::ConversationListFilter> filters,
                                                            UnreadCountCallback callback, int32_t code,
                                                            const std::string& message, Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  UnreadTotals totals;
  const Value* row = rows.is_list() && !rows.GetList().empty() ? &rows.GetList()[0] : nullptr;
  for (size_t i = 0; i < filters.size(); ++i) {
    // A sum over no row is NULL, which the row leaves out: the total is 0.
    uint64_t total = row && row->is_dict() ? row->FindUint64Key(S::UnreadAlias(i)).value_or(0) : 0;
    totals[filters[i]] = total;
  }
  std::move(callback).Run(0, "", totals);
}

void ConversationStorage::OnGetUnreadMessageCountWithFullInfo(std::vector<im::ConversationListFilter> filters,
                                                              std::set<std::string> excluded_group_ids,
                                                              std::set<std::string> excluded_user_ids,
                                                              UnreadCountCallback callback, int32_t code,
                                                              const std::string& message, Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  UnreadTotals totals;
  for (const auto& filter : filters) totals[filter] = 0;
  if (rows.is_list()) {
    for (const Value& row : rows.GetList()) {
      const uint64_t unread = RowUint64(row, S::kMsgUnread);
      const int32_t type = static_cast<int32_t>(RowUint64(row, S::kType));
      const std::string* sid = row.FindStringKey(S::kSid);
      const std::string id = sid ? *sid : std::string();
      if ((type == 2 && excluded_group_ids.count(id)) || (type == 1 && excluded_user_ids.count(id))) continue;
      const uint64_t mark = RowUint64(row, S::kMark);
      const uint64_t flag = RowUint64(row, S::kFlag);
      const std::string* ids = row.FindStringKey(S::kGroupIds);
      for (const auto& filter : filters) {
        if (FilterTakesRow(filter, type, mark, flag, ids ? *ids : std::string())) totals[filter] += unread;
      }
    }
  }
  std::move(callback).Run(0, "", totals);
}
