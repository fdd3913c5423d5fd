#include "core/message/road/message_dispatcher.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/time/time_util.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/user/user_info_item.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kDispatcherC2C = 1;
constexpr int32_t kDispatcherGroup = 2;
constexpr int32_t kMultiSync = 3;
constexpr uint32_t kOrdinary = 6;
constexpr uint32_t kGroupTips = 20;
constexpr uint32_t kOnlineOnly = 94;
constexpr uint32_t kBroadcast = 103;
constexpr uint32_t kLogUpload = 34;
constexpr int32_t kStatusDeleted = 4;
constexpr int32_t kGroupTipsElement = 9;
constexpr uint32_t kAPITypeNative = 4;
constexpr uint32_t kQualityGroupPush = 8;
constexpr uint32_t kQualityChatRoomPush = 9;
constexpr uint32_t kQualityChatRoomPoll = 10;
constexpr char kPrivateGroup[] = "Private";
constexpr char kProfileNickTag[] = "Tag_Profile_IM_Nick";
constexpr char kProfileImageTag[] = "Tag_Profile_IM_Image";
constexpr uint32_t kStringItem = 2;
// Sets the sender of a row that has none; a row's own sender stays.
constexpr char kFillEmptySenderClause[] = "sender = case when sender = '' then ? else sender end";

bool OneOf(uint32_t value, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

bool IsChatRoomGroupType(const std::string& type) { return type == "AVChatRoom" || type == "BChatRoom"; }

// Whether a tips element of |message| is about |self_tiny_id| (the user
// joined, left, was removed, got or lost a role): the user's own membership
// changes belong to the user's history even when the group module has
// already let the group go (a removal's tip arrives after its notice).
bool TipsNameSelf(const im::Message& message, uint64_t self_tiny_id) {
  if (self_tiny_id == 0) return false;
  for (const auto& element : message.message_elements) {
    auto* tips = dynamic_cast<const im::GroupTipsElement*>(element.get());
    if (tips == nullptr) continue;
    for (uint64_t tiny_id : tips->target_tiny_id_list) {
      if (tiny_id == self_tiny_id) return true;
    }
    for (const im::GroupMemberInfo& member : tips->target_member_info_list) {
      if (member.tiny_id == self_tiny_id) return true;
    }
  }
  return false;
}

// "message_source:%s|message_id:%s|message_type:%d|sub_type:0x%x|elements:%zu",
// keys and sizes only (the content stays out of the log), written without
// printf: a burst of pushes logs a line for each, and the formatting cost
// more than the rest of the line.
void LogHandledMessage(const im::Message& message, uint32_t source) {
  std::string text;
  text.reserve(128 + message.MessageUniqueIDCapacity());
  text.append("message_source:").append(MessageSourceText(source)).append("|message_id:");
  const size_t id_at = text.size();
  text.resize(id_at + message.MessageUniqueIDCapacity());
  text.resize(id_at + message.WriteMessageUniqueID(text.data() + id_at));
  char number[24];
  auto append_number = [&](auto value, int base) {
    const auto end = std::to_chars(number, number + sizeof(number), value, base).ptr;
    text.append(number, end);
  };
  text.append("|message_type:");
  append_number(message.message_type, 10);
  text.append("|sub_type:0x");
  append_number(message.message_sub_type, 16);
  text.append("|elements:");
  append_number(message.message_elements.size(), 10);
  Logger::Log(kLogInfo, __FILE__, __func__, __LINE__, text);
}

const char* TypeText(int32_t type) {
  return type == kDispatcherC2C ? "c2c" : type == kDispatcherGroup ? "group" : "multiple synchronize";
}

// Sources that never store and never post 10004.
bool IsPollingSource(uint32_t source) {
  return source == kMessageSourceLongPolling || source == kMessageSourceLongPollingBroadcast;
}

}  // namespace

struct MessageDispatcher::Pending {
  MessagePtr message;
  MessageSource source = kMessageSourcePush;
  bool multi_sync = false;
  // False once the message could not be handled as it should.
  bool stored = true;
  // Event 10003 follows the handling: once the row is written (or at once
  // when nothing is stored).
  bool notify_after_handling = false;
  SettledCallback settled;
  // The checker that holds the message's key until it is through, and that
  // key as it was checked.
  std::weak_ptr<RepeatMessageChecker> checker;
  im::MessageKey key;
  // The message's place in its conversation's delivery line, held until it
  // is announced or goes unannounced.
  base::WeakPtr<MessageDispatcher> dispatcher;
  std::optional<DeliveryOrder::Place> place;
  // The message's row is on disk (the database said so), and the storage
  // that wrote it.
  bool written = false;
  std::weak_ptr<MessageStorage> storage;
  // The app heard of the message (or, for a source the app does not hear,
  // its conversation took it).
  bool announced = false;

  ~Pending() {
    if (written && !announced) {
      // Its row was written, but the session ended before the app heard of
      // it (or its conversation could not take it): a row kept as it is
      // would make the message known to its next copy, which nobody would
      // then hear of. The row is marked as not yet announced, so that copy
      // (the C2C synchronisation pages again from the cookie it did not
      // move, a group's fetch starts below the sequence its conversation
      // did not take) is stored over it and announced; meanwhile the history
      // shows it as before. Until then the message counts as not handled.
      if (std::shared_ptr<MessageStorage> rows = storage.lock()) {
        rows->MarkMessagesNotAnnounced({message->GetMessageKey()});
      }
      stored = false;
    }
    // Those behind it in the line go on: it is announced or never will be.
    if (place && dispatcher) dispatcher->order_.Leave(*place);
    // A message whose row could not be written is not known: a copy that
    // comes again (the synchronisation, a fetch) is stored then.
    if (std::shared_ptr<RepeatMessageChecker> holder = checker.lock()) holder->Settle(key, stored);
    if (settled) std::move(settled).Run(stored);
  }
};

MessageDispatcher::MessageDispatcher() : self_tiny_id_(&GetSelfTinyID) {}

MessageDispatcher::~MessageDispatcher() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinMessagesEvent, this);
}

void MessageDispatcher::Init() {
  if (listening_) return;
  listening_ = true;
  NotifyCenter::GetInstance()->Register(
      kGroupJoinMessagesEvent, this,
      base::BindRepeating(&MessageDispatcher::OnGroupJoinMessages, weak_factory_.GetWeakPtr()));
}

void MessageDispatcher::Uninit() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinMessagesEvent, this);
  listening_ = false;
  weak_factory_.InvalidateWeakPtrs();
  order_.Clear();
}

void MessageDispatcher::Dispatch(MessagePtr message, MessageSource source, SettledCallback settled) {
  auto pending = std::make_unique<Pending>();
  pending->settled = std::move(settled);
  if (!message) {
    NEROVA_LOG(kLogError, "message is null");
    pending->stored = false;
    return;
  }
  pending->multi_sync = message->message_type == kMultiSync;
  if (pending->multi_sync) message->message_type = message->group_id.empty() ? kDispatcherC2C : kDispatcherGroup;
  // Announced in the order dispatched, whatever the checks and writes take.
  pending->dispatcher = weak_factory_.GetWeakPtr();
  pending->place = order_.Enter(GetConversationKeyOfMessage(message.get()));
  pending->message = std::move(message);
  pending->source = source;
  CheckRepeatMessage(std::move(pending));
}

void MessageDispatcher::CheckRepeatMessage(std::unique_ptr<Pending> pending) {
  std::shared_ptr<RepeatMessageChecker> checker = repeat_message_checker_.lock();
  if (!checker) {
    NEROVA_LOG(kLogError, "invalid repeat_message_checker_");
    pending->stored = false;
    return;
  }
  const im::Message& message = *pending->message;
  bool memory_only = message.IsOnlineOnly() || IsPollingSource(pending->source) || message.is_xchatroom;
  if (!memory_only) memory_only = UserConfig::GetInstance()->IsStorageDisabled();
  pending->key = message.GetMessageKey();
  pending->checker = checker;
  // A check whose answer never comes (dropped at logout) leaves the message
  // unsettled as not stored.
  pending->stored = false;
  const im::MessageKey key = pending->key;
  checker->CheckMessage(key, memory_only,
                        base::BindOnce(&MessageDispatcher::OnCheckRepeatMessage, weak_factory_.GetWeakPtr(),
                                       std::move(pending)));
}

void MessageDispatcher::OnCheckRepeatMessage(std::unique_ptr<Pending> pending, int code, const std::string& text,
                                             bool exists) {
  if (code != 0) NEROVA_LOG(kLogWarn, "error_code:%d|error_message:%s", code, text.c_str());
  pending->stored = true;
  im::Message& message = *pending->message;
  if (exists) {
    HandleKnownMessage(pending.get());
    return;
  }
  if (pending->source == kMessageSourcePush &&
      (message.message_sub_type == kOrdinary || (message.message_type == kDispatcherGroup && message.IsOnlineOnly()))) {
    const uint64_t now = GetServerTimeSeconds();
    const uint64_t delay = now > message.client_time ? now - message.client_time : 0;
    DataReport::GetInstance()->ReportMessageDelay(message.GetMessageKey(), delay, message.receive_time);
  }
  ReportGroupMessageReceived(message, pending->source);
  if (!message.is_target_receiver) {
    if (message.message_type == kDispatcherGroup && message.message_sub_type == kOrdinary) {
      NotifyCenter::GetInstance()->Post(kGroupUnreadExcludedEvent, message.group_id,
                                        std::set<uint64_t>{message.sequence});
    }
    return;
  }
  Route(std::move(pending));
}

void MessageDispatcher::ReportGroupMessageReceived(const im::Message& message, MessageSource source) {
  if (source == kMessageSourceLongPollingBroadcast) return;
  if (message.is_xchatroom) {
    if (source == kMessageSourceLongPolling) {
      DataReport::GetInstance()->ReportQualityDetail(kQualityChatRoomPoll, message.group_id, message.sequence);
    } else if (message.is_sequence_continuous) {
      DataReport::GetInstance()->ReportQualityDetail(kQualityChatRoomPush, message.group_id, message.sequence);
    } else {
      NEROVA_LOG_LIMITED(kLogWarn,
                 "xchatroom message from push, sequence not continuous!message_type:%s|sub_type:0x%x|group_id:%s|"
                 "group_type:%s|sequence:%llu|client_time:%llu|server_time:%llu",
                 TypeText(message.message_type), message.message_sub_type, message.group_id.c_str(),
                 message.group_type.c_str(), static_cast<unsigned long long>(message.sequence),
                 static_cast<unsigned long long>(message.client_time),
                 static_cast<unsigned long long>(message.server_time));
    }
    return;
  }
  if ((source != kMessageSourcePush && source != kMessageSourceGroupSync) ||
      (message.message_sub_type != kGroupTips && message.message_sub_type != kOrdinary) ||
      (message.group_type != "Private" && message.group_type != "Public" && message.group_type != "ChatRoom")) {
    return;
  }
  if (message.is_sequence_continuous) {
    DataReport::GetInstance()->ReportQualityDetail(kQualityGroupPush, message.group_id, message.sequence);
  } else {
    // A server's sequence gaps are logged at a bounded rate.
    NEROVA_LOG_LIMITED(kLogError,
               "serious error, message sequence not continuous! message_type:%s|sub_type:0x%x|group_id:%s|"
               "group_type:%s|sequence:%llu|client_time:%llu|server_time:%llu",
               TypeText(message.message_type), message.message_sub_type, message.group_id.c_str(),
               message.group_type.c_str(), static_cast<unsigned long long>(message.sequence),
               static_cast<unsigned long long>(message.client_time),
               static_cast<unsigned long long>(message.server_time));
  }
}

void MessageDispatcher::HandleKnownMessage(Pending* pending) {
  const MessagePtr& message = pending->message;
  if (pending->source == kMessageSourcePush && message->is_message_sender && !message->IsOnlineOnly() &&
      message->has_been_modified) {
    StoreServerModification(message);
  }
  // A group message read again from the server mends a stored row that lacks
  // its sender (stored while the sender's ID could not be converted); the
  // server's copy never replaces a sender the row has.
  const bool fetched = pending->source == kMessageSourceGroupCloud || pending->source == kMessageSourceGroupSync;
  if (fetched && message->message_type == kDispatcherGroup && !message->sender_user_id.empty()) {
    if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
      // Only an empty sender column takes the value.
      base::Value sender(base::Value::Type::LIST);
      sender.Append(message->sender_user_id);
      storage->UpdateMessageList({message->GetMessageKey()}, kFillEmptySenderClause, std::move(sender));
    }
  }
  // The server's echo of the user's own group message still counts for the
  // group's sequence quality.
  if (message->is_message_sender && !message->group_id.empty()) ReportGroupMessageReceived(*message, pending->source);
  // A process ended after writing a missed message's row and before its
  // conversation took it leaves the group's latest sequence below the row;
  // the next login fetches the message again and finds it known. Its row is
  // on disk, so the conversation takes it now (a group's sequence and unread
  // count only grow to it, and an older message changes nothing).
  if (pending->source == kMessageSourceGroupSync && message->message_type == kDispatcherGroup &&
      message->is_target_receiver && !message->IsOnlineOnly() && message->message_status != kStatusDeleted) {
    PostConversationMessage(message, pending->source);
  }
}

void MessageDispatcher::StoreServerModification(const MessagePtr& message) {
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  std::vector<uint8_t> blob;
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
  } else if (!MessageStorageCodec().Encode(message.get(), &blob)) {
    NEROVA_LOG(kLogError, "modified message not encoded|message_id:%s", message->GetMessageUniqueID().c_str());
  } else {
    // The element columns follow the content, so that a search or a filter
    // by type finds the message as it now is.
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetKey("content", base::Value(std::move(blob)));
    values.SetUint32Key("element_types", message->GetElementTypes());
    values.SetStringKey("element_descriptions", message->GetElementDescriptions());
    storage->UpdateMessage(message->GetMessageKey(), std::move(values),
                           base::BindOnce(&MessageDispatcher::OnServerModificationStored, weak_factory_.GetWeakPtr(),
                                          message));
    return;
  }
  ReportModified(message);
}

void MessageDispatcher::OnServerModificationStored(const MessagePtr& message, int code, const std::string& text) {
  // The change is the server's and no later copy brings it again (a known
  // message is only ever updated from this push), so the app hears of it
  // even when its row kept the old content: it would lose the change
  // otherwise. The log tells that the row did not take it.
  if (code != 0) {
    NEROVA_LOG(kLogError, "modified message not stored|message_id:%s|error_code:%d|error_message:%s",
               message->GetMessageUniqueID().c_str(), code, text.c_str());
  }
  ReportModified(message);
}

void MessageDispatcher::ReportModified(const MessagePtr& message) {
  PostConversationMessage(message, kMessageSourcePush);
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageModified(*message->Clone());
}

void MessageDispatcher::Route(std::unique_ptr<Pending> pending) {
  const im::Message& message = *pending->message;
  const uint32_t sub = message.message_sub_type;
  enum class Action { kDrop, kNotify, kHandle, kHandleAndNotify };
  Action action = Action::kDrop;
  if (pending->multi_sync) {
    if (OneOf(sub, {23, 32, 33, 55, 95, 105})) action = Action::kNotify;
    else if (OneOf(sub, {kOrdinary, kOnlineOnly})) action = Action::kHandle;
    else if (sub == kGroupTips) action = Action::kHandleAndNotify;
  } else if (message.message_type == kDispatcherGroup) {
    if (OneOf(sub, {92, 95, 97, 100, 104, 112})) {
      action = Action::kNotify;
    } else if (OneOf(sub, {kOrdinary, kOnlineOnly, kBroadcast})) {
      const bool is_private = message.group_type == kPrivateGroup;
      const std::string group_id = message.group_id;
      HandleNewMessage(std::move(pending));
      if (is_private) NotifyCenter::GetInstance()->Post(kPrivateGroupMessageEvent, group_id);
      return;
    } else if (sub == kGroupTips) {
      action = Action::kHandleAndNotify;
      if (IsTipOfGroupNotJoined(*pending)) {
        action = Action::kNotify;
        ForgetDroppedKey(pending.get());
      }
    } else if (OneOf(sub, {23, 56})) {
      if (SystemConfig::GetInstance()->GetAPIType() == kAPITypeNative) NotifyObserver(message);
      action = Action::kNotify;
    }
  } else if (message.message_type == kDispatcherC2C) {
    if (OneOf(sub, {32, 33, 55, 92, 93, 95, 98, 99, 100, 101, 102, 104, 105, 112, 113})) {
      action = Action::kNotify;
    } else if (OneOf(sub, {kOrdinary, kOnlineOnly})) {
      action = Action::kHandle;
    } else if (sub == kLogUpload) {
      // A message alone may not make the client send its logs: only when
      // the server configuration allows it.
      if (SystemConfig::GetInstance()->GetServerConfigUInt64(kAllowLogUploadByMessageKey) != 0) {
        Logger::GetInstance()->StartUploadLogFileTimer();
      } else {
        NEROVA_LOG(kLogWarn, "log upload message ignored|sender:%s", message.sender_user_id.c_str());
      }
    }
  }
  switch (action) {
    case Action::kDrop:
      return;
    case Action::kNotify:
      Notify(*pending);
      return;
    case Action::kHandle:
      HandleNewMessage(std::move(pending));
      return;
    case Action::kHandleAndNotify:
      pending->notify_after_handling =
          pending->source != kMessageSourceConversationSync && pending->source != kMessageSourceGroupCloud;
      HandleNewMessage(std::move(pending));
      return;
  }
}

bool MessageDispatcher::IsTipOfGroupNotJoined(const im::Message& message, bool* about_user) const {
  *about_user = false;
  if (message.message_type != kDispatcherGroup || message.message_sub_type != kGroupTips) return false;
  if (group_info_provider_ == nullptr || group_info_provider_->IsJoinedGroup(message.group_id)) return false;
  *about_user = TipsNameSelf(message, self_tiny_id_());
  return true;
}

bool MessageDispatcher::IsTipOfGroupNotJoined(const Pending& pending) const {
  const im::Message& message = *pending.message;
  bool about_user = false;
  if (pending.source != kMessageSourcePush || !IsTipOfGroupNotJoined(message, &about_user) || about_user) {
    return false;
  }
  NEROVA_LOG(kLogWarn, "tips of a group not joined, not stored|group_id:%s|sequence:%llu", message.group_id.c_str(),
             static_cast<unsigned long long>(message.sequence));
  return true;
}

void MessageDispatcher::ForgetDroppedKey(Pending* pending) {
  // Neither stored nor acted on (the group's handler ignores tips of groups
  // the user is not in), so it is not known: the user may turn out to be in
  // the group without a join notice (a joined list read again), and the same
  // tip fetched then with the group's messages must be stored. A copy that
  // waited for this one is judged as new, and dropped the same way. The
  // message is through as it should be: no fetch is started for it.
  if (std::shared_ptr<RepeatMessageChecker> checker = pending->checker.lock()) checker->Settle(pending->key, false);
  pending->checker.reset();
}

void MessageDispatcher::Notify(const Pending& pending) {
  NotifyCenter::GetInstance()->Post(kNotificationEvent, static_cast<uint32_t>(pending.source), pending.message);
}

void MessageDispatcher::NotifyObserver(const im::Message& message) {
  if (auto observer = message_observer_.lock()) {
    observer->OnReceiveNewMessages({std::shared_ptr<im::Message>(message.Clone())});
  }
}

void MessageDispatcher::HandleNewMessage(std::unique_ptr<Pending> pending) {
  im::Message* message = pending->message.get();
  // The C2C synchroniser logs the messages it hands over, a slice a line;
  // a line each would cost a catch-up of thousands more than their rows.
  if (message->message_sub_type != kGroupTips && pending->source != kMessageSourceC2CSync &&
      Logger::GetInstance()->ShouldLog(kLogInfo)) {
    LogHandledMessage(*message, pending->source);
  }
  uint32_t source = pending->source;
  if (message->message_type == kDispatcherC2C) {
    if (source == kMessageSourcePush || source == kMessageSourceC2CSync) UpdateMessageSenderUserInfo(message);
  } else {
    if (source == kMessageSourceLongPolling || IsChatRoomGroupType(message->group_type)) {
      source = kMessageSourceLongPolling;
    }
    if (source == kMessageSourcePush || source == kMessageSourceGroupSync) UpdateMessageSenderUserInfo(message);
    if (message->message_sub_type == kGroupTips) {
      for (auto& element : message->message_elements) {
        if (!element || element->element_type != kGroupTipsElement) break;
        if (auto* tips = dynamic_cast<im::GroupTipsElement*>(element.get())) tips->group_type = message->group_type;
      }
    }
  }
  HandleComplete(std::move(pending), source);
}

void MessageDispatcher::UpdateMessageSenderUserInfo(im::Message* message) {
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_!!!");
    return;
  }
  const BriefUserInfoMap cached = relationship_delegate_->GetCachedUsersBriefInfo({message->sender_user_id});
  auto found = cached.find(message->sender_user_id);
  const BriefUserInfo* info = found != cached.end() ? &found->second : nullptr;
  std::vector<im::UserInfoItem> items;
  auto take = [&](std::string* field, const std::string& cached_value, const char* tag) {
    if (field->empty()) {
      if (info) *field = cached_value;
    } else if (info && *field != cached_value) {
      im::UserInfoItem item;
      item.user_id = message->sender_user_id;
      item.tag = tag;
      item.value_type = kStringItem;
      item.string_value = *field;
      items.push_back(std::move(item));
    }
  };
  take(&message->sender_user_info.nick_name, info ? info->nick_name : std::string(), kProfileNickTag);
  take(&message->sender_user_info.face_url, info ? info->face_url : std::string(), kProfileImageTag);
  if (info && !info->friend_remark.empty()) message->sender_user_info.remark = info->friend_remark;
  if (!items.empty()) {
    std::map<std::string, std::vector<im::UserInfoItem>> changes{{message->sender_user_id, std::move(items)}};
    NotifyCenter::GetInstance()->Post(kProfileChangedEvent, changes, true);
  }
}

void MessageDispatcher::HandleComplete(std::unique_ptr<Pending> pending, uint32_t source) {
  const MessagePtr message = pending->message;
  const bool polled = IsPollingSource(source) || message->IsOnlineOnly();
  const bool reported = source != kMessageSourceC2CCloud && source != kMessageSourceGroupCloud;
  const bool conversation = !polled && message->message_status != kStatusDeleted;
  std::shared_ptr<MessageStorage> storage = polled ? nullptr : message_storage_.lock();
  if (!polled && !storage) NEROVA_LOG(kLogError, "invalid message_storage_");
  // A message the user sent elsewhere moves the group's read position to it.
  const bool own_group = conversation && source == kMessageSourcePush &&
                         message->message_type == kDispatcherGroup && message->is_message_sender;
  if (!storage) {
    if (own_group) PostOwnGroupMessage(*message);
    // Nothing to store is through; a message the storage was missing for
    // is not.
    if (!polled) pending->stored = false;
    return Announce(std::move(pending), source, conversation, reported);
  }
  // Once the row is on disk, and only when it was written: the conversation
  // takes the message (its last message, a group's latest sequence), the
  // app hears of it and the server hears it was received (|settled|). So
  // the conversation's write reaches the database after the row: a commit
  // of the main database never puts a latest sequence on disk above rows
  // that are not, which a process killed then would never fetch again. A
  // process killed after the app showed the message keeps it, one killed
  // before fetches it again, and a row that could not be written leaves the
  // message to be taken when it comes again. A group tip's notification
  // (10003, which the group module turns into the app's group events)
  // follows the same way, after the row. Until the database answers
  // the row counts as not written (an answer dropped with the storage too).
  // The group's read position moves once the write has answered, whatever
  // it says: the user sent the message even when this row failed (the
  // message itself is fetched again).
  pending->stored = false;
  pending->storage = storage;
  im::Message* row = message.get();
  storage->InsertMessage(
      row, true,
      base::BindOnce(
          [](base::WeakPtr<MessageDispatcher> self, std::unique_ptr<Pending> pending, uint32_t source,
             bool conversation, bool reported, bool own_group, int code, const std::string&) {
            pending->stored = code == 0;
            pending->written = code == 0;
            if (!self) return;
            if (own_group) self->PostOwnGroupMessage(*pending->message);
            if (!pending->stored) return;
            self->Announce(std::move(pending), source, conversation, reported);
          },
          weak_factory_.GetWeakPtr(), std::move(pending), source, conversation, reported, own_group),
      MessageStorage::Durability::kOnDisk);
}

void MessageDispatcher::Announce(std::unique_ptr<Pending> pending, uint32_t source, bool conversation,
                                 bool reported) {
  std::optional<DeliveryOrder::Place> place = pending->place;
  auto announce = base::BindOnce(
      [](base::WeakPtr<MessageDispatcher> self, std::unique_ptr<Pending> pending, uint32_t source, bool conversation,
         bool reported) {
        if (!self) return;
        pending->place.reset();
        const MessagePtr& message = pending->message;
        if (conversation) self->PostConversationMessage(message, source);
        // The app hears of the message once its conversation has taken it:
        // a list or a count read on that news includes it.
        if (!reported || !conversation || self->conversation_provider_ == nullptr) {
          return self->ReportAndNotify(pending.get(), reported);
        }
        self->conversation_provider_->AfterConversationUpdates(
            GetConversationKeyOfMessage(message.get()),
            base::BindOnce(
                [](base::WeakPtr<MessageDispatcher> self, std::unique_ptr<Pending> pending) {
                  if (self) self->ReportAndNotify(pending.get(), true);
                },
                self, std::move(pending)));
      },
      weak_factory_.GetWeakPtr(), std::move(pending), source, conversation, reported);
  if (!place) return std::move(announce).Run();
  order_.Ready(*place, std::move(announce));
}

void MessageDispatcher::ReportAndNotify(Pending* pending, bool reported) {
  pending->announced = true;
  if (reported) Report(pending->message);
  if (pending->notify_after_handling) Notify(*pending);
}

void MessageDispatcher::PostOwnGroupMessage(const im::Message& message) {
  NotifyCenter::GetInstance()->Post(kOwnGroupMessageEvent, message.group_id, message.sequence);
}

void MessageDispatcher::PostConversationMessage(const MessagePtr& message, uint32_t source) {
  NotifyCenter::GetInstance()->Post(kConversationMessageEvent, GetConversationKeyOfMessage(message.get()), source,
                                    message);
}

void MessageDispatcher::Report(const MessagePtr& message) {
  NotifyObserver(*message);
  NotifyCenter::GetInstance()->Post(kNewMessageEvent, message);
}

void MessageDispatcher::OnGroupJoinMessages(const std::vector<std::string>& encoded) {
  std::shared_ptr<RepeatMessageChecker> checker = repeat_message_checker_.lock();
  std::vector<MessagePtr> messages;
  MessageEncoder encoder;
  for (const std::string& bytes : encoded) {
    PbFieldReader reader;
    if (!reader.ParseFromArray(bytes.data(), bytes.size())) continue;
    MessagePtr message = encoder.DecodeWholeMessage(&reader);
    if (!message) continue;
    if (checker) checker->AddMessageKey(message->GetMessageKey());
    messages.push_back(std::move(message));
  }
  if (messages.empty()) return;
  ConvertMessageTinyIDToUserID(
      messages, base::BindOnce(&MessageDispatcher::NotifyMessageWhenJoinGroup, weak_factory_.GetWeakPtr()));
}

void MessageDispatcher::NotifyMessageWhenJoinGroup(const std::vector<MessagePtr>& messages) {
  std::vector<MessagePtr> copies;
  for (const MessagePtr& message : messages) {
    if (message->message_sub_type != kGroupTips) {
      NEROVA_LOG(kLogInfo, "message_source:%s|message_id:%s", MessageSourceText(kMessageSourceJoinGroup),
                 message->GetMessageUniqueID().c_str());
    }
    copies.push_back(std::shared_ptr<im::Message>(message->Clone()));
  }
  auto observer = message_observer_.lock();
  if (!copies.empty() && observer) observer->OnReceiveNewMessages(copies);
}
