#include "core/message/send/message_sender.h"

#include <algorithm>

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/engine/util/sequence_generator.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/message/relay/message_relay.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/send/send_size_bound.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_content_codec.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/conversation/conversation.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/network/connection/long_connection.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/services/report/data_report.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kStatusSending = 1;
constexpr int32_t kStatusSuccess = 2;
constexpr int32_t kStatusFailed = 3;
constexpr uint32_t kFailedSendEventType = 6;
constexpr uint32_t kReportLevel = 4;
constexpr uint32_t kQualityUpload = 7;
constexpr uint32_t kQualityC2C = 4;
constexpr uint32_t kQualityGroup = 5;
constexpr uint32_t kQualityXChatRoom = 6;

bool IsXChatRoom(const std::string& group_type) { return group_type == "AVChatRoom" || group_type == "BChatRoom"; }

bool IsMeetingOrChatRoom(const std::string& group_type) {
  return group_type == "Meeting" || group_type == "ChatRoom";
}

std::unique_ptr<im::Message> CopyOf(const SendMessageTask& task) {
  return task.message != nullptr ? task.message->Clone() : nullptr;
}

void RunCompletion(SendMessageTask* task, int32_t code, const std::string& text) {
  if (!task->completion) return;
  std::move(task->completion).Run(code, text, CopyOf(*task));
}

}  // namespace

MessageSender::MessageSender(LongConnection* connection, QormHelper* qorm)
    : connection_(connection), qorm_(qorm), message_relay_upload_(std::make_unique<MessageRelay>(connection)) {}

MessageSender::~MessageSender() = default;

void MessageSender::SetMessageRelay(std::unique_ptr<MessageRelay> relay) { message_relay_upload_ = std::move(relay); }

LongConnection* MessageSender::connection() const {
  return connection_ != nullptr ? connection_ : LongConnection::GetInstance();
}

QormHelper* MessageSender::qorm() const { return qorm_ != nullptr ? qorm_ : QormHelper::GetInstance(); }

MessageSender::TaskPtr MessageSender::FindTask(const std::string& unique_id, uint64_t serial) const {
  auto it = tasks_.find(unique_id);
  return it != tasks_.end() && it->second->serial == serial ? it->second : nullptr;
}

bool MessageSender::MergedListIsRelayable(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (element == nullptr || element->element_type != im::kElementTypeMerger) continue;
    for (const auto& listed : static_cast<const im::RelayElement&>(*element).message_list) {
      // Only C2C and group messages have a relay form; anything else would
      // leave the merged message with neither its list nor a relay key.
      if (listed != nullptr && listed->message_type != 1 && listed->message_type != 2) return false;
    }
  }
  return true;
}

bool MessageSender::ElementCountsFit(const im::Message& message) {
  // The wire decoder of every receiver and the store's reader keep this
  // many elements of a message; more would be cut off silently.
  static_assert(MessageEncoder::kMaxElements == MessageContentCodec::kMaxElements);
  if (message.message_elements.size() > MessageEncoder::kMaxElements) return false;
  for (const auto& element : message.message_elements) {
    if (element == nullptr || element->element_type != im::kElementTypeMerger) continue;
    for (const auto& listed : static_cast<const im::RelayElement&>(*element).message_list) {
      if (listed != nullptr && listed->message_elements.size() > MessageEncoder::kMaxElements) return false;
    }
  }
  return true;
}

bool MessageSender::HasElement(const im::Message& message) {
  return std::any_of(message.message_elements.begin(), message.message_elements.end(),
                     [](const auto& element) { return element != nullptr; });
}

void MessageSender::FailTask(const TaskPtr& task, int32_t code, const std::string& text) {
  auto it = tasks_.find(task->unique_id);
  if (it != tasks_.end() && it->second == task) tasks_.erase(it);
  task->ended = true;
  RunCompletion(task.get(), code, text);
}

void MessageSender::SendMessage(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                                OwnedMessageCallback completion) {
  const char* invalid = nullptr;
  if (message == nullptr) {
    invalid = "invalid message";
  } else if (message->message_type == 1) {
    if (message->receiver_user_id.empty()) invalid = "receiver is empty";
  } else if (message->message_type == 2) {
    if (message->group_id.empty()) invalid = "group_id is empty";
  } else {
    invalid = "invalid message_type";
  }
  // A message without elements carries nothing: the receiver would get an
  // empty message it cannot show.
  if (invalid == nullptr && !HasElement(*message)) invalid = "message elements is empty";
  if (invalid == nullptr && !MergedListIsRelayable(*message)) invalid = "invalid message_type in merged message list";
  if (invalid == nullptr && !ElementCountsFit(*message)) invalid = "too many elements in a message (at most 1000)";
  if (invalid != nullptr) {
    NEROVA_LOG(kLogError, "%s", invalid);
    if (completion) std::move(completion).Run(kInvalidParameterCode, invalid, std::move(message));
    return;
  }

  // A message that could only end in the request size refusal is refused
  // here, before it is stored, filtered, copied or encoded: a huge one
  // would otherwise hold the logic thread and its memory through all of
  // that first.
  const size_t bound = SendSizeBound::Compute(*message, PacketProcessor::kMaxSendPacketSize);
  if (bound > PacketProcessor::kMaxSendPacketSize) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s|size at least:%zu|elements:%zu", kMessageTooLargeCode,
               kMessageTooLargeText, bound, message->message_elements.size());
    message->message_status = kStatusFailed;
    if (completion) std::move(completion).Run(kMessageTooLargeCode, kMessageTooLargeText, std::move(message));
    return;
  }

  // A message still under way is not sent a second time: its steps find
  // their task by the message ID, so a second task under that ID would be
  // driven by the first one's steps too (the server got the message twice)
  // and the first caller would never hear. The running send answers its
  // caller; this one hears at once.
  const std::string unique_id = message->GetMessageUniqueID();
  if (tasks_.count(unique_id) != 0) {
    NEROVA_LOG(kLogWarn, "message is already sending|message_id:%s", unique_id.c_str());
    if (completion) std::move(completion).Run(kInvalidParameterCode, "message is already sending", std::move(message));
    return;
  }

  auto task = std::make_shared<SendMessageTask>();
  task->need_store = !message->IsOnlineOnly();
  task->sent_again = message->message_status == kStatusFailed;
  task->unique_id = unique_id;
  task->serial = ++last_serial_;
  task->message = std::move(message);
  task->progress = std::move(progress);
  task->completion = std::move(completion);
  task->start_time = GetSteadyClockMs();
  tasks_[task->unique_id] = task;

  if (task->message->message_type == 1) {
    StartC2CMessage(task);
  } else {
    GetGroupConversationInfo(task);
  }
}

void MessageSender::StartC2CMessage(const TaskPtr& task) {
  im::Message* message = task->message.get();
  // A failed message sent again keeps its sequence (and so its key).
  if (message->message_status != kStatusFailed) message->sequence = SequenceGenerator::Next();
  message->message_status = kStatusSending;
  IDConvertor::GetInstance()->GetTinyIDByUserIDWithCode(
      {message->receiver_user_id},
      base::BindOnce(&MessageSender::OnConvertUserIDForC2CMessage, weak_factory_.GetWeakPtr(), task->unique_id,
                     task->serial),
      true);
}

void MessageSender::OnConvertUserIDForC2CMessage(std::string unique_id, uint64_t serial, int32_t code,
                                                 const std::map<std::string, uint64_t>& tiny_ids) {
  TaskPtr task = FindTask(unique_id, serial);
  if (task == nullptr) return;
  im::Message* message = task->message.get();
  auto found = tiny_ids.find(message->receiver_user_id);
  if (found == tiny_ids.end()) {
    NEROVA_LOG(kLogError, "convert receiver_user_id failed|receiver_user_id:%s|error code:%d",
               message->receiver_user_id.c_str(), code);
    // Only a receiver the server answered for without a tiny ID is invalid.
    // One it could not be asked about (the link was down through every
    // request) fails as the send itself would have, with the network's
    // code: nothing went out, and sending again may work.
    if (code != 0) return FailTask(task, code, "receiver userid not converted, the server was not reached");
    return FailTask(task, kInvalidParameterCode, "invalid receiver userid");
  }
  message->receiver_tiny_id = found->second;
  GetMessageSenderUserInfo(task);
}

void MessageSender::GetGroupConversationInfo(const TaskPtr& task) {
  if (conversation_delegate_ == nullptr) return FailTask(task, kNotInitializedCode, "conversation delegate is null");
  conversation_delegate_->GetConversation(
      GetConversationKeyOfMessage(task->message.get()), ConversationProvider::kAllDetails,
      base::BindOnce(&MessageSender::OnGetGroupConversationInfo, weak_factory_.GetWeakPtr(), task->unique_id,
                     task->serial));
}

void MessageSender::OnGetGroupConversationInfo(std::string unique_id, uint64_t serial, int32_t /*code*/,
                                               const std::string& /*text*/,
                                               std::unique_ptr<im::Conversation> conversation) {
  TaskPtr task = FindTask(unique_id, serial);
  if (task == nullptr) return;
  im::Message* message = task->message.get();
  if (message->message_status != kStatusFailed) {
    if (conversation != nullptr) {
      message->sequence = conversation->group_latest_sequence + 1;
    } else {
      NEROVA_LOG(kLogWarn, "get conversation failed");
      message->sequence = 1;
    }
  }
  message->message_status = kStatusSending;
  if (conversation != nullptr) {
    message->sender_group_member_info.name_card = conversation->group_self_name_card;
    if (IsXChatRoom(message->group_type)) {
      task->need_store = false;
      task->is_xchatroom = true;
      if (message->IsOnlineOnly()) {
        message->SetOnlineOnly(false);
        NEROVA_LOG(kLogWarn, "online-only message is not supported in avchatroom");
      }
    }
    if (message->excluded_from_unread_count && IsMeetingOrChatRoom(message->group_type) &&
        SystemConfig::GetInstance()->GetServerConfigUInt64("support_unread_count_for_meeting") == 0) {
      message->excluded_from_unread_count = false;
      NEROVA_LOG(kLogWarn, "ignore excluded_from_unread_count in meeting or chatroom");
    }
  }
  GetMessageSenderUserInfo(task);
}

void MessageSender::GetMessageSenderUserInfo(const TaskPtr& task) {
  if (relationship_delegate_ == nullptr) return FailTask(task, kNotInitializedCode, "relationship delegate is null");
  relationship_delegate_->GetUsersBriefInfo(
      {task->message->sender_user_id}, false,
      base::BindOnce(&MessageSender::OnGetMessageSenderUserInfo, weak_factory_.GetWeakPtr(), task->unique_id,
                     task->serial));
}

void MessageSender::OnGetMessageSenderUserInfo(std::string unique_id, uint64_t serial, int32_t code,
                                               const std::string& text, const BriefUserInfoMap& infos) {
  TaskPtr task = FindTask(unique_id, serial);
  if (task == nullptr) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "get message sender user info failed|error code:%d|error message:%s", code, text.c_str());
    return FailTask(task, code, text);
  }
  im::Message* message = task->message.get();
  auto found = infos.find(message->sender_user_id);
  if (found != infos.end()) {
    message->sender_user_info.nick_name = found->second.nick_name;
    message->sender_user_info.face_url = found->second.face_url;
  }
  std::set<std::string> users;
  for (const im::MessageGroupAtInfo& at : message->group_at_info_list) {
    if (!at.user_id.empty()) users.insert(at.user_id);
  }
  for (const std::string& user_id : message->target_group_member_user_id_list) {
    if (!user_id.empty()) users.insert(user_id);
  }
  if (users.empty()) return PrepareSendMessage(task);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(users),
      base::BindOnce(&MessageSender::OnConvertTargetUsers, weak_factory_.GetWeakPtr(), task->unique_id,
                     task->serial),
      true);
}

void MessageSender::OnConvertTargetUsers(std::string unique_id, uint64_t serial,
                                         const std::map<std::string, uint64_t>& tiny_ids) {
  TaskPtr task = FindTask(unique_id, serial);
  if (task == nullptr) return;
  im::Message* message = task->message.get();
  for (const auto& [user_id, tiny_id] : tiny_ids) task->tiny_id_table[tiny_id] = user_id;
  for (im::MessageGroupAtInfo& at : message->group_at_info_list) {
    auto found = tiny_ids.find(at.user_id);
    if (found != tiny_ids.end()) at.tiny_id = found->second;
  }
  for (const std::string& user_id : message->target_group_member_user_id_list) {
    auto found = tiny_ids.find(user_id);
    if (found != tiny_ids.end()) message->target_group_member_tiny_id_list.push_back(found->second);
  }
  PrepareSendMessage(task);
}

void MessageSender::PrepareSendMessage(const TaskPtr& task) {
  im::Message* message = task->message.get();
  task->message_key = message->GetMessageKey();
  if (task->need_store) {
    std::shared_ptr<im::Message> sending = message->Clone();
    if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
      // The conversation hears of the message (10004) once its row is on
      // disk, and the request waits for that too (SendMessageRequest): the
      // conversation's write then never reaches the disk before the row it
      // describes. The rest of the send (words, uploads) goes on meanwhile.
      storage->InsertMessage(message, true,
                             base::BindOnce(&MessageSender::OnStoredRowWritten, weak_factory_.GetWeakPtr(), task,
                                            std::move(sending)),
                             MessageStorage::Durability::kOnDisk);
      task->stored = true;
    } else {
      NEROVA_LOG(kLogWarn, "invalid messsage_storage");
      NotifyCenter::GetInstance()->Post(kMessageStoredEvent, GetConversationKeyOfMessage(message), kSourceSend,
                                        sending);
    }
  }
  if (std::shared_ptr<RepeatMessageChecker> checker = repeat_message_checker_.lock()) {
    checker->AddMessageKey(task->message_key);
  } else {
    NEROVA_LOG(kLogWarn, "invalid repeat_message_checker_");
  }

  if (!message->excluded_from_content_moderation) {
    const int32_t code = CheckSensitiveWords(message);
    if (code != 0) {
      task->error_code = code;
      task->error_message = "blocked by sensitive word";
      message->message_status = kStatusFailed;
      NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, task->error_message.c_str());
      return SendMessageComplete(task);
    }
  }
  if (message->is_forward) return CheckRelay(task);
  // Without media the request goes out at once; otherwise the last upload
  // to answer sends it.
  if (!StartUploads(task)) SendMessageRequest(task);
}

int32_t MessageSender::CheckSensitiveWords(im::Message* message) const {
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  const bool group = message->message_type == 2;
  const bool text_on =
      filter->IsSceneEnabled(group ? SensitiveWordFilter::kSceneGroupText : SensitiveWordFilter::kSceneC2CText);
  const bool custom_on =
      filter->IsSceneEnabled(group ? SensitiveWordFilter::kSceneGroupCustom : SensitiveWordFilter::kSceneC2CCustom);
  if (!text_on && !custom_on) return 0;
  for (auto& element : message->message_elements) {
    if (element == nullptr) continue;
    int32_t code = 0;
    if (element->element_type == im::kElementTypeText && text_on) {
      code = filter->FilterText(&static_cast<im::TextElement*>(element.get())->content);
    } else if (element->element_type == im::kElementTypeCustom && custom_on) {
      code = filter->FilterText(&static_cast<im::CustomElement*>(element.get())->data);
    }
    if (code != 0) return code;
  }
  return 0;
}

void MessageSender::SendMessageRequest(const TaskPtr& task) {
  if (task->stored && !task->row_committed) {
    // OnStoredRowWritten sends it.
    task->request_waits_for_row = true;
    return;
  }
  im::Message* message = task->message.get();
  const std::string self = GetSelfUserID();
  if (message->sender_user_id != self) {
    NEROVA_LOG(kLogError, "message sender is not current login user|message_send:%s|login_user:%s",
               message->sender_user_id.c_str(), self.c_str());
    // The message was stored as sending: it ends as failed like every
    // other failure after the store.
    task->error_code = kInterruptedCode;
    task->error_message = "message sender is not current login user";
    message->message_status = kStatusFailed;
    return SendMessageComplete(task);
  }
  const char* command = kC2CCommand;
  if (message->message_type == 2) command = IsCommunityGroupID(message->group_id) ? kCommunityCommand : kGroupCommand;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageSenderCodec().Encode(*message);
  if (body == nullptr) {
    task->error_code = kEncodeFailedCode;
    task->error_message = "encode message failed";
    message->message_status = kStatusFailed;
    return SendMessageComplete(task);
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(std::move(*body));
  connection()->Send(std::move(packet), base::BindOnce(&MessageSender::OnSendMessageResponse,
                                                       weak_factory_.GetWeakPtr(), task));
}

void MessageSender::OnStoredRowWritten(TaskPtr task, std::shared_ptr<im::Message> sending, int code,
                                       const std::string& text) {
  task->row_committed = true;
  // Cancelled meanwhile (the row is deleted), or already at its end, whose
  // own event follows: neither the conversation nor the server hears more.
  if (task->ended) return;
  if (code != 0) {
    // The send goes on; a conversation never describes a row that is not
    // on disk, and the app is not told "sent" for a message not kept.
    NEROVA_LOG(kLogError, "sending row not written|message_id:%s|error code:%d|error message:%s",
               task->unique_id.c_str(), code, text.c_str());
    task->row_lost = code == Database::kFailure;
  } else {
    NotifyCenter::GetInstance()->Post(kMessageStoredEvent, GetConversationKeyOfMessage(sending.get()), kSourceSend,
                                      sending);
  }
  if (!task->request_waits_for_row) return;
  task->request_waits_for_row = false;
  SendMessageRequest(task);
}

void MessageSender::OnSendMessageResponse(TaskPtr task, int32_t code, const std::string& text,
                                          im::basic::NQCopyOnWriteBuffer body) {
  im::Message* message = task->message.get();
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
    task->error_code = code;
    task->error_message = text;
    message->message_status = kStatusFailed;
    return SendMessageComplete(task);
  }
  std::unique_ptr<base::Value> answer = MessageSenderCodec().Decode(static_cast<uint32_t>(message->message_type), body);
  const int32_t server_code = answer != nullptr ? static_cast<int32_t>(answer->FindUint32Key("uint32_code").value_or(0))
                                                : static_cast<int32_t>(MessageSenderCodec::kDecodeFailedCode);
  if (answer == nullptr || server_code != 0) {
    const std::string* server_text = answer != nullptr ? answer->FindStringKey("bytes_err_msg") : nullptr;
    task->error_code = server_code;
    task->error_message = server_text != nullptr ? *server_text : "decode pb failed";
    message->message_status = kStatusFailed;
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", task->error_code, task->error_message.c_str());
    return SendMessageComplete(task);
  }
  if (const base::Value* rejected = answer->FindKey("Group::RspBody::rpt_uint64_invalid_group_member")) {
    std::string names;
    for (const base::Value& tiny_id : rejected->GetList()) {
      auto found = task->tiny_id_table.find(tiny_id.GetUint64());
      if (found != task->tiny_id_table.end()) names += found->second + " ";
    }
    NEROVA_LOG(kLogWarn, "invalid group target member:%s", names.c_str());
  }
  if (message->message_type == 2) {
    const uint32_t receipt_code = answer->FindUint32Key("read_receipt_code").value_or(0);
    if (receipt_code != 0) {
      message->need_read_receipt = false;
      NEROVA_LOG(kLogError,
                 "error code:%d|error message:the targeted group does not support group read receipt|group_id:%s",
                 static_cast<int>(receipt_code), message->group_id.c_str());
    }
    message->server_time = answer->FindUint32Key("Group::RspBody::uint32_server_time").value_or(0);
    message->sequence = answer->FindUint32Key("Group::RspBody::uint32_msg_seq").value_or(0);
  } else {
    message->server_time = answer->FindUint32Key("C2C::RspBody::uint32_server_time").value_or(0);
  }
  task->error_code = 0;
  task->error_message = "Success";
  message->message_status = kStatusSuccess;
  SendMessageComplete(task);
}

void MessageSender::SendMessageComplete(const TaskPtr& task) {
  im::Message* message = task->message.get();
  const bool group = message->message_type == 2;
  if (task->error_code != 0) {
    const std::string extra = group ? "|group_id:" + message->group_id : "|to_user_id:" + message->receiver_user_id;
    DataReport::GetInstance()->ReportIMEvent(kFailedSendEventType, static_cast<uint32_t>(task->error_code),
                                             task->error_message + extra, message->GetMessageKey().GetMessageUniqueID(),
                                             0, task->has_upload ? "RichMediaMessage" : "NormalMessage", 0,
                                             kReportLevel);
  } else if (std::shared_ptr<RepeatMessageChecker> checker = repeat_message_checker_.lock()) {
    checker->AddMessageKey(message->GetMessageKey());
  } else {
    NEROVA_LOG(kLogWarn, "invalid repeat_message_checker_");
  }
  uint32_t quality = group ? (task->is_xchatroom ? kQualityXChatRoom : kQualityGroup) : kQualityC2C;
  if (task->has_upload) quality = kQualityUpload;
  DataReport::GetInstance()->ReportQualityEvent(quality, task->error_code, GetSteadyClockElapsedMs(task->start_time));
  std::shared_ptr<MessageStorage> storage = task->need_store ? message_storage_.lock() : nullptr;
  UpdateStoredMessage(task);
  // The message's text stays out of the log: its key, status and elements
  // count are enough to follow the send.
  NEROVA_LOG(task->error_code == 0 ? kLogInfo : kLogError,
             "error code:%d|error message:%s|message_id:%s|status:%d|sequence:%llu|elements:%zu", task->error_code,
             task->error_message.c_str(), task->unique_id.c_str(), message->message_status,
             static_cast<unsigned long long>(message->sequence), message->message_elements.size());
  auto it = tasks_.find(task->unique_id);
  if (it != tasks_.end() && it->second == task) tasks_.erase(it);
  task->ended = true;
  if (storage == nullptr) {
    AnnounceResult(*task);
    return RunCompletion(task.get(), task->error_code, task->error_message);
  }
  // The caller hears the result only once the row holds it on disk: a
  // process killed right after a "sent" must not come back with that
  // message still "sending". The conversation and the group's read
  // position hear of it then too, so their writes never reach the disk
  // before the row's (the main database's commit commits the message
  // database first). The answer is bound to the task, so a logout
  // meanwhile still answers the caller; the events are for this session
  // only.
  storage->CommitWrites(base::BindOnce(
      [](base::WeakPtr<MessageSender> self, TaskPtr task, int code, const std::string& text) {
        if (code != 0) {
          NEROVA_LOG(kLogError, "send result not committed|message_id:%s|error code:%d|error message:%s",
                     task->unique_id.c_str(), code, text.c_str());
        }
        // The sent state is not on disk (its commit failed, or the row it
        // updates never got there): the app is not told "sent". The
        // message keeps its identity, so sending it again settles it.
        if ((code != 0 || task->row_lost) && task->error_code == 0) {
          task->error_code = code != 0 ? code : Database::kFailure;
          task->error_message = "message not stored: " + (code != 0 ? text : std::string("sending row not written"));
          task->message->message_status = kStatusFailed;
        }
        if (self) self->AnnounceResult(*task);
        RunCompletion(task.get(), task->error_code, task->error_message);
      },
      weak_factory_.GetWeakPtr(), task));
}

void MessageSender::AnnounceResult(const SendMessageTask& task) {
  const im::Message* message = task.message.get();
  if (message->message_type == 2 && !task.is_xchatroom && !message->IsOnlineOnly() &&
      message->message_status != kStatusFailed) {
    NotifyCenter::GetInstance()->Post(kGroupMessageSentEvent, message->group_id, message->sequence);
  }
  if (!task.need_store) return;
  std::shared_ptr<im::Message> shared = message->Clone();
  NotifyCenter::GetInstance()->Post(kMessageStoredEvent, GetConversationKeyOfMessage(message), kSourceSend, shared);
}

void MessageSender::UpdateStoredMessage(const TaskPtr& task) {
  if (!task->need_store) return;
  im::Message* message = task->message.get();
  if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetIntKey("status", message->message_status);
    if (task->error_code == 0) {
      values.SetUint64Key("time", message->server_time);
      if (message->message_type == 2) values.SetUint64Key("seq", message->sequence);
    }
    std::vector<uint8_t> content;
    if (!MessageStorageCodec().Encode(message, &content)) content.clear();
    values.SetKey("content", base::Value(std::move(content)));
    values.SetUint64Key("flag", GetMessageFlag(*message));
    // The user may have deleted the row while the send ran.
    storage->UpdateMessageUnlessDeleted(task->message_key, std::move(values));
    // A message sent again after a failure may already have its row under
    // the server's key: a copy of the first attempt, which the server got
    // though its answer was lost, settled the failed row meanwhile, and the
    // new attempt wrote a row of its own beside it. The update above then
    // cannot move this row onto the server's key; it goes, and the settled
    // row stands for the message. One row per message.
    if (task->error_code == 0 && task->sent_again) storage->SettleSentMessage(*message);
  } else {
    NEROVA_LOG(kLogWarn, "invalid message_storage_");
  }
}

void MessageSender::CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback) {
  auto found = tasks_.find(message_id);
  TaskPtr task = found != tasks_.end() ? found->second : nullptr;
  if (task == nullptr) {
    if (callback) std::move(callback).Run(kInvalidMessageIDCode, "invalid message id, message has been cancelled or sent", nullptr);
    return;
  }
  tasks_.erase(message_id);
  // A relay upload still under way holds the task itself: once it answers
  // it must not send the cancelled message.
  task->ended = true;
  for (const auto& [upload_id, index] : task->upload_table) qorm()->Cancel(upload_id);
  task->upload_table.clear();
  if (task->need_store) {
    if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
      storage->DeleteMessage(task->message->GetMessageKey());
    } else {
      NEROVA_LOG(kLogWarn, "invalid messsage_storage");
    }
  }
  NEROVA_LOG(kLogInfo, "cancel sending message|message_id:%s", message_id.c_str());
  RunCompletion(task.get(), kCancelledCode, "message was cancelled");
  if (callback) std::move(callback).Run(0, std::string(), CopyOf(*task));
}

void MessageSender::Uninit() {
  if (tasks_.empty()) return;
  NEROVA_LOG(kLogInfo, "end sending messages at logout|count:%zu", tasks_.size());
  std::map<std::string, TaskPtr> tasks;
  tasks.swap(tasks_);
  // Answers still on their way (uploads, the server, the converters) are
  // for the session that ends here: drop them all.
  weak_factory_.InvalidateWeakPtrs();
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  for (auto& [id, task] : tasks) {
    for (const auto& [upload_id, index] : task->upload_table) qorm()->Cancel(upload_id);
    task->upload_table.clear();
    task->ended = true;
    task->message->message_status = kStatusFailed;
    // The row of this user is still reachable until the database closes;
    // a stored message must not stay "sending" into the next login.
    if (task->stored && storage != nullptr) {
      base::Value values(base::Value::Type::DICTIONARY);
      values.SetIntKey("status", kStatusFailed);
      storage->UpdateMessageUnlessDeleted(task->message_key, std::move(values));
    }
    RunCompletion(task.get(), kInterruptedCode, "message send interrupted by logout");
  }
}
