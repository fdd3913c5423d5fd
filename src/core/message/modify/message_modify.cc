/*
 * Changes the content of stored messages along two paths. ModifyMessage sends the user's own
 * change to the server, or keeps it local for an imported message, then stores the outcome and
 * answers the caller. OnReceiveNotifyMessage takes changes the server reports, resolves the IDs,
 * reads the stored message and merges the new content into it. Both paths meet in
 * UpdateLocalMessage, which writes the row and, if asked, tells observers after the write
 * succeeded. Init must run before reports are received; the storage and observer are weak
 * references, locked at each use.
 */
#include "core/message/modify/message_modify.h"

#include <set>
#include <utility>
#include <vector>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/message/modify/message_modify_codec.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Values of message_status. 1 and 3, like 0, bar a modification by the user; 5 keeps the change
// local; 4 and 6 make a reported change be ignored.
constexpr int32_t kModifyStatusSending = 1;
constexpr int32_t kStatusSendFailed = 3;
constexpr int32_t kModifyStatusDeleted = 4;
constexpr int32_t kStatusLocalImported = 5;
constexpr int32_t kModifyStatusRevoked = 6;

// An empty callback is allowed, and the message is then simply released. The callback is used up
// by the call.
void Answer(OwnedMessageCallback& callback, int32_t code, const std::string& text,
            std::unique_ptr<im::Message> message) {
  if (callback) std::move(callback).Run(code, text, std::move(message));
}

// The caller's answer, run once the row of |message| is written: (code,
// text) when it was. A write that failed turns a success into the
// storage's failure: the row does not hold the content the answer carries
// (for a message on the server, the server holds it all the same, and the
// answer still carries it). A conflict stays a conflict: it is no success
// either, and its answer carries the server's version.
MessageStorage::WriteCallback AnswerOnceWritten(std::shared_ptr<im::Message> message, int32_t code, std::string text,
                                                OwnedMessageCallback callback) {
  return base::BindOnce(
      [](std::shared_ptr<im::Message> message, int32_t code, std::string text, OwnedMessageCallback callback,
         int write_code, const std::string& write_text) {
        // Write code 7 with code 0 answers 7 and the storage's text. With kConflictCode the same
        // failed write still answers kConflictCode.
        if (write_code != 0 && code == 0) {
          NEROVA_LOG(kLogError, "modified message not stored|error code:%d|error message:%s", write_code,
                     write_text.c_str());
          code = write_code;
          text = write_text;
        }
        // The caller gets a copy because the notification path may hold the same object and fill
        // in the sender's user info later.
        Answer(callback, code, text, message->Clone());
      },
      std::move(message), code, std::move(text), std::move(callback));
}

}  // namespace

// A null center means the process-wide one. The pointer is not owned and must outlive this object,
// whose destructor may still unregister from it.
MessageModify::MessageModify(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

MessageModify::~MessageModify() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

// The flag makes repeated calls harmless: there is one registration, which Uninit or the
// destructor removes.
void MessageModify::Init() {
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kNotificationEvent, this,
                           base::BindRepeating(&MessageModify::OnReceiveNotifyMessage, weak_factory_.GetWeakPtr()));
}

// Stops the incoming reports only. Weak references stay valid, so modifications already sent are
// still stored and answered.
void MessageModify::Uninit() {
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// ---- The user's own modification ----

void MessageModify::ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  // The checks go from cheap to costly: null, status, local-only, then network. A refusal hands
  // the message back through the callback along with the error.
  if (!message) {
    NEROVA_LOG(kLogError, "invalid message");
    return Answer(callback, kInvalidStatusCode, "invalid message", nullptr);
  }
  const int32_t status = message->message_status;
  if (status == 0 || status == kModifyStatusSending || status == kStatusSendFailed) {
    NEROVA_LOG(kLogError, "the message status must be sent successfully|status:%d", status);
    return Answer(callback, kInvalidStatusCode, "the message status must be sent successfully", std::move(message));
  }
  if (status == kStatusLocalImported) {
    // Never on the server: the new content lives here only.
    std::shared_ptr<im::Message> shared(std::move(message));
    // The object is shared between the write and the answer that follows it. Observers are told
    // too, as notify is true.
    return UpdateLocalMessage(shared, true, AnswerOnceWritten(shared, 0, "OK", std::move(callback)));
  }
  // Comes after the local case, so an imported message can be modified while offline.
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogError, "network is disconnected");
    return Answer(callback, kDisconnectedCode, "network is disconnected", std::move(message));
  }
  // A group message goes out without the ID lookup, which concerns only the sender and receiver of
  // a one-to-one message.
  if (!message->group_id.empty()) return SendMessageModifyRequest(std::move(message), std::move(callback));
  // A set, so a message to oneself asks for one ID instead of two.
  std::set<std::string> user_ids;
  if (!message->sender_user_id.empty()) user_ids.insert(message->sender_user_id);
  if (!message->receiver_user_id.empty()) user_ids.insert(message->receiver_user_id);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageModify::OnGetTinyIDByUserID, weak_factory_.GetWeakPtr(),
                                          std::move(message), std::move(callback)));
}

void MessageModify::OnGetTinyIDByUserID(std::unique_ptr<im::Message> message, OwnedMessageCallback callback,
                                        const std::map<std::string, uint64_t>& tiny_ids) {
  auto sender = tiny_ids.find(message->sender_user_id);
  auto receiver = tiny_ids.find(message->receiver_user_id);
  // Both IDs are replaced or neither is: if one is missing, the message keeps the pair it came
  // with and the request is sent anyway.
  if (sender != tiny_ids.end() && receiver != tiny_ids.end()) {
    message->sender_tiny_id = sender->second;
    message->receiver_tiny_id = receiver->second;
  } else {
    // The server's answer decides.
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
  }
  SendMessageModifyRequest(std::move(message), std::move(callback));
}

void MessageModify::SendMessageModifyRequest(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  // The body must be built first, because the next statement moves the message into the answer's
  // callback.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageModifyCodec::EncodeMessageModifyRequest(message.get());
  SendLongConnectionRequest(kModifyCommand, std::move(body),
                            base::BindOnce(&MessageModify::HandleMessageModifyResponse, weak_factory_.GetWeakPtr(),
                                           std::move(message), std::move(callback)));
}

// There are three outcomes. A failed request or a plain refusal is answered without touching
// storage. A refusal that brings the server's version is a conflict: that version is stored and
// returned. A success stores the message and answers "OK".
void MessageModify::HandleMessageModifyResponse(std::unique_ptr<im::Message> message, OwnedMessageCallback callback,
                                                int32_t code, const std::string& text,
                                                im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
    return Answer(callback, code, text, std::move(message));
  }
  // The server's message is looked at before the result, because a refusal can carry one as well.
  uint32_t result = 0;
  std::string result_text;
  std::shared_ptr<PbFieldReader> server = MessageModifyCodec::DecodeMessageModifyResponse(body, &result, &result_text);
  bool has_server_message = false;
  if (server != nullptr) {
    // Decoding overwrites the message in place, so a copy is kept from which the local-only data
    // is put back.
    std::unique_ptr<im::Message> before = message->Clone();
    has_server_message = MessageEncoder().DecodeModifiedMessage(server.get(), message.get());
    if (has_server_message) CopyLocalMessageData(*before, message.get());
  }
  std::shared_ptr<im::Message> shared(std::move(message));
  if (result != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", result, result_text.c_str());
    if (!has_server_message) return Answer(callback, static_cast<int32_t>(result), result_text, shared->Clone());
    // The caller gets kConflictCode in place of the server's own code. Observers are told, since
    // the stored content becomes one that the caller did not write.
    return StoreModifiedMessage(std::move(shared), true, kConflictCode, kConflictText, std::move(callback));
  }
  // If the answer brought no message, the content the caller sent is what gets stored. Observers
  // are not told from here; the caller learns the outcome from its callback.
  StoreModifiedMessage(std::move(shared), false, 0, "OK", std::move(callback));
}

void MessageModify::StoreModifiedMessage(std::shared_ptr<im::Message> message, bool notify, int32_t code,
                                         std::string text, OwnedMessageCallback callback) {
  auto storage = message_storage_.lock();
  // UpdateLocalMessage finds the storage gone as well and fails the write, so a success becomes an
  // error and a conflict stays a conflict.
  if (!storage) return UpdateLocalMessage(message, notify, AnswerOnceWritten(message, code, std::move(text),
                                                                            std::move(callback)));
  // The local-only state (local custom data, receipt counts, file paths)
  // is the row's: the caller's copy may predate a change made while the
  // request was out, which writing it back would undo. The key is taken
  // before the call: the callback's arguments move the message away, and a
  // compiler may evaluate them first.
  const im::MessageKey key = message->GetMessageKey();
  // The weak reference is bound as an ordinary argument and not as the receiver, so the callback
  // runs even when this object is gone and the caller still gets an answer.
  storage->GetMessage(key,
                      base::BindOnce(
                          [](base::WeakPtr<MessageModify> self, std::shared_ptr<im::Message> message, bool notify,
                             int32_t code, std::string text, OwnedMessageCallback callback, int read_code,
                             const std::string&, std::shared_ptr<im::Message> stored) {
                            // If the read failed or found no row, the message keeps the local data
                            // it has and the write is still tried.
                            if (read_code == 0 && stored) CopyLocalMessageData(*stored, message.get());
                            // Gone before the write: the row was not
                            // written, which is no success.
                            if (!self) {
                              // With code 0 the caller hears kInterruptedCode, while a conflict
                              // keeps its own code and text.
                              if (code == 0) return Answer(callback, kInterruptedCode, kInterruptedText,
                                                           message->Clone());
                              return Answer(callback, code, text, message->Clone());
                            }
                            self->UpdateLocalMessage(message, notify,
                                                     AnswerOnceWritten(message, code, std::move(text),
                                                                       std::move(callback)));
                          },
                          weak_factory_.GetWeakPtr(), std::move(message), notify, code, std::move(text),
                          std::move(callback)));
}

// ---- Storage and reports ----

void MessageModify::UpdateLocalMessage(std::shared_ptr<im::Message> message, bool notify, WriteCallback written) {
  // Both paths end here. An empty written callback means nobody waits for the result; otherwise it
  // runs after the write, or at once when there is no storage.
  auto storage = message_storage_.lock();
  if (!storage) {
    // Nothing was written (the storage is gone, as at teardown): the
    // change is told to nobody, and the write fails as any failed write.
    NEROVA_LOG(kLogError, "invalid message_storage_");
    if (written) std::move(written).Run(kMissingCollaboratorCode, kMissingStorageText);
    return;
  }
  // The update names the content and the two values derived from the message's elements, and no
  // other column.
  base::Value values(base::Value::Type::DICTIONARY);
  std::vector<uint8_t> blob;
  if (MessageStorageCodec().Encode(message.get(), &blob)) values.SetKey("content", base::Value(std::move(blob)));
  values.SetUint32Key("element_types", message->GetElementTypes());
  values.SetStringKey("element_descriptions", message->GetElementDescriptions());
  // The key is taken before the call: the callback's arguments move the
  // message away, and a compiler may evaluate them first.
  const im::MessageKey key = message->GetMessageKey();
  // The handler is static and takes the weak reference as an argument, so the caller's answer does
  // not depend on this object still being alive.
  storage->UpdateMessage(key, std::move(values),
                         base::BindOnce(&MessageModify::OnLocalMessageUpdated, weak_factory_.GetWeakPtr(),
                                        std::move(message), notify, std::move(written)));
}

// static
void MessageModify::OnLocalMessageUpdated(base::WeakPtr<MessageModify> self, std::shared_ptr<im::Message> message,
                                          bool notify, WriteCallback written, int code,
                                          const std::string& text) {
  // Told only once the row holds the change, so that whoever reads the
  // message on hearing it finds the new content; a row that could not be
  // written is told to nobody.
  if (self && notify && code == 0) self->GetSenderUserInfo(message);
  // Runs whatever the code and after the notification was started. That notification waits for the
  // sender's info, so observers may hear of the change after the caller does.
  if (written) std::move(written).Run(code, text);
}

// First step of telling observers: fetch the sender's current names and picture. The notification
// is sent from the answer, so without a delegate it ends here.
void MessageModify::GetSenderUserInfo(std::shared_ptr<im::Message> message) {
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    return;
  }
  // Copied before the call, which moves the message into the callback in the same argument list.
  const std::string sender = message->sender_user_id;
  relationship_delegate_->FetchUsersBriefInfo(
      {sender}, base::BindOnce(&MessageModify::OnGetSenderUserInfo, weak_factory_.GetWeakPtr(), std::move(message)));
}

// The result code is ignored: if the sender is not in the map, the message keeps the user info it
// has and is announced all the same.
void MessageModify::OnGetSenderUserInfo(std::shared_ptr<im::Message> message, int32_t, const std::string&,
                                        const BriefUserInfoMap& infos) {
  auto it = infos.find(message->sender_user_id);
  if (it != infos.end()) {
    message->sender_user_info.nick_name = it->second.nick_name;
    message->sender_user_info.face_url = it->second.face_url;
    message->sender_user_info.remark = it->second.friend_remark;
  }
  NotifyMessageModified(message);
}

// The observer gets a copy of its own, while the two posted events share one object. The observer
// comes first, then the conversation event, then the general one.
void MessageModify::NotifyMessageModified(const std::shared_ptr<im::Message>& message) {
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageModified(*message->Clone());
  notify_center_->Post(kConversationMessageEvent, GetConversationKeyOfMessage(message.get()), kModifyReason, message);
  notify_center_->Post(kMessageModifiedEvent, message);
}

// ---- Modify notify ----

void MessageModify::OnReceiveNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  // The event also brings other kinds of notification, which are passed over silently. A null
  // message gets past this test on purpose and is logged by the next one.
  if (message && message->message_sub_type != kModifyNotifySubType) return;
  if (!message || message->message_content.empty()) {
    NEROVA_LOG(kLogError, "message or message_content is null");
    return;
  }
  HandleModifiedMessage(*message);
}

// Reports identify users by tiny ID while stored messages are compared by user ID, so the IDs are
// converted before storage is read.
void MessageModify::HandleModifiedMessage(const im::Message& message) {
  ModifyNotify notify = MessageModifyCodec::DecodeModifyNotify(message.message_content, GetSelfTinyID());
  if (notify.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", notify.code, notify.message.c_str());
    return;
  }
  std::set<uint64_t> tiny_ids;
  // A zero ID stands for none and is not looked up.
  if (notify.key.sender_tiny_id != 0) tiny_ids.insert(notify.key.sender_tiny_id);
  if (notify.key.receiver_tiny_id != 0) tiny_ids.insert(notify.key.receiver_tiny_id);
  // The new content travels as an undecoded reader and is decoded only once the stored message is
  // at hand to merge into.
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageModify::OnGetUserIDByTinyID, weak_factory_.GetWeakPtr(),
                                          notify.key, notify.risk_type, notify.modified));
}

// The key is taken by value because the user IDs are filled into it. An ID that was not found
// leaves its field as it was, and a sender still empty is turned away in OnGetLocalMessage.
void MessageModify::OnGetUserIDByTinyID(im::MessageKey key, uint32_t risk_type,
                                        std::shared_ptr<PbFieldReader> modified,
                                        const std::map<uint64_t, std::string>& user_ids) {
  auto sender = user_ids.find(key.sender_tiny_id);
  if (sender != user_ids.end() && !sender->second.empty()) key.sender_user_id = sender->second;
  auto receiver = user_ids.find(key.receiver_tiny_id);
  if (receiver != user_ids.end() && !receiver->second.empty()) key.receiver_user_id = receiver->second;
  NEROVA_LOG(kLogInfo, "receive message modified:%s", key.ToString().c_str());
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  storage->GetMessage(key, base::BindOnce(&MessageModify::OnGetLocalMessage, weak_factory_.GetWeakPtr(), key,
                                          risk_type, std::move(modified)));
}

void MessageModify::OnGetLocalMessage(im::MessageKey key, uint32_t risk_type, std::shared_ptr<PbFieldReader> modified,
                                      int code, const std::string&, std::shared_ptr<im::Message> stored) {
  // A message that is not stored here has no row to change, so the report is ignored without a log
  // line.
  if (code != 0 || !stored) return;
  // Applying the change would put content back into a message that has been withdrawn.
  if (stored->message_status == kModifyStatusDeleted || stored->message_status == kModifyStatusRevoked) {
    NEROVA_LOG(kLogWarn, "message has been deleted or revoked");
    return;
  }
  // The row is found by conversation, sequence, random and time; the
  // sender must be the stored message's own.
  if (key.sender_user_id.empty() || key.sender_user_id != stored->sender_user_id) {
    NEROVA_LOG(kLogWarn, "modify notify does not match the stored message|sender_user_id:%s|stored_sender_user_id:%s",
               key.sender_user_id.c_str(), stored->sender_user_id.c_str());
    return;
  }
  // A report may carry no new content, and then just the risk type changes. If there is content
  // that does not decode, the function returns before anything is written.
  if (modified != nullptr) {
    std::unique_ptr<im::Message> before = stored->Clone();
    if (!MessageEncoder().DecodeModifiedMessage(modified.get(), stored.get())) return;
    CopyLocalMessageData(*before, stored.get());
  }
  // Set after the merge, so neither the decoded content nor the restored local data can replace
  // it.
  stored->risk_type_identified = risk_type;
  // No caller waits for a reported change, so the written callback is empty; observers are told
  // once the row is stored.
  UpdateLocalMessage(stored, true, {});
}
