#include "core/message/read/message_read_report.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/read/message_read_report_codec.h"
#include "core/message/read/message_read_report_delegate.h"
#include "core/message/store/message_storage.h"
#include "core/model/message/message_key.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kReadReportC2C = 1;
constexpr int32_t kReadReportGroup = 2;
constexpr uint32_t kSupplyAll = 7;
constexpr int32_t kReadReportInvalidParamsCode = 6017;
constexpr int32_t kNoConversationCode = 6004;
constexpr int32_t kAVChatRoomCode = 7014;
constexpr int32_t kMissingCollaboratorCode = 7012;
constexpr int32_t kInterruptedCode = 7009;
// Group answers that end the report as done: the server has nothing (more)
// to move for this member.
constexpr uint32_t kGroupDoneCodes[] = {0, 10007, 10010};

void Fail(ResultCallback& callback, int32_t code, const std::string& message) {
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
  if (callback) std::move(callback).Run(code, message);
}

}  // namespace

MessageReadReport::MessageReadReport(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

MessageReadReport::~MessageReadReport() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

void MessageReadReport::Init() {
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kNotificationEvent, this,
                           base::BindRepeating(&MessageReadReport::OnReceiveNotifyMessage, weak_factory_.GetWeakPtr()));
}

void MessageReadReport::Uninit() {
  ++session_;
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// ---- Marking read ----

void MessageReadReport::SetC2CMessageRead(const std::string& user_id, uint64_t read_time, ResultCallback callback) {
  if (user_id.empty()) return Fail(callback, kReadReportInvalidParamsCode, "invalid params");
  if (conversation_delegate_ == nullptr) return Fail(callback, kNoConversationCode, "conversation delete is null");
  auto context = std::make_unique<ReadReportContext>();
  context->session = session_;
  context->c2c_read_time = read_time;
  context->callback = std::move(callback);
  conversation_delegate_->GetConversation(
      im::ConversationKey(kReadReportC2C, user_id), kSupplyAll,
      base::BindOnce(&MessageReadReport::OnGetConversation, weak_factory_.GetWeakPtr(), std::move(context)));
}

void MessageReadReport::SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence,
                                            ResultCallback callback) {
  if (group_id.empty()) return Fail(callback, kReadReportInvalidParamsCode, "invalid params");
  if (conversation_delegate_ == nullptr) return Fail(callback, kNoConversationCode, "conversation delete is null");
  auto context = std::make_unique<ReadReportContext>();
  context->session = session_;
  context->group_read_sequence = read_sequence;
  context->callback = std::move(callback);
  conversation_delegate_->GetConversation(
      im::ConversationKey(kReadReportGroup, group_id), kSupplyAll,
      base::BindOnce(&MessageReadReport::OnGetConversation, weak_factory_.GetWeakPtr(), std::move(context)));
}

bool MessageReadReport::IsCurrent(ContextPtr& context) {
  if (context->session == session_) return true;
  Fail(context->callback, kInterruptedCode, "read report was interrupted because of Uninit");
  return false;
}

void MessageReadReport::OnGetConversation(ContextPtr context, int32_t code, const std::string& message,
                                          std::unique_ptr<im::Conversation> conversation) {
  if (!IsCurrent(context)) return;
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  if (!conversation) return Fail(context->callback, kNoConversationCode, "invalid conversation");
  if (conversation->conversation_type != kReadReportC2C && conversation->group_type == "AVChatRoom") {
    return Fail(context->callback, kAVChatRoomCode, "avchatroom not support this feature");
  }
  context->conversation = std::move(conversation);
  if (context->conversation->conversation_type != kReadReportC2C) return SendGroupMessageReadRequest(std::move(context));
  // A conversation made by a received message knows its peer only by user
  // ID; the server names peers by tiny ID.
  if (IsValidTinyID(context->conversation->tiny_id)) return SendC2CMessageReadRequest(std::move(context));
  const std::string peer = context->conversation->user_id;
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {peer}, base::BindOnce(&MessageReadReport::OnGetPeerTinyID, weak_factory_.GetWeakPtr(), std::move(context)),
      true);
}

void MessageReadReport::OnGetPeerTinyID(ContextPtr context, const std::map<std::string, uint64_t>& tiny_ids) {
  if (!IsCurrent(context)) return;
  auto it = tiny_ids.find(context->conversation->user_id);
  if (it == tiny_ids.end() || !IsValidTinyID(it->second)) {
    NEROVA_LOG(kLogError, "get tiny id for %s failed", context->conversation->user_id.c_str());
    return Fail(context->callback, kReadReportInvalidParamsCode, "invalid user_id");
  }
  context->conversation->tiny_id = it->second;
  SendC2CMessageReadRequest(std::move(context));
}

void MessageReadReport::SendC2CMessageReadRequest(ContextPtr context) {
  const im::Conversation& conversation = *context->conversation;
  if (context->c2c_read_time != 0 && context->c2c_read_time < conversation.c2c_read_timestamp) {
    NEROVA_LOG(kLogError, "c2c_user_id:%s|c2c_read_timestamp:%llu can not be less to its current value:%llu",
               conversation.user_id.c_str(), static_cast<unsigned long long>(context->c2c_read_time),
               static_cast<unsigned long long>(conversation.c2c_read_timestamp));
    return Fail(context->callback, kReadReportInvalidParamsCode, "c2c_read_timestamp must be greater than its current value");
  }
  if (context->c2c_read_time == 0) {
    uint64_t time = GetServerTimeSeconds();
    if (conversation.last_message) time = std::max<uint64_t>(time, conversation.last_message->server_time);
    context->c2c_read_time = time;
  }
  NEROVA_LOG(kLogInfo, "c2c_user_id:%s|c2c_tiny_id:%llu|c2c_read_time:%llu", conversation.user_id.c_str(),
             static_cast<unsigned long long>(conversation.tiny_id),
             static_cast<unsigned long long>(context->c2c_read_time));
  auto body = MessageReadReportCodec::EncodeC2CReadReportRequest(conversation.tiny_id, context->c2c_read_time,
                                                                 UserConfig::GetInstance()->IsReadReceiptEnabled());
  SendLongConnectionRequest(
      kC2CReportCommand, std::move(body),
      base::BindOnce(&MessageReadReport::HandleC2CMessageReadResponse, weak_factory_.GetWeakPtr(),
                     std::move(context)));
}

void MessageReadReport::HandleC2CMessageReadResponse(ContextPtr context, int32_t code, const std::string& message,
                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(context)) return;
  if (code != 0) return Fail(context->callback, code, message);
  const ReadReportResult result = MessageReadReportCodec::DecodeC2CMessageReadResponse(body);
  if (result.code != 0) return Fail(context->callback, static_cast<int32_t>(result.code), result.message);
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return Fail(context->callback, kMissingCollaboratorCode, "update unread info failed");
  }
  const std::string peer = context->conversation->user_id;
  const uint64_t read_time = context->c2c_read_time;
  storage->GetC2CUnreadNumber(
      peer, read_time,
      base::BindOnce(&MessageReadReport::UpdateC2CUnreadInfo, weak_factory_.GetWeakPtr(), std::move(context)));
}

void MessageReadReport::UpdateC2CUnreadInfo(ContextPtr context, int code, const std::string& message,
                                            uint64_t count) {
  if (!IsCurrent(context)) return;
  if (code != 0) return Fail(context->callback, code, message);
  C2CUnreadInfo info;
  info.user_id = context->conversation->user_id;
  info.tiny_id = context->conversation->tiny_id;
  info.message_read_timestamp = context->c2c_read_time;
  info.unread_message_count = count;
  notify_center_->Post(kC2CUnreadEvent, std::vector<C2CUnreadInfo>{info});
  if (context->callback) std::move(context->callback).Run(0, "");
}

void MessageReadReport::SendGroupMessageReadRequest(ContextPtr context) {
  const im::Conversation& conversation = *context->conversation;
  uint64_t sequence = context->group_read_sequence;
  // A read position can arrive before the message it names (sent by this
  // user, or read on another device): what was read is then the latest
  // known message, and reading "up to the latest" must not be refused as a
  // step back.
  const uint64_t latest = std::max(conversation.group_latest_sequence, conversation.group_read_sequence);
  if (sequence == 0 || sequence > latest) sequence = latest;
  if (sequence < conversation.group_read_sequence) {
    NEROVA_LOG(kLogError, "group_id:%s|group_read_sequence:%llu can not be less to its current value:%llu",
               conversation.group_id.c_str(), static_cast<unsigned long long>(sequence),
               static_cast<unsigned long long>(conversation.group_read_sequence));
    return Fail(context->callback, kReadReportInvalidParamsCode, "group_read_sequence must be greater than its current value");
  }
  context->group_read_sequence = sequence;
  const char* command = IsCommunityGroupID(conversation.group_id) ? kCommunityReportCommand : kGroupReportCommand;
  SendLongConnectionRequest(
      command, MessageReadReportCodec::EncodeGroupReadReportRequest(conversation.group_id, sequence),
      base::BindOnce(&MessageReadReport::HandleGroupMessageReadResponse, weak_factory_.GetWeakPtr(),
                     std::move(context)));
}

void MessageReadReport::HandleGroupMessageReadResponse(ContextPtr context, int32_t code, const std::string& message,
                                                       im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(context)) return;
  if (code != 0) return Fail(context->callback, code, message);
  const ReadReportResult result = MessageReadReportCodec::DecodeGroupMessageReadResponse(body);
  if (std::find(std::begin(kGroupDoneCodes), std::end(kGroupDoneCodes), result.code) == std::end(kGroupDoneCodes)) {
    return Fail(context->callback, static_cast<int32_t>(result.code), result.message);
  }
  const im::Conversation& conversation = *context->conversation;
  if (!conversation.group_at_info_list.empty()) {
    // The mentions of every message now read go, up to the new read
    // sequence: those are the ones the user has just seen.
    std::vector<im::MessageKey> keys;
    for (const im::GroupAtInfo& at : conversation.group_at_info_list) {
      if (at.at_message_sequence > context->group_read_sequence) continue;
      im::MessageKey key;
      key.sequence = at.at_message_sequence;
      keys.push_back(key);
    }
    notify_center_->Post(kDeleteGroupAtEvent, conversation.group_id, false, keys);
  }
  notify_center_->Post(kGroupReadSequenceEvent, conversation.group_id, context->group_read_sequence);
  if (context->callback) std::move(context->callback).Run(0, "");
}

// ---- Notifies ----

void MessageReadReport::OnReceiveNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  if (!message) return;
  const bool c2c = message->message_type == kReadReportC2C;
  if ((c2c || message->message_type == kReadReportGroup) && message->message_sub_type == kReadNotifySubType) {
    HandleMessageReadNotify(*message);
  } else if (c2c && message->message_sub_type == kReceiptNotifySubType) {
    HandleMessageReceiptNotify(*message);
  }
}

void MessageReadReport::HandleMessageReadNotify(const im::Message& message) {
  if (message.message_content.empty()) {
    NEROVA_LOG(kLogError, "message or message_content is null");
    return;
  }
  std::vector<C2CUnreadInfo> c2c;
  std::vector<GroupUnreadInfo> groups;
  const ReadReportResult result = MessageReadReportCodec::DecodeReadNotify(message.message_content, &c2c, &groups);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", static_cast<int32_t>(result.code),
               result.message.c_str());
    return;
  }
  NEROVA_LOG(kLogInfo, "read notify|c2c records:%zu|group records:%zu", c2c.size(), groups.size());
  if (!c2c.empty()) {
    std::set<uint64_t> tiny_ids;
    for (const C2CUnreadInfo& info : c2c) tiny_ids.insert(info.tiny_id);
    IDConvertor::GetInstance()->GetUserIDByTinyID(
        tiny_ids,
        base::BindOnce(&MessageReadReport::GetLocalC2CUnreadMessageCount, weak_factory_.GetWeakPtr(), session_,
                       std::move(c2c)));
  }
  for (const GroupUnreadInfo& info : groups) {
    notify_center_->Post(kGroupReadSequenceEvent, info.group_id, info.group_read_sequence);
  }
}

void MessageReadReport::GetLocalC2CUnreadMessageCount(uint64_t session, std::vector<C2CUnreadInfo> infos,
                                                      const std::map<uint64_t, std::string>& ids) {
  if (session != session_) return;
  for (C2CUnreadInfo& info : infos) {
    auto it = ids.find(info.tiny_id);
    if (it == ids.end() || it->second.empty()) {
      NEROVA_LOG(kLogError, "get user id for %llu failed", static_cast<unsigned long long>(info.tiny_id));
      continue;
    }
    info.user_id = it->second;
    auto storage = message_storage_.lock();
    if (!storage) {
      NEROVA_LOG(kLogError, "invalid message_storage_");
      continue;
    }
    const std::string peer = info.user_id;
    const uint64_t read_time = info.message_read_timestamp;
    storage->GetC2CUnreadNumber(peer, read_time,
                                base::BindOnce(&MessageReadReport::OnGetLocalC2CUnreadCount,
                                               weak_factory_.GetWeakPtr(), session, std::move(info)));
  }
}

void MessageReadReport::OnGetLocalC2CUnreadCount(uint64_t session, C2CUnreadInfo info, int code, const std::string&,
                                                 uint64_t count) {
  if (session != session_ || code != 0) return;
  info.unread_message_count = count;
  notify_center_->Post(kC2CUnreadEvent, std::vector<C2CUnreadInfo>{info});
}

void MessageReadReport::HandleMessageReceiptNotify(const im::Message& message) {
  if (message.message_content.empty()) {
    NEROVA_LOG(kLogError, "receipt notify|message or message_content is null");
    return;
  }
  std::vector<im::C2CMessageReceiptInfo> receipts;
  const ReadReportResult result = MessageReadReportCodec::DecodeReceiptNotify(message.message_content, &receipts);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "receipt notify|error code:%d|error message:%s", static_cast<int32_t>(result.code),
               result.message.c_str());
    return;
  }
  if (receipts.empty()) return;
  std::set<uint64_t> tiny_ids;
  for (const auto& receipt : receipts) tiny_ids.insert(receipt.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      tiny_ids,
      base::BindOnce(&MessageReadReport::UpdateC2CReceiptInfo, weak_factory_.GetWeakPtr(), session_,
                     std::move(receipts)));
}

void MessageReadReport::UpdateC2CReceiptInfo(uint64_t session, std::vector<im::C2CMessageReceiptInfo> receipts,
                                             const std::map<uint64_t, std::string>& ids) {
  if (session != session_) return;
  for (im::C2CMessageReceiptInfo& receipt : receipts) {
    auto it = ids.find(receipt.tiny_id);
    receipt.user_id = it == ids.end() ? std::string() : it->second;
    NEROVA_LOG(kLogInfo, "%s", receipt.ToString().c_str());
    notify_center_->Post(kReceiptEvent, receipt.user_id, receipt.receipt_timestamp);
  }
  if (delegate_ != nullptr) delegate_->OnReceiveC2CReadReceipts(receipts);
}
