#include "core/conversation/unread/clear_unread_message.h"

#include <algorithm>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/conversation/unread/clear_unread_message_codec.h"
#include "core/conversation/unread/clear_unread_message_delegate.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/model/notify_element/clear_unread_message_element.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kClearUnreadMessageSupplyAll = 7;
constexpr int32_t kClearUnreadMessageC2C = 1;

void Answer(ResultCallback& callback, int32_t code, const std::string& message) {
  if (callback) std::move(callback).Run(code, message);
}

}  // namespace

ClearUnreadMessage::ClearUnreadMessage(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ClearUnreadMessage::~ClearUnreadMessage() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

void ClearUnreadMessage::Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
                              std::weak_ptr<ConversationInfoSupplement> supplement,
                              std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_info_supplement_ = std::move(supplement);
  conversation_storage_ = std::move(storage);
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(
      kNotificationEvent, this,
      base::BindRepeating(&ClearUnreadMessage::OnReceiveClearUnreadMessageNotify, weak_factory_.GetWeakPtr()));
}

void ClearUnreadMessage::Uninit() {
  // The request under way belongs to the user who is leaving: the next
  // user may start one at once.
  ++session_;
  is_running_ = false;
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

void ClearUnreadMessage::ClearAllUnreadMessage(bool clear_c2c, bool clear_group, ResultCallback callback) {
  if (!clear_c2c && !clear_group) return Answer(callback, kInvalidParamsCode, "invalid params");
  if (is_running_) {
    NEROVA_LOG(kLogInfo, "cancel current request because last request is running");
    return Answer(callback, kRunningCode, "last request is running");
  }
  const uint64_t now = GetServerTimeMs();
  if (has_last_request_ && now >= last_request_time_ && now - last_request_time_ < kMinIntervalMs) {
    NEROVA_LOG(kLogInfo, "api call exceeds frequency limit");
    return Answer(callback, kTooFrequentCode, "api call exceeds frequency limit");
  }
  has_last_request_ = true;
  last_request_time_ = now;
  is_running_ = true;
  auto request = std::make_unique<ClearUnreadRequest>();
  request->session = session_;
  request->clear_c2c = clear_c2c;
  request->clear_group = clear_group;
  request->callback = std::move(callback);
  GetConversationListWithUnreadMessage(std::move(request));
}

void ClearUnreadMessage::GetConversationListWithUnreadMessage(RequestPtr request) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage");
    if (!request->from_notification) NotifyClearResult(std::move(request), kMissingCollaboratorCode,
                                                       "invalid conversation_storage");
    return;
  }
  im::ConversationListFilter filter;
  filter.has_unread_count = true;
  filter.count = ~uint32_t{0};
  storage->GetConversationListByFilter(filter,
                                       base::BindOnce(&ClearUnreadMessage::OnGetConversationListWithUnreadMessage,
                                                      weak_factory_.GetWeakPtr(), std::move(request)));
}

void ClearUnreadMessage::OnGetConversationListWithUnreadMessage(RequestPtr request, int32_t code,
                                                                const std::string& message, ConversationList list,
                                                                uint64_t, bool) {
  if (!IsCurrent(request)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (!request->from_notification) NotifyClearResult(std::move(request), code, message);
    return;
  }
  request->conversations = std::move(list);
  if (request->from_notification) return SupplyConversationInfo(std::move(request));
  if (request->clear_group) {
    for (const auto& conversation : request->conversations) {
      if (conversation && conversation->conversation_type != kClearUnreadMessageC2C) {
        request->requested_groups[conversation->group_id] = conversation->group_latest_sequence;
      }
    }
  }
  RequestClearUnread(std::move(request));
}

void ClearUnreadMessage::RequestClearUnread(RequestPtr request) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      ClearUnreadMessageCodec::Encode(request->clear_c2c, request->requested_groups);
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kCommand);
  if (body) packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet),
      base::BindOnce(&ClearUnreadMessage::HandleClearUnreadResponse, weak_factory_.GetWeakPtr(), std::move(request)));
}

void ClearUnreadMessage::HandleClearUnreadResponse(RequestPtr request, int32_t code, const std::string& message,
                                                   im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(request)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return NotifyClearResult(std::move(request), code, message);
  }
  ClearUnreadAnswer answer = ClearUnreadMessageCodec::Decode(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "pb_error_code:%d|pb_error_message:%s", static_cast<int32_t>(answer.code),
               answer.error_message.c_str());
    return NotifyClearResult(std::move(request), static_cast<int32_t>(answer.code), answer.error_message);
  }
  // Only what the server cleared is cleared here: a group it refused keeps
  // its unread count and mentions, so the list never shows read what the
  // server still counts as unread.
  for (const auto& [group_id, sequence] : answer.cleared_groups) {
    if (request->requested_groups.count(group_id) != 0) request->applied_groups[group_id] = sequence;
  }
  if (!answer.failed_groups.empty()) {
    std::string line = "invalid group list";
    for (const auto& [group_id, failure] : answer.failed_groups) {
      line += "|group_id:" + group_id + " error_code:" + std::to_string(failure);
    }
    NEROVA_LOG(kLogError, "%s", line.c_str());
  }
  SupplyConversationInfo(std::move(request));
}

void ClearUnreadMessage::SupplyConversationInfo(RequestPtr request) {
  auto supplement = conversation_info_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "invalid conversation_info_supplement");
    if (!request->from_notification) {
      NotifyClearResult(std::move(request), kMissingCollaboratorCode, "invalid conversation_info_supplement");
    }
    return;
  }
  ConversationList conversations = request->conversations;
  supplement->SupplyConversationInfo(conversations, kClearUnreadMessageSupplyAll,
                                     base::BindOnce(&ClearUnreadMessage::ClearLocalUnreadMessage,
                                                    weak_factory_.GetWeakPtr(), std::move(request)));
}

void ClearUnreadMessage::ClearLocalUnreadMessage(RequestPtr request, int32_t, const std::string&,
                                                 ConversationList conversations) {
  if (!IsCurrent(request)) return;
  auto cache = conversation_cache_.lock();
  // The list was read from the table before the server was asked. Where the
  // cache holds a conversation, its copy is the current one (a draft set or
  // a message arrived meanwhile): that copy is cleared and stored, so that
  // nothing older is written back over the row.
  if (cache) {
    std::vector<im::ConversationKey> keys;
    for (const auto& conversation : conversations) {
      if (conversation) keys.push_back(conversation->GetConversationKey());
    }
    ConversationCache::ConversationMap live = cache->GetCachedConversationList(keys);
    for (auto& conversation : conversations) {
      if (!conversation) continue;
      auto it = live.find(conversation->GetConversationKey());
      if (it != live.end()) conversation = it->second;
    }
  }
  std::map<std::string, std::shared_ptr<im::Conversation>> groups;
  for (const auto& conversation : conversations) {
    if (conversation && conversation->conversation_type != kClearUnreadMessageC2C) groups[conversation->group_id] = conversation;
  }
  // A community's read position is its conversation's latest sequence,
  // whatever sequence was reported.
  for (auto& [group_id, sequence] : request->applied_groups) {
    auto it = groups.find(group_id);
    if (IsCommunityGroupID(group_id) && it != groups.end()) sequence = it->second->group_latest_sequence;
  }
  if (request->clear_group && !request->applied_groups.empty()) {
    notify_center_->Post(kGroupReadResetEvent, request->applied_groups);
  }
  const uint64_t now = GetServerTimeSeconds();
  ConversationList cleared;
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    if (conversation->conversation_type != kClearUnreadMessageC2C) {
      auto applied = request->applied_groups.find(conversation->group_id);
      if (applied == request->applied_groups.end()) continue;
      // Read up to the cleared sequence. Sequences only grow: a position
      // read further meanwhile stays, and messages that arrived after the
      // cleared one keep the latest sequence where they put it and stay
      // unread.
      const uint64_t read = std::max(conversation->group_read_sequence, applied->second);
      const uint64_t latest = std::max(conversation->group_latest_sequence, read);
      const uint64_t unread = std::min(conversation->unread_message_count, latest - read);
      if (cache) {
        GroupUnreadInfo info;
        info.group_id = conversation->group_id;
        info.group_latest_sequence = latest;
        info.group_read_sequence = read;
        cache->UpdateGroupUnreadInfo(info);
      }
      conversation->group_latest_sequence = latest;
      conversation->group_read_sequence = read;
      conversation->group_ignored_unread_sequence_count = 0;
      conversation->unread_message_count = unread;
      auto& mentions = conversation->group_at_info_list;
      mentions.erase(std::remove_if(mentions.begin(), mentions.end(),
                                    [&](const im::GroupAtInfo& at) {
                                      return at.at_message_sequence <= conversation->group_read_sequence;
                                    }),
                     mentions.end());
      cleared.push_back(conversation);
    } else if (request->clear_c2c) {
      conversation->c2c_read_timestamp = now;
      conversation->unread_message_count = 0;
      cleared.push_back(conversation);
      if (cache) {
        C2CUnreadInfo info;
        info.user_id = conversation->user_id;
        info.tiny_id = conversation->tiny_id;
        info.message_read_timestamp = now;
        cache->UpdateC2CUnreadInfo(info);
      }
    }
  }
  request->conversations = std::move(cleared);
  if (!request->conversations.empty()) {
    if (auto storage = conversation_storage_.lock()) storage->UpdateConversationUnreadInfo(request->conversations);
    if (auto notifier = conversation_event_notifier_.lock()) {
      notifier->NotifyConversationChanged(request->conversations);
    }
  }
  NotifyClearResult(std::move(request), 0, "");
}

bool ClearUnreadMessage::IsCurrent(RequestPtr& request) {
  if (request->session == session_) return true;
  NEROVA_LOG(kLogWarn, "clear unread message was interrupted because of Uninit");
  Answer(request->callback, kInterruptedCode, "clear unread message was interrupted because of Uninit");
  return false;
}

void ClearUnreadMessage::NotifyClearResult(RequestPtr request, int32_t code, const std::string& message) {
  if (!request->from_notification) is_running_ = false;
  Answer(request->callback, code, message);
  if (delegate_ != nullptr) delegate_->OnUnreadMessageCleared(request->conversations);
}

void ClearUnreadMessage::OnReceiveClearUnreadMessageNotify(uint32_t, const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_sub_type != kClearUnreadSubType) return;
  const im::ClearUnreadMessageElement* element = nullptr;
  for (const auto& candidate : message->message_elements) {
    if (candidate && candidate->element_type == im::kElementTypeClearUnreadMessage) {
      element = static_cast<const im::ClearUnreadMessageElement*>(candidate.get());
      break;
    }
  }
  if (element == nullptr || (!element->clear_c2c_unread_message && !element->clear_group_unread_message)) {
    NEROVA_LOG(kLogInfo, "invalid notification");
    return;
  }
  auto request = std::make_unique<ClearUnreadRequest>();
  request->session = session_;
  request->from_notification = true;
  request->clear_c2c = element->clear_c2c_unread_message;
  request->clear_group = element->clear_group_unread_message;
  if (request->clear_group) request->applied_groups = element->group_latest_sequence_map;
  GetConversationListWithUnreadMessage(std::move(request));
}
