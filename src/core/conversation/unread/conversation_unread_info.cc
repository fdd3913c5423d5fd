#include "core/conversation/unread/conversation_unread_info.h"

#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/value/value.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

base::Value C2CUnreadRow(const im::Conversation& conversation) {
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetKey("c2c_readed_time", base::Value(conversation.c2c_read_timestamp));
  row.SetKey("msg_unread", base::Value(conversation.unread_message_count));
  return row;
}

}  // namespace

ConversationUnreadInfo::ConversationUnreadInfo(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ConversationUnreadInfo::~ConversationUnreadInfo() {
  if (listening_) {
    for (int32_t event : {kC2CUnreadEvent, kGroupUnreadEvent, kServerConfigUpdatedEvent, kNetworkChangedEvent,
                          kGroupReceiveOptionEvent, kUserReceiveOptionEvent, kMutedGroupsEvent, kMutedUsersEvent,
                          kConversationsDeletedEvent, kC2CMessagesDeletedEvent}) {
      notify_center_->Unregister(event, this);
    }
  }
}

void ConversationUnreadInfo::Init() {
  UpdateServerConfig();
  is_group_unread_ready_ = false;
  LoadExcludedConversations();
  if (listening_) return;
  listening_ = true;
  RegisterReceiveOptionEvents();
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kC2CUnreadEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateC2CUnreadInfo, weak));
  notify_center_->Register(kGroupUnreadEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateGroupUnreadInfo, weak));
  notify_center_->Register(kServerConfigUpdatedEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::UpdateServerConfig, weak));
  notify_center_->Register(kNetworkChangedEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnNetworkChanged, weak));
  notify_center_->Register(kConversationsDeletedEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnConversationsDeleted, weak));
  notify_center_->Register(kC2CMessagesDeletedEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateC2CIgnoredUnreadMessage, weak));
}

void ConversationUnreadInfo::Uninit() {
  if (listening_) {
    listening_ = false;
    for (int32_t event : {kC2CUnreadEvent, kGroupUnreadEvent, kServerConfigUpdatedEvent, kNetworkChangedEvent,
                          kGroupReceiveOptionEvent, kUserReceiveOptionEvent, kMutedGroupsEvent, kMutedUsersEvent,
                          kConversationsDeletedEvent, kC2CMessagesDeletedEvent}) {
      notify_center_->Unregister(event, this);
    }
  }
  auto pending = std::move(pending_requests_);
  pending_requests_.clear();
  for (auto& [filter, questions] : pending) {
    for (Question& question : questions) {
      NEROVA_LOG(kLogWarn, "get total unread message count was interrupted because of Uninit");
      if (question.callback) {
        std::move(question.callback)
            .Run(kInterruptedCode, "get total unread message count was interrupted because of Uninit", filter, 0);
      }
    }
  }
  unread_counts_.clear();
  count_valid_until_ = 0;
  excluded_c2c_user_ids_.clear();
  excluded_group_ids_.clear();
  excluded_users_reported_ = false;
  excluded_groups_reported_ = false;
  load_weak_factory_.InvalidateWeakPtrs();
  count_weak_factory_.InvalidateWeakPtrs();
  pending_c2c_unread_infos_.clear();
  update_timer_.Stop();
  is_group_unread_ready_ = false;
}

void ConversationUnreadInfo::UpdateServerConfig() {
  support_unread_count_for_meeting_ =
      SystemConfig::GetInstance()->GetServerConfigUInt64("support_unread_count_for_meeting") != 0;
}

void ConversationUnreadInfo::OnNetworkChanged(bool connected) {
  if (!connected) is_group_unread_ready_ = false;
}

void ConversationUnreadInfo::OnConversationsDeleted(const std::set<std::string>& /*user_ids*/,
                                                    const std::set<std::string>& /*group_ids*/) {
  UpdateUnreadMessageCount();
}

uint64_t ConversationUnreadInfo::GroupUnread(const im::Conversation& conversation) const {
  const uint64_t seen = conversation.group_read_sequence + conversation.group_ignored_unread_sequence_count;
  if (conversation.group_latest_sequence < seen) return 0;
  if (conversation.group_type == "ChatRoom" && !support_unread_count_for_meeting_) return 0;
  return conversation.group_latest_sequence - seen;
}

// ---- Records of the synchronisation after login ----

void ConversationUnreadInfo::ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    if (callback) std::move(callback).Run(kMissingCollaboratorCode, "invalid conversation_storage_");
    return;
  }
  std::vector<std::string> user_ids;
  for (const auto& info : infos) user_ids.push_back(info.user_id);
  storage->GetC2CConversationListWithUnreadMessage(
      user_ids, base::BindOnce(&ConversationUnreadInfo::OnProcessC2CUnreadInfo, weak_factory_.GetWeakPtr(), infos,
                               std::move(callback)));
}

void ConversationUnreadInfo::OnProcessC2CUnreadInfo(std::vector<C2CUnreadInfo> infos, ResultCallback callback,
                                                    int32_t /*code*/, const std::string& /*message*/,
                                                    ConversationList conversations) {
  pending_c2c_unread_infos_.clear();
  std::map<std::string, C2CUnreadInfo> by_user;
  for (const auto& info : infos) by_user[info.user_id] = info;
  ConversationList changed;
  ConversationStorage::ColumnChanges rows;
  auto cache = conversation_cache_.lock();
  std::set<std::string> stored;
  for (const auto& conversation : conversations) {
    stored.insert(conversation->user_id);
    uint64_t read_time = conversation->c2c_read_timestamp;
    uint64_t unread = 0;
    auto it = by_user.find(conversation->user_id);
    if (it != by_user.end()) {
      read_time = it->second.message_read_timestamp;
      unread = it->second.unread_message_count;
    }
    if (read_time == conversation->c2c_read_timestamp && unread == conversation->unread_message_count) continue;
    conversation->c2c_read_timestamp = read_time;
    conversation->unread_message_count = unread;
    if (cache) {
      C2CUnreadInfo info;
      info.user_id = conversation->user_id;
      info.tiny_id = conversation->tiny_id;
      info.message_read_timestamp = read_time;
      info.unread_message_count = unread;
      cache->UpdateC2CUnreadInfo(info);
    }
    rows[conversation->GetConversationKey()] = C2CUnreadRow(*conversation);
    changed.push_back(conversation);
    NEROVA_LOG(kLogInfo, "conversation_key:%s|unread_message_count:%llu|message_read_timestamp:%llu",
               conversation->GetConversationKey().ToString().c_str(), static_cast<unsigned long long>(unread),
               static_cast<unsigned long long>(read_time));
  }
  for (const auto& [user_id, info] : by_user) {
    if (stored.count(user_id) == 0) pending_c2c_unread_infos_[user_id] = info;
  }
  auto storage = conversation_storage_.lock();
  if (storage && !rows.empty()) storage->UpdateConversationList(rows);
  if (!changed.empty()) {
    if (auto supplement = conversation_info_supplement_.lock()) {
      supplement->SupplyConversationInfo(
          changed, ConversationInfoSupplement::kSupplyAll,
          base::BindOnce(
              [](base::WeakPtr<ConversationUnreadInfo> self, int32_t, const std::string&, ConversationList list) {
                if (!self) return;
                if (auto notifier = self->conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(list);
              },
              weak_factory_.GetWeakPtr()));
    } else {
      NEROVA_LOG(kLogError, "invalid conversation_info_supplement_");
    }
    UpdateUnreadMessageCount();
  }
  if (callback) std::move(callback).Run(0, "");
}

void ConversationUnreadInfo::OnUpdateC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos) {
  if (infos.empty()) return;
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  std::vector<im::ConversationKey> keys;
  for (const auto& info : infos) keys.emplace_back(1, info.user_id);
  cache->GetConversationList(keys, base::BindOnce(&ConversationUnreadInfo::HandleUpdateC2CUnreadInfo,
                                                  weak_factory_.GetWeakPtr(), infos));
}

void ConversationUnreadInfo::HandleUpdateC2CUnreadInfo(std::vector<C2CUnreadInfo> infos, int32_t /*code*/,
                                                       const std::string& /*message*/,
                                                       const ConversationList& conversations) {
  std::map<std::string, std::shared_ptr<im::Conversation>> by_user;
  for (const auto& conversation : conversations) by_user[conversation->user_id] = conversation;
  ConversationList changed;
  ConversationStorage::ColumnChanges rows;
  for (const auto& info : infos) {
    auto it = by_user.find(info.user_id);
    if (it == by_user.end()) {
      NEROVA_LOG(kLogError, "Unexpected");
      continue;
    }
    const auto& conversation = it->second;
    if (!conversation->IsLocalExist()) continue;
    pending_c2c_unread_infos_.erase(info.user_id);
    if (conversation->c2c_read_timestamp == info.message_read_timestamp &&
        conversation->unread_message_count == info.unread_message_count) {
      continue;
    }
    conversation->c2c_read_timestamp = info.message_read_timestamp;
    conversation->unread_message_count = info.unread_message_count;
    rows[conversation->GetConversationKey()] = C2CUnreadRow(*conversation);
    changed.push_back(conversation);
    NEROVA_LOG(kLogInfo, "conversation_key:%s|unread_message_count:%llu|message_read_timestamp:%llu",
               conversation->GetConversationKey().ToString().c_str(),
               static_cast<unsigned long long>(info.unread_message_count),
               static_cast<unsigned long long>(info.message_read_timestamp));
  }
  if (rows.empty()) return;
  if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(changed);
  UpdateUnreadMessageCount();
}

void ConversationUnreadInfo::OnUpdateC2CIgnoredUnreadMessage(const std::string& user_id,
                                                             const std::vector<im::MessageKey>& keys) {
  if (user_id.empty() || keys.empty()) return;
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversationList({im::ConversationKey(1, user_id)},
                             base::BindOnce(&ConversationUnreadInfo::HandleUpdateC2CIgnoredUnreadMessage,
                                            weak_factory_.GetWeakPtr(), keys));
}

void ConversationUnreadInfo::HandleUpdateC2CIgnoredUnreadMessage(std::vector<im::MessageKey> keys, int32_t code,
                                                                 const std::string& message,
                                                                 const ConversationList& conversations) {
  // A load that failed or was refused holds no count to lower.
  if (code != 0 || conversations.empty()) {
    NEROVA_LOG(kLogError, "load conversation failed|error code:%d|error message:%s", code, message.c_str());
    return;
  }
  const std::shared_ptr<im::Conversation>& conversation = conversations.front();
  if (!conversation->IsLocalExist()) return;
  const uint64_t before = conversation->unread_message_count;
  for (const im::MessageKey& key : keys) {
    if (conversation->unread_message_count == 0) break;
    if (GetMessageKeyTimeOf(key) > conversation->c2c_read_timestamp) --conversation->unread_message_count;
  }
  if (conversation->unread_message_count == before) return;
  NEROVA_LOG(kLogInfo, "conversation_key:%s|unread_message_count:%llu|c2c_read_timestamp:%llu",
             conversation->GetConversationKey().ToString().c_str(),
             static_cast<unsigned long long>(conversation->unread_message_count),
             static_cast<unsigned long long>(conversation->c2c_read_timestamp));
  if (auto storage = conversation_storage_.lock()) {
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("msg_unread", base::Value(conversation->unread_message_count));
    storage->UpdateConversation(conversation->GetConversationKey(), row);
  }
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
  UpdateUnreadMessageCount();
}

void ConversationUnreadInfo::OnUpdateGroupUnreadInfo(const std::vector<GroupUnreadInfo>& infos) {
  ProcessGroupUnreadInfo(false, infos, ResultCallback());
}

void ConversationUnreadInfo::ProcessGroupUnreadInfo(bool is_login_synchronization,
                                                    const std::vector<GroupUnreadInfo>& infos,
                                                    ResultCallback callback) {
  if (infos.empty()) {
    if (callback) std::move(callback).Run(0, "OK");
    return;
  }
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    if (callback) std::move(callback).Run(kMissingCollaboratorCode, "invalid conversation_cache_");
    return;
  }
  std::vector<im::ConversationKey> keys;
  for (const auto& info : infos) keys.emplace_back(2, info.group_id);
  cache->GetConversationList(keys, base::BindOnce(&ConversationUnreadInfo::HandleUpdateGroupUnreadInfo,
                                                  weak_factory_.GetWeakPtr(), is_login_synchronization, infos,
                                                  std::move(callback)));
}

void ConversationUnreadInfo::HandleUpdateGroupUnreadInfo(bool is_login_synchronization,
                                                         std::vector<GroupUnreadInfo> infos, ResultCallback callback,
                                                         int32_t /*code*/, const std::string& /*message*/,
                                                         const ConversationList& conversations) {
  std::map<std::string, std::shared_ptr<im::Conversation>> by_group;
  for (const auto& conversation : conversations) by_group[conversation->group_id] = conversation;
  ConversationList changed;
  ConversationStorage::ColumnChanges rows;
  ConversationContentCodec content_codec;
  for (const auto& info : infos) {
    auto it = by_group.find(info.group_id);
    if (it == by_group.end()) {
      NEROVA_LOG(kLogError, "Unexpected");
      continue;
    }
    im::Conversation& conversation = *it->second;
    if (conversation.group_latest_sequence == info.group_latest_sequence &&
        conversation.group_read_sequence == info.group_read_sequence &&
        conversation.group_ignored_unread_sequence_count == info.ignored_unread_sequence_count) {
      continue;
    }
    // Sequences only grow: a late record must not move them back.
    if (info.group_latest_sequence > conversation.group_latest_sequence) {
      conversation.group_latest_sequence = info.group_latest_sequence;
    }
    if (info.group_read_sequence > conversation.group_read_sequence) {
      conversation.group_read_sequence = info.group_read_sequence;
    }
    conversation.group_ignored_unread_sequence_count = info.ignored_unread_sequence_count;
    conversation.unread_message_count = GroupUnread(conversation);
    auto& mentions = conversation.group_at_info_list;
    std::erase_if(mentions, [&](const im::GroupAtInfo& at) {
      return at.at_message_sequence <= conversation.group_read_sequence;
    });
    if (!conversation.IsLocalExist() && !IsTopicID(conversation.group_id)) continue;
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("msg_unread", base::Value(conversation.unread_message_count));
    row.SetKey("group_latest_seq", base::Value(conversation.group_latest_sequence));
    row.SetKey("group_readed_seq", base::Value(conversation.group_read_sequence));
    std::vector<uint8_t> content = content_codec.Encode(conversation.draft.get(), conversation.group_at_info_list);
    row.SetKey("content", base::Value(std::span<const uint8_t>(content)));
    row.SetKey("flag", base::Value(conversation.GetConversationFlag()));
    rows[conversation.GetConversationKey()] = std::move(row);
    changed.push_back(it->second);
  }
  if (!rows.empty()) {
    if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(changed);
    UpdateUnreadMessageCount();
  }
  if (is_login_synchronization) is_group_unread_ready_ = true;
  if (callback) std::move(callback).Run(0, "");
}

bool ConversationUnreadInfo::GetC2CUnreadInfo(const std::string& user_id, C2CUnreadInfo* info) const {
  auto it = pending_c2c_unread_infos_.find(user_id);
  if (it == pending_c2c_unread_infos_.end()) return false;
  if (info != nullptr) *info = it->second;
  return true;
}

// ---- Totals by filter ----

bool ConversationUnreadInfo::ResolveGroupID(const im::ConversationListFilter& filter,
                                            base::OnceCallback<void(int32_t, im::ConversationListFilter)> next) {
  if (filter.conversation_group_name.empty()) {
    std::move(next).Run(0, filter);
    return true;
  }
  auto storage = conversation_storage_.lock();
  if (!storage) return false;
  auto copy = std::make_shared<im::ConversationListFilter>(filter);
  storage->GetConversationGroupID(
      filter.conversation_group_name,
      base::BindOnce(
          [](std::shared_ptr<im::ConversationListFilter> filter,
             base::OnceCallback<void(int32_t, im::ConversationListFilter)> next, int32_t code, const std::string&,
             int64_t group_id) {
            // The session ended before the group list was loaded: the
            // question belongs to it and is not taken into the next one.
            if (code == ConversationStorage::kInterruptedCode) return std::move(next).Run(code, *filter);
            if (code != 0) {
              NEROVA_LOG(kLogWarn, "convert conversation group name:%s failed",
                         filter->conversation_group_name.c_str());
            }
            filter->conversation_group_id = static_cast<uint64_t>(group_id);
            std::move(next).Run(0, *filter);
          },
          copy, std::move(next)));
  return true;
}

void ConversationUnreadInfo::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                                   UnreadCountCallback callback) {
  // The first question for the overall total starts the reporting of its
  // changes.
  if (filter.IsNull() && unread_counts_.count(filter) == 0) unread_counts_[filter] = kNotCounted;
  auto shared_callback = std::make_shared<UnreadCountCallback>(std::move(callback));
  const bool resolved = ResolveGroupID(
      filter, base::BindOnce(
                  [](base::WeakPtr<ConversationUnreadInfo> self, std::shared_ptr<UnreadCountCallback> callback,
                     int32_t code, im::ConversationListFilter filter) {
                    if (!self) return;
                    if (code != 0) {
                      return self->NotifyUnreadMessageCountResult(
                          std::move(*callback), code,
                          "get total unread message count was interrupted because of Uninit", filter, 0);
                    }
                    self->CheckUnreadMessageCountFromCache(std::move(*callback), filter);
                  },
                  weak_factory_.GetWeakPtr(), shared_callback));
  if (!resolved) {
    NotifyUnreadMessageCountResult(std::move(*shared_callback), kMissingCollaboratorCode,
                                   "invalid conversation_storage_", filter, 0);
  }
}

void ConversationUnreadInfo::CheckUnreadMessageCountFromCache(UnreadCountCallback callback,
                                                              const im::ConversationListFilter& filter) {
  auto it = unread_counts_.find(filter);
  if (it != unread_counts_.end() && it->second != kNotCounted && GetServerTimeMs() < count_valid_until_) {
    NEROVA_LOG(kLogInfo, "filter:%s|total_unread_count(cache):%llu", filter.ToString().c_str(),
               static_cast<unsigned long long>(it->second));
    return NotifyUnreadMessageCountResult(std::move(callback), 0, "OK", filter, it->second);
  }
  pending_requests_[filter].push_back(Question{std::move(callback), changes_});
  ScheduleRecount();
}

void ConversationUnreadInfo::SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  ResolveGroupID(filter, base::BindOnce(&ConversationUnreadInfo::AddSubscription, weak_factory_.GetWeakPtr()));
}

void ConversationUnreadInfo::UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  ResolveGroupID(filter, base::BindOnce(&ConversationUnreadInfo::RemoveSubscription, weak_factory_.GetWeakPtr()));
}

void ConversationUnreadInfo::AddSubscription(int32_t code, im::ConversationListFilter filter) {
  if (code != 0) return;
  unread_counts_.emplace(filter, kNotCounted);
}

void ConversationUnreadInfo::RemoveSubscription(int32_t code, im::ConversationListFilter filter) {
  if (code != 0) return;
  unread_counts_.erase(filter);
}

void ConversationUnreadInfo::OnConversationListLoaded() { UpdateUnreadMessageCount(); }

void ConversationUnreadInfo::OnUnreadMessageCleared() {
  for (auto& [filter, count] : unread_counts_) count = kNotCounted;
  UpdateUnreadMessageCount();
}

void ConversationUnreadInfo::UpdateUnreadMessageCount() {
  // Something changed: the totals held in memory are stale until the
  // recount, so questions in between wait for it, and so does every question
  // from now on that a count already under way would answer.
  ++changes_;
  count_valid_until_ = 0;
  ScheduleRecount();
}

void ConversationUnreadInfo::ScheduleRecount() {
  if (pending_requests_.empty() && unread_counts_.empty()) return;
  // A burst of triggers becomes one recount, 250 ms after the last; a steady
  // stream (texts arriving faster than that) still gets one at least every
  // second, so changes are reported meanwhile, and within a quarter of a
  // second while a question waits: questions are few, changes many.
  const int max_wait_ms = pending_requests_.empty() ? kRecountMaxWaitMs : kQuestionMaxWaitMs;
  update_timer_.Trigger(FROM_HERE, base::Milliseconds(kRecountDelayMs), base::Milliseconds(max_wait_ms),
                        base::BindOnce(&ConversationUnreadInfo::InternalUpdateUnreadMessageCount,
                                       count_weak_factory_.GetWeakPtr()));
}

void ConversationUnreadInfo::InternalUpdateUnreadMessageCount() {
  auto storage = conversation_storage_.lock();
  if (!storage) return FailPendingQuestions(kMissingCollaboratorCode, "invalid conversation_storage_");
  std::set<im::ConversationListFilter> filters;
  for (const auto& [filter, questions] : pending_requests_) filters.insert(filter);
  for (const auto& [filter, count] : unread_counts_) filters.insert(filter);
  if (filters.empty()) return;
  storage->GetUnreadMessageCount(filters, excluded_group_ids_, excluded_c2c_user_ids_,
                                 base::BindOnce(&ConversationUnreadInfo::OnGetUnreadMessageCountFromStorage,
                                                count_weak_factory_.GetWeakPtr(), changes_));
}

void ConversationUnreadInfo::OnGetUnreadMessageCountFromStorage(
    uint64_t counted_changes, int32_t code, const std::string& message,
    const std::map<im::ConversationListFilter, uint64_t>& totals) {
  if (code != 0) return FailPendingQuestions(code, message);
  for (const auto& [filter, count] : totals) {
    auto pending = pending_requests_.find(filter);
    if (pending != pending_requests_.end()) {
      NEROVA_LOG(kLogInfo, "filter:%s|total_unread_count(storage):%llu", filter.ToString().c_str(),
                 static_cast<unsigned long long>(count));
      // A question asked after a change that the count may have missed
      // waits for the next one.
      std::vector<Question> answered;
      std::vector<Question>& questions = pending->second;
      for (auto it = questions.begin(); it != questions.end();) {
        if (it->changes > counted_changes) {
          ++it;
          continue;
        }
        answered.push_back(std::move(*it));
        it = questions.erase(it);
      }
      if (questions.empty()) pending_requests_.erase(pending);
      for (Question& question : answered) {
        NotifyUnreadMessageCountResult(std::move(question.callback), code, message, filter, count);
      }
    }
    // A later count reports a change this one missed.
    auto subscribed = unread_counts_.find(filter);
    if (subscribed != unread_counts_.end() && subscribed->second != count) {
      subscribed->second = count;
      if (auto observer = observer_.lock()) observer->OnTotalUnreadMessageCountChanged(&filter, count);
    }
  }
  if (changes_ == counted_changes) {
    count_valid_until_ = GetServerTimeMs() + kCountLifetimeMs;
  } else if (!update_timer_.IsRunning()) {
    // The change started a recount, unless nothing waited for one then.
    ScheduleRecount();
  }
}

void ConversationUnreadInfo::FailPendingQuestions(int32_t code, const std::string& message) {
  auto pending = std::move(pending_requests_);
  pending_requests_.clear();
  for (auto& [filter, questions] : pending) {
    for (Question& question : questions) {
      NotifyUnreadMessageCountResult(std::move(question.callback), code, message, filter, 0);
    }
  }
}

void ConversationUnreadInfo::NotifyUnreadMessageCountResult(UnreadCountCallback callback, int32_t code,
                                                            const std::string& message,
                                                            const im::ConversationListFilter& filter, uint64_t count) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|filter:%s", code, message.c_str(),
               filter.ToString().c_str());
  }
  if (callback) std::move(callback).Run(code, message, filter, count);
}
