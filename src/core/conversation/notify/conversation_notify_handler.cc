#include "core/conversation/notify/conversation_notify_handler.h"

#include <set>
#include <string>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/message/codec/message_key_codec.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kSourceSend = 2;
constexpr uint32_t kSourcePush = 4;
constexpr uint32_t kSourceC2CSync = 5;
constexpr uint32_t kSourceGroupCloud = 8;
constexpr uint32_t kSourceReplace = 10;
constexpr int32_t kStatusSending = 1;
constexpr int32_t kStatusSuccess = 2;

std::vector<uint8_t> LastMessageKeyBytes(const im::Conversation& conversation) {
  return conversation.last_message ? MessageKeyCodec().Encode(conversation.last_message_key) : std::vector<uint8_t>();
}

base::Value EncodedLastMessageKey(const im::Conversation& conversation) {
  std::vector<uint8_t> bytes = LastMessageKeyBytes(conversation);
  return base::Value(std::span<const uint8_t>(bytes));
}

}  // namespace

ConversationNotifyHandler::ConversationNotifyHandler(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ConversationNotifyHandler::~ConversationNotifyHandler() {
  Uninit();
  // The loads under way are dropped with the handler; whoever waits for
  // their conversations' updates is answered.
  std::map<im::ConversationKey, std::deque<PendingUpdate>> pending = std::move(pending_updates_);
  for (auto& [key, updates] : pending) {
    for (PendingUpdate& update : updates) {
      if (update.done) std::move(update.done).Run();
    }
  }
}

void ConversationNotifyHandler::Init(std::weak_ptr<ConversationCache> cache,
                                     std::weak_ptr<ConversationEventNotifier> notifier,
                                     std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
  UpdateServerConfig();
  if (listening_) return;
  listening_ = true;
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kConversationMessageEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateLastMessage, weak));
  notify_center_->Register(kMessageStatusEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateLastMessageStatus, weak));
  notify_center_->Register(kServerConfigUpdatedEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::UpdateServerConfig, weak));
  RegisterSystemNotifyEvents();
}

void ConversationNotifyHandler::Uninit() {
  if (!listening_) return;
  listening_ = false;
  for (int32_t event : {kConversationMessageEvent, kMessageStatusEvent, kServerConfigUpdatedEvent, kNotifyMessageEvent,
                        kTopicLastMessageEvent, kGroupRevokeTimeEvent, kGroupReceiveOptionEvent,
                        kUserReceiveOptionEvent}) {
    notify_center_->Unregister(event, this);
  }
  // The conversations whose events were left for a later turn take them
  // now, whole, while the session's storage still serves them: a cached
  // one at once, another once the cache answers its load (at its Uninit,
  // which ends the load and lets the callers that wait go).
  budget_.Reset();
  resume_weak_factory_.InvalidateWeakPtrs();
  std::deque<im::ConversationKey> keys = std::move(resuming_);
  resuming_.clear();
  for (const im::ConversationKey& key : keys) {
    if (pending_updates_.count(key) != 0) LoadForUpdates(key);
  }
}

void ConversationNotifyHandler::UpdateServerConfig() {
  support_unread_count_for_meeting_ =
      SystemConfig::GetInstance()->GetServerConfigUInt64("support_unread_count_for_meeting") != 0;
}

void ConversationNotifyHandler::OnUpdateLastMessage(const im::ConversationKey& key, uint32_t source,
                                                    const std::shared_ptr<im::Message>& message) {
  if (message && message->IsOnlineOnly()) {
    NEROVA_LOG(kLogError, "ignore online message");
    return;
  }
  if (!conversation_cache_.lock()) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  // The events of one conversation are handled in the order they came, one
  // load at a time: those that come while it is under way wait for it. A
  // burst would otherwise queue a load per message, past the cache's bound,
  // and the loads refused would lose their messages.
  auto [updates, first] = pending_updates_.try_emplace(key);
  updates->second.push_back(PendingUpdate{source, message, {}});
  if (first) LoadForUpdates(key);
}

void ConversationNotifyHandler::AfterLastMessageUpdates(const im::ConversationKey& key, base::OnceClosure done) {
  auto updates = pending_updates_.find(key);
  if (updates != pending_updates_.end()) {
    updates->second.push_back(PendingUpdate{0, nullptr, std::move(done)});
    return;
  }
  if (!listening_ || budget_.Take(1) == 1) return std::move(done).Run();
  // This turn's share of events is handled: it waits for the next one, and
  // the conversation's events that come meanwhile wait behind it.
  pending_updates_[key].push_back(PendingUpdate{0, nullptr, std::move(done)});
  Resume(key);
}

void ConversationNotifyHandler::LoadForUpdates(const im::ConversationKey& key) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return OnLoadedForUpdates(key, kMissingCacheCode, "invalid conversation_cache_", {});
  }
  cache->GetConversationList(
      {key}, base::BindOnce(&ConversationNotifyHandler::OnLoadedForUpdates, weak_factory_.GetWeakPtr(), key));
}

void ConversationNotifyHandler::OnLoadedForUpdates(im::ConversationKey key, int32_t code, const std::string& error,
                                                   const ConversationList& list) {
  auto found = pending_updates_.find(key);
  if (found == pending_updates_.end()) return;
  // The entry stays while these are handled: what comes meanwhile waits
  // behind them for a load of its own. After Uninit the loads the cache
  // ends are answered whole: no later turn belongs to the session.
  std::deque<PendingUpdate> updates = std::move(found->second);
  found->second.clear();
  const size_t handled = listening_ ? budget_.Take(updates.size()) : updates.size();
  // A load that failed or was refused is not taken for a conversation
  // without a row: storing that stand-in whole would overwrite the real
  // row's unread count, draft and marks.
  const bool loaded = code == 0 && !list.empty();
  if (!loaded && handled != 0) {
    NEROVA_LOG(kLogError, "load conversation failed|error code:%d|error message:%s|updates:%zu", code, error.c_str(),
               handled);
  }
  for (size_t i = 0; i < handled; ++i) {
    PendingUpdate& update = updates[i];
    if (update.done) {
      std::move(update.done).Run();
    } else if (loaded) {
      HandleUpdateLastMessage(update.source, std::move(update.message), list.front());
    }
  }
  found = pending_updates_.find(key);
  if (found == pending_updates_.end()) return;
  if (handled < updates.size()) {
    // The rest goes on in a later turn, from a new load (the cache may hand
    // out another object by then), before what came meanwhile.
    found->second.insert(found->second.begin(), std::make_move_iterator(updates.begin() + handled),
                         std::make_move_iterator(updates.end()));
    return Resume(key);
  }
  if (found->second.empty()) {
    pending_updates_.erase(found);
    return;
  }
  LoadForUpdates(key);
}

void ConversationNotifyHandler::Resume(const im::ConversationKey& key) {
  resuming_.push_back(key);
  budget_.Yield(base::BindOnce(&ConversationNotifyHandler::ResumeUpdates, resume_weak_factory_.GetWeakPtr()));
}

void ConversationNotifyHandler::ResumeUpdates() {
  // In the order they were cut short; one that is cut short again goes to
  // the back, behind the conversations that waited.
  std::deque<im::ConversationKey> keys = std::move(resuming_);
  resuming_.clear();
  while (!keys.empty() && !budget_.spent()) {
    const im::ConversationKey key = std::move(keys.front());
    keys.pop_front();
    auto found = pending_updates_.find(key);
    if (found == pending_updates_.end()) continue;
    // Callers that only wait for what came before them need no load.
    while (!found->second.empty() && found->second.front().done && budget_.Take(1) == 1) {
      base::OnceClosure done = std::move(found->second.front().done);
      found->second.pop_front();
      std::move(done).Run();
      found = pending_updates_.find(key);
      if (found == pending_updates_.end()) break;
    }
    if (found == pending_updates_.end()) continue;
    if (found->second.empty()) {
      pending_updates_.erase(found);
    } else if (budget_.spent()) {
      keys.push_front(key);
    } else {
      LoadForUpdates(key);
    }
  }
  if (keys.empty()) return;
  resuming_.insert(resuming_.begin(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
  budget_.Yield(base::BindOnce(&ConversationNotifyHandler::ResumeUpdates, resume_weak_factory_.GetWeakPtr()));
}

void ConversationNotifyHandler::HandleUpdateLastMessage(uint32_t source, std::shared_ptr<im::Message> message,
                                                        const std::shared_ptr<im::Conversation>& conversation) {
  if (!conversation->last_message && !message) return;
  const bool was_local = conversation->IsLocalExist();
  if (source == kSourceReplace) {
    conversation->SetLastMessage(message);
    if (!was_local) return;
    auto storage = conversation_storage_.lock();
    if (storage && !conversation->IsXChatRoom()) {
      base::Value row(base::Value::Type::DICTIONARY);
      row.SetKey("last_message_key", EncodedLastMessageKey(*conversation));
      storage->UpdateConversation(conversation->GetConversationKey(), row);
    }
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
    return;
  }
  // A push has just arrived, and the one that creates a conversation is its
  // last message. The load of a conversation without a row took the newest
  // stored message for it: when that is newer than the push, it is a later
  // push of the same burst, stored before the events of the earlier ones ran
  // and still to be handled here. Held, it would make every push before it
  // "older" and unheard of, and its own event a repeat of what is held.
  // Messages of the synchronisations and histories keep it: they may be
  // older than what is stored.
  const bool creating_push = !was_local && source == kSourcePush && message != nullptr;
  if (creating_push && IsMessageNewer(conversation->last_message.get(), message.get())) {
    conversation->SetLastMessage(nullptr);
  }
  // Each message's unique ID is made once: a burst of messages made it up
  // to four times per message.
  const std::string old_id = conversation->last_message ? conversation->last_message->GetMessageUniqueID() : "";
  const std::string message_id = message ? message->GetMessageUniqueID() : "";
  // An older message than the one held changes nothing at all. A newer copy
  // of the held message itself always replaces it: the server's time of a
  // sent message may lie before the time it was sent with (this client's
  // estimate of the server's clock), and the "sending" copy would stay the
  // last message for good.
  if (conversation->last_message && message && message_id != old_id &&
      IsMessageNewer(conversation->last_message.get(), message.get())) {
    return;
  }
  const bool takes_last = !message || !message->excluded_from_last_message;
  if (takes_last) conversation->SetLastMessage(message);
  const std::string& new_id = takes_last ? message_id : old_id;

  if (message && message->message_status == kStatusSuccess) {
    if (conversation->conversation_type == 2) {
      UpdateGroupSequenceAndUnread(*message, conversation.get());
    } else {
      const bool pushed_from_peer = source == kSourcePush && !message->is_message_sender;
      if (!was_local) {
        // The load called the conversation read up to the stored message it
        // took for the last one. A push from the peer is not read, nor are
        // the peer's texts after an own push (from another device); only the
        // record of the synchronisation after login knows more.
        if (creating_push) {
          conversation->c2c_read_timestamp = pushed_from_peer ? 0 : GetMessageTime(message.get());
        }
        C2CUnreadInfo info;
        if (delegate_ == nullptr) {
          NEROVA_LOG(kLogError, "invalid delegate_");
        } else if (delegate_->GetC2CUnreadInfo(conversation->user_id, &info)) {
          conversation->c2c_read_timestamp = info.message_read_timestamp;
          conversation->unread_message_count = info.unread_message_count;
        }
      }
      // The push that creates the conversation may be what its load held.
      if (pushed_from_peer) CountPushedC2CMessage(*message, message_id, was_local ? old_id : "", conversation.get());
    }
  }

  bool refresh = true;
  if (old_id == new_id) {
    if (source == kSourceSend) {
      refresh = (message && message->message_status == kStatusSending && takes_last) || !was_local;
    } else if (source >= kSourceC2CSync && source <= kSourceGroupCloud) {
      refresh = !was_local;
    } else {
      refresh = takes_last || !was_local;
    }
  }
  auto storage = conversation_storage_.lock();
  if (refresh && storage) conversation->SetActiveTime(storage->GetNextActiveTime());
  Store(conversation, was_local);
  if (delegate_ != nullptr) delegate_->OnConversationUnreadChanged();
}

// A message pushed while online is unread until it is read: the count of
// the synchronisations only arrives when the server asks for one, and then
// replaces this one.
void ConversationNotifyHandler::CountPushedC2CMessage(const im::Message& message, const std::string& message_id,
                                                      const std::string& old_id, im::Conversation* conversation) {
  if (message.excluded_from_unread_count) return;
  if (message_id == old_id) return;
  const uint64_t time = message.server_time != 0 ? message.server_time : message.client_time;
  if (time <= conversation->c2c_read_timestamp) return;
  ++conversation->unread_message_count;
}

void ConversationNotifyHandler::UpdateGroupSequenceAndUnread(const im::Message& message,
                                                             im::Conversation* conversation) {
  if (message.sequence > conversation->group_latest_sequence) conversation->group_latest_sequence = message.sequence;
  if (message.is_message_sender) return;
  if (conversation->group_type == "ChatRoom" && !support_unread_count_for_meeting_) return;
  if (message.excluded_from_unread_count) {
    notify_center_->Post(kExcludedFromUnreadEvent, message.group_id, std::set<uint64_t>{message.sequence});
    return;
  }
  const uint64_t seen = conversation->group_read_sequence + conversation->group_ignored_unread_sequence_count;
  if (seen <= conversation->group_latest_sequence) {
    conversation->unread_message_count = conversation->group_latest_sequence - seen;
  }
}

void ConversationNotifyHandler::Store(const std::shared_ptr<im::Conversation>& conversation, bool was_local) {
  auto storage = conversation_storage_.lock();
  const bool stored = storage && !conversation->IsXChatRoom();
  if (was_local) {
    if (stored) {
      storage->UpdateLastMessage(conversation->GetConversationKey(), conversation->unread_message_count,
                                 conversation->active_time, conversation->group_latest_sequence,
                                 LastMessageKeyBytes(*conversation));
    }
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
    return;
  }
  if (stored) storage->InsertConversationList({conversation}, true);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyNewConversation({conversation});
}

void ConversationNotifyHandler::OnUpdateLastMessageStatus(const im::MessageKey& key, uint32_t status) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversation(GetConversationKeyOfMessageKey(key),
                         base::BindOnce(&ConversationNotifyHandler::HandleUpdateLastMessageStatus,
                                        weak_factory_.GetWeakPtr(), key, status));
}

void ConversationNotifyHandler::HandleUpdateLastMessageStatus(im::MessageKey key, uint32_t status,
                                                              const std::shared_ptr<im::Conversation>& conversation) {
  if (!conversation->IsLocalExist() || !conversation->last_message) return;
  if (!(conversation->last_message->GetMessageKey() == key)) return;
  if (conversation->last_message->message_status == static_cast<int32_t>(status)) return;
  conversation->last_message->message_status = static_cast<int32_t>(status);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
}
