/*
 * Batches the receipts the user owes to others, fetches the read counts of group messages, and
 * turns receipt notifies into stored state and delegate calls. Sending is a loop:
 * SendMessageReceipts filters keys into pending_keys_, the timer takes one batch out, and the
 * response handler starts the timer again until nothing is pending. The lookups and requests on
 * that path carry the session_ they began under, and Uninit raises it so that late answers can be
 * told apart. Init is needed only for the notifies; sending and counting work without it.
 */
#include "core/message/receipt/message_read_receipt.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/receipt/message_read_receipt_codec.h"
#include "core/message/receipt/message_read_receipt_delegate.h"
#include "core/message/store/message_storage.h"
#include "core/model/group_element/group_system_element.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Answers an empty key list, count requests that mix groups, and work on community groups.
constexpr int32_t kReadReceiptInvalidParamsCode = 6017;
// Used where stored counts are asked for but the storage no longer exists.
constexpr int32_t kReadReceiptMissingCollaboratorCode = 7012;
constexpr int32_t kReadReceiptInterruptedCode = 7009;
// Refuses sending only; a count request made while disconnected turns to the stored messages
// instead.
constexpr int32_t kDisconnectedCode = 9508;
constexpr char kInterruptedText[] = "interrupt by uninit";
// Sequences named in a batch's log line.
constexpr size_t kLoggedSequences = 40;

// Keeps the log line bounded: 41 keys give the first 40 sequences followed by "...", and an empty
// list gives an empty string.
std::string JoinSequences(const std::vector<im::MessageKey>& keys) {
  std::string text;
  for (size_t i = 0; i < keys.size() && i < kLoggedSequences; ++i) {
    if (i > 0) text += ",";
    text += std::to_string(keys[i].sequence);
  }
  if (keys.size() > kLoggedSequences) text += "...";
  return text;
}

// A key of a message the user sent: a receipt for it would tell the server
// the user has read its own message.
bool IsOwnMessage(const im::MessageKey& key, const std::string& self_user_id) {
  // The sender ID is compared only when it is filled in; otherwise an empty sender would match an
  // empty self_user_id and the key would be skipped as the user's own.
  return key.is_message_sender || (!key.sender_user_id.empty() && key.sender_user_id == self_user_id);
}

// The sender part of a message ID (sender, client time, random joined by
// "-") names the user's own message when it is the user's tiny ID.
bool IsOwnMessageID(const std::string& message_id, const std::string& self_tiny_id) {
  // The whole part before the first dash must equal the tiny ID, so for user 144 the ID
  // "144-1700-55" matches and "1445-1700-55" does not. An ID without a dash is treated as someone
  // else's.
  const size_t dash = message_id.find('-');
  return dash != std::string::npos && message_id.compare(0, dash, self_tiny_id) == 0;
}

}  // namespace

// A null argument selects the shared notify center, so notify_center_ can be used without a null
// test elsewhere. The center must outlive this object, since the destructor may still call it.
MessageReadReceipt::MessageReadReceipt(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

MessageReadReceipt::~MessageReadReceipt() {
  // After Uninit the listener is already gone, so this runs only when the object is destroyed
  // while still listening.
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

void MessageReadReceipt::Init() {
  // Makes a repeated Init harmless: without the flag the same listener would be registered twice.
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(
      kNotificationEvent, this,
      base::BindRepeating(&MessageReadReceipt::OnReceiveNotifyMessage, weak_factory_.GetWeakPtr()));
}

void MessageReadReceipt::Uninit() {
  // Raised before anything else and even if Init never ran, because sending does not need Init. A
  // request sent under session 0 finds 1 on its return and stops there.
  ++session_;
  pending_keys_.clear();
  receipt_timer_.Stop();
  // Must be cleared along with the timer: a batch in flight will not clear it, as its answer is
  // now stale, and with it left true QueueReceipts would never start a timer for the next login.
  scheduled_ = false;
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// ---- Sending receipts ----

void MessageReadReceipt::SendMessageReceipts(const std::vector<im::MessageKey>& keys, ResultCallback callback) {
  if (keys.empty()) {
    // Both refusals come before any key is looked at, so a refused call queues nothing and the
    // caller may simply repeat it.
    NEROVA_LOG(kLogError, "error code:%d|error message:invalid params", kReadReceiptInvalidParamsCode);
    if (callback) std::move(callback).Run(kReadReceiptInvalidParamsCode, "invalid params");
    return;
  }
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogError, "error code:%d|error message:network is disconnected", kDisconnectedCode);
    if (callback) std::move(callback).Run(kDisconnectedCode, "network is disconnected");
    return;
  }
  const std::string self = GetSelfUserID();
  std::vector<im::MessageKey> c2c_keys;
  std::vector<im::MessageKey> group_keys;
  size_t own = 0;
  for (const im::MessageKey& key : keys) {
    // Tested before the group check so that it covers both kinds of message.
    if (IsOwnMessage(key, self)) {
      ++own;
    } else if (key.group_id.empty()) {
      c2c_keys.push_back(key);
    } else {
      group_keys.push_back(key);
    }
  }
  if (own > 0) NEROVA_LOG(kLogWarn, "skip receipts of own messages|count:%zu", own);
  // Success means only that the call was accepted: it is reported before the storage lookup and
  // the sending, and also when every key was skipped as the user's own.
  if (callback) std::move(callback).Run(0, "");

  // A C2C message says whether its sender asked for a receipt (group
  // messages do not carry it to their receivers): only those that asked
  // and have none sent yet are queued. With storage disabled nothing can
  // be looked up and the caller's selection stands.
  const bool unchecked = UserConfig::GetInstance()->IsStorageDisabled();
  if (c2c_keys.empty() || unchecked) {
    // The two lists can share one queue because each key still tells its kind by whether group_id
    // is empty.
    group_keys.insert(group_keys.end(), c2c_keys.begin(), c2c_keys.end());
    return QueueReceipts(group_keys);
  }
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    // Without storage the C2C keys cannot be checked and are left out, while the group keys need
    // no check and go ahead.
    return QueueReceipts(group_keys);
  }
  storage->GetMessageListByKeys(
      c2c_keys, base::BindOnce(&MessageReadReceipt::OnGetStoredReceiptMessages, weak_factory_.GetWeakPtr(),
                               session_, std::move(group_keys)));
  // The group keys wait for the C2C ones so that the keys of one call are
  // queued together.
}

void MessageReadReceipt::OnGetStoredReceiptMessages(uint64_t session, std::vector<im::MessageKey> group_keys,
                                                    int code, const std::string& message,
                                                    std::vector<std::shared_ptr<im::Message>> stored) {
  if (session != session_) return;
  // Finding no messages is an ordinary outcome and is not logged. Neither case returns early, so
  // the group keys carried along are queued even when the C2C lookup failed.
  if (code != 0 && code != MessageStorage::kNotFound) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  }
  std::vector<im::MessageKey> keys = std::move(group_keys);
  for (const std::shared_ptr<im::Message>& m : stored) {
    // Tests the sender again on the stored message, which may know it is the user's own where the
    // caller's key did not say so.
    if (!m || m->is_message_sender || !m->need_read_receipt || m->has_sent_receipt) continue;
    // The key is taken from the stored message rather than from the caller, so fields the caller
    // left out are those of the stored row.
    keys.push_back(m->GetMessageKey());
  }
  QueueReceipts(keys);
}

void MessageReadReceipt::QueueReceipts(const std::vector<im::MessageKey>& keys) {
  // Returns before scheduling, so a call whose keys were all filtered out does not start the
  // timer.
  if (keys.empty()) return;
  // The set drops a key equal to one still pending, so asking twice before the batch leaves sends
  // one receipt.
  pending_keys_.insert(keys.begin(), keys.end());
  if (pending_keys_.size() >= kPendingWarning) {
    NEROVA_LOG(kLogWarn, "too many message receipts, size: %d", static_cast<int>(pending_keys_.size()));
  }
  // scheduled_ stays true from the first queued key, through the timer and the request, until a
  // response finds nothing pending. Keys added meanwhile are picked up by that response, and
  // starting the timer here would put a second batch on its way.
  if (scheduled_) return;
  scheduled_ = true;
  ScheduleNextBatch();
}

void MessageReadReceipt::ScheduleNextBatch() {
  receipt_timer_.Start(FROM_HERE, base::Microseconds(kBatchDelayMicroseconds),
                       base::BindOnce(&MessageReadReceipt::InternalSendMessageReceipts, weak_factory_.GetWeakPtr()));
}

void MessageReadReceipt::InternalSendMessageReceipts() {
  if (pending_keys_.empty()) {
    // Ends the loop so that the next QueueReceipts can start it again.
    scheduled_ = false;
    return;
  }
  // A copy, not a reference: the loops below erase this very element and go on comparing with it.
  const im::MessageKey first = *pending_keys_.begin();
  std::vector<im::MessageKey> batch;
  if (!first.group_id.empty()) {
    // Walks the whole set and takes only keys of the first key's group, leaving the others for
    // later rounds. With 250 pending keys of one group the rounds take 100, 100 and 50.
    for (auto it = pending_keys_.begin(); it != pending_keys_.end() && batch.size() < kGroupBatchLimit;) {
      if (it->group_id != first.group_id) {
        ++it;
        continue;
      }
      batch.push_back(*it);
      it = pending_keys_.erase(it);
    }
    return InternalSendGroupMessageReceipts(std::move(batch));
  }
  std::set<std::string> user_ids;
  for (auto it = pending_keys_.begin(); it != pending_keys_.end();) {
    // These are received messages, so the sender is the peer; one request therefore covers one
    // peer, with no limit on the number of keys.
    if (!it->group_id.empty() || it->sender_user_id != first.sender_user_id) {
      ++it;
      continue;
    }
    // Both sides are needed because the request is built from tiny IDs. The set keeps the lookup
    // small: 30 messages from one peer to the user still give two IDs.
    user_ids.insert(it->sender_user_id);
    user_ids.insert(it->receiver_user_id);
    batch.push_back(*it);
    it = pending_keys_.erase(it);
  }
  // The batch has already left pending_keys_ and lives only in this callback, so the loop goes on
  // only once the callback runs.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids),
      base::BindOnce(&MessageReadReceipt::OnGetTinyIDByUserID, weak_factory_.GetWeakPtr(), session_,
                     std::move(batch)),
      false);
}

void MessageReadReceipt::InternalSendGroupMessageReceipts(std::vector<im::MessageKey> batch) {
  // Copied because the batch is moved into the response callback below. The batch must not be
  // empty, which holds as the caller puts at least the first pending key in it.
  const std::string group_id = batch.front().group_id;
  NEROVA_LOG(kLogInfo, "group_id:%s|message_sequences:%s", group_id.c_str(), JoinSequences(batch).c_str());
  if (IsCommunityGroupID(group_id)) {
    // Community groups have no receipts: the batch ends as a refused
    // request would.
    return HandleSendMessageReceiptsResponse(session_, std::move(batch), kReadReceiptInvalidParamsCode, "command is empty",
                                             im::basic::NQCopyOnWriteBuffer());
  }
  std::vector<uint64_t> sequences;
  sequences.reserve(batch.size());
  for (const im::MessageKey& key : batch) sequences.push_back(key.sequence);
  SendLongConnectionRequest(
      kGroupReceiptCommand, MessageReadReceiptCodec::EncodeSendGroupReceiptsRequest(group_id, sequences),
      base::BindOnce(&MessageReadReceipt::HandleSendMessageReceiptsResponse, weak_factory_.GetWeakPtr(), session_,
                     std::move(batch)));
}

void MessageReadReceipt::OnGetTinyIDByUserID(uint64_t session, std::vector<im::MessageKey> batch,
                                             const std::map<std::string, uint64_t>& tiny_ids) {
  // Dropping the batch is enough here, as Uninit has already reset the schedule it belonged to.
  if (session != session_) return;
  for (im::MessageKey& key : batch) {
    auto sender = tiny_ids.find(key.sender_user_id);
    auto receiver = tiny_ids.find(key.receiver_user_id);
    if (sender == tiny_ids.end() || receiver == tiny_ids.end()) {
      NEROVA_LOG(kLogError, "convert userid to tinyid failed");
      // A key without a mapping keeps the tiny IDs it came with and stays in the batch, so the
      // batch is never empty in the next step.
      continue;
    }
    key.sender_tiny_id = sender->second;
    key.receiver_tiny_id = receiver->second;
  }
  InternalSendC2CMessageReceipts(std::move(batch));
}

void MessageReadReceipt::InternalSendC2CMessageReceipts(std::vector<im::MessageKey> batch) {
  const im::MessageKey& first = batch.front();
  NEROVA_LOG(kLogInfo, "peer_user_id:%s|message_sequences:%s", first.sender_user_id.c_str(),
             JoinSequences(batch).c_str());
  // Encoded in a statement of its own because first refers into batch: the order in which call
  // arguments are evaluated is not fixed, and batch could be moved away before first is read.
  auto body = MessageReadReceiptCodec::EncodeSendC2CReceiptsRequest(first.sender_tiny_id, batch);
  SendLongConnectionRequest(kC2CReceiptCommand, std::move(body),
                            base::BindOnce(&MessageReadReceipt::HandleSendMessageReceiptsResponse,
                                           weak_factory_.GetWeakPtr(), session_, std::move(batch)));
}

void MessageReadReceipt::HandleSendMessageReceiptsResponse(uint64_t session, std::vector<im::MessageKey> batch,
                                                           int32_t code, const std::string& message,
                                                           im::basic::NQCopyOnWriteBuffer body) {
  // A batch of a previous login: its keys and schedule are gone with it.
  if (session != session_) return;
  // Every outcome, failure included, falls through to the scheduling step at the end, so one
  // refused batch does not hold up the keys behind it.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
  } else {
    // A batch is never mixed, so its first key tells which response format to expect.
    const ReceiptResult result = batch.front().group_id.empty()
                                     ? MessageReadReceiptCodec::DecodeSendC2CReceiptsResponse(body)
                                     : MessageReadReceiptCodec::DecodeSendGroupReceiptsResponse(body);
    if (result.code != 0) {
      NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    } else if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
      // The value is ORed in by the storage, which leaves other flag bits as they are: a flag of 1
      // becomes 9, and a flag of 9 stays 9.
      base::Value flag(base::Value::Type::LIST);
      flag.Append(base::Value(static_cast<int>(kReceiptSentFlag)));
      storage->UpdateMessageList(batch, "flag = flag | ?", std::move(flag));
    }
  }
  if (pending_keys_.empty()) {
    scheduled_ = false;
    return;
  }
  ScheduleNextBatch();
}

// ---- Group receipt counts ----

void MessageReadReceipt::GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                                                 GroupReceiptsCallback callback) {
  if (keys.empty()) return std::move(callback).Run(kReadReceiptInvalidParamsCode, "invalid params", {});
  // The request carries a single group ID, so one key from another group refuses the whole call
  // rather than being left out.
  const std::string group_id = keys.front().group_id;
  for (const im::MessageKey& key : keys) {
    if (key.group_id != group_id) {
      return std::move(callback).Run(kReadReceiptInvalidParamsCode, "all messages must be from the same group", {});
    }
  }
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogInfo, "network is disconnected, get message receipts from local storage");
    std::shared_ptr<MessageStorage> storage = message_storage_.lock();
    if (!storage) {
      NEROVA_LOG(kLogError, "invalid message_storage_");
      return std::move(callback).Run(kReadReceiptMissingCollaboratorCode, "invalid message_storage_", {});
    }
    storage->GetMessageListByMessageIDKeys(
        keys, base::BindOnce(&MessageReadReceipt::OnGetLocalGroupMessageReceipts, weak_factory_.GetWeakPtr(),
                             std::move(callback)));
    return;
  }
  // The server's counts are matched by sequence, so the message IDs are kept here under the same
  // 32-bit form the receipts use. For a repeated sequence emplace keeps the first ID.
  std::map<uint32_t, std::string> ids;
  std::vector<uint64_t> sequences;
  sequences.reserve(keys.size());
  for (const im::MessageKey& key : keys) {
    ids.emplace(static_cast<uint32_t>(key.sequence), key.GetMessageUniqueID());
    sequences.push_back(key.sequence);
  }
  if (IsCommunityGroupID(group_id)) return std::move(callback).Run(kReadReceiptInvalidParamsCode, "command is empty", {});
  SendLongConnectionRequest(
      kGetGroupReceiptCommand, MessageReadReceiptCodec::EncodeGetGroupReceiptsRequest(group_id, sequences),
      base::BindOnce(&MessageReadReceipt::HandleGetServerGroupMessageReceiptsResponse, weak_factory_.GetWeakPtr(),
                     session_, group_id, std::move(ids), std::move(callback)));
}

void MessageReadReceipt::HandleGetServerGroupMessageReceiptsResponse(
    uint64_t session, std::string group_id, std::map<uint32_t, std::string> ids, GroupReceiptsCallback callback,
    int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  // Unlike the sending path, someone is waiting for this answer, so a stale session is reported
  // instead of dropped, and nothing is stored.
  if (session != session_) return std::move(callback).Run(kReadReceiptInterruptedCode, kInterruptedText, {});
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  std::vector<im::GroupMessageReceiptInfo> receipts;
  const ReceiptResult result = MessageReadReceiptCodec::DecodeGetGroupReceiptsResponse(body, group_id, &receipts);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return std::move(callback).Run(result.code, result.message, {});
  }
  for (im::GroupMessageReceiptInfo& receipt : receipts) {
    auto it = ids.find(receipt.message_sequence);
    // A receipt whose sequence was not asked for keeps the message ID it was decoded with.
    if (it != ids.end()) receipt.message_id = it->second;
  }
  // Storing is optional: if the storage is gone the caller still gets the counts.
  if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
    storage->UpdateGroupMessageReadReceipt(receipts);
  }
  std::move(callback).Run(0, "OK", receipts);
}

void MessageReadReceipt::OnGetLocalGroupMessageReceipts(GroupReceiptsCallback callback, int code,
                                                        const std::string& message,
                                                        std::vector<std::shared_ptr<im::Message>> messages) {
  std::vector<im::GroupMessageReceiptInfo> receipts;
  for (const std::shared_ptr<im::Message>& m : messages) {
    if (!m) continue;
    im::GroupMessageReceiptInfo receipt;
    receipt.group_id = m->group_id;
    receipt.message_sequence = static_cast<uint32_t>(m->sequence);
    receipt.message_id = m->GetMessageUniqueID();
    // Negative stored counts become 0; cast directly, -1 would turn into 4294967295.
    receipt.read_count = static_cast<uint32_t>(std::max(m->receipt_read_count, 0));
    receipt.unread_count = static_cast<uint32_t>(std::max(m->receipt_unread_count, 0));
    receipts.push_back(std::move(receipt));
  }
  // The lookup's code and message are passed on unchanged, together with whatever messages it
  // found.
  std::move(callback).Run(code, message, receipts);
}

// ---- Notifies ----

void MessageReadReceipt::OnReceiveNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  // Other sub types of the event are ignored, as the listener receives more than receipts.
  if (!message) return;
  if (message->message_sub_type == kC2CReceiptNotifySubType) {
    HandleC2CMessageReceipt(message);
  } else if (message->message_sub_type == kGroupNotifySubType) {
    HandleGroupMessageReceipt(message);
  }
}

void MessageReadReceipt::HandleC2CMessageReceipt(const std::shared_ptr<im::Message>& message) {
  if (message->message_content.empty()) {
    NEROVA_LOG(kLogError, "message or message_content is null");
    return;
  }
  std::vector<im::MessageKey> keys;
  // The user's tiny ID is handed to the decoder, and the filter below relies on is_message_sender
  // in the decoded keys.
  const ReceiptResult result =
      MessageReadReceiptCodec::DecodeC2CMessageReceiptNotify(message->message_content, GetSelfTinyID(), &keys);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return;
  }
  // A receipt is about a message the user sent; an entry naming anyone
  // else's message changes nothing.
  const size_t decoded = keys.size();
  keys.erase(std::remove_if(keys.begin(), keys.end(), [](const im::MessageKey& k) { return !k.is_message_sender; }),
             keys.end());
  if (keys.size() != decoded) {
    NEROVA_LOG(kLogWarn, "skip receipts of others' messages|count:%zu", decoded - keys.size());
  }
  if (keys.empty()) return;
  // Collected before the keys are moved into the callback; the set keeps one entry for the user
  // and one per peer.
  std::set<uint64_t> tiny_ids;
  for (const im::MessageKey& key : keys) {
    tiny_ids.insert(key.sender_tiny_id);
    tiny_ids.insert(key.receiver_tiny_id);
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&MessageReadReceipt::OnGetUserIDByTinyID, weak_factory_.GetWeakPtr(), session_,
                     std::move(keys)),
      false);
}

void MessageReadReceipt::OnGetUserIDByTinyID(uint64_t session, std::vector<im::MessageKey> keys,
                                             const std::map<uint64_t, std::string>& user_ids) {
  // Keeps receipts of the previous login out of the storage and the delegate of the next one.
  if (session != session_) return;
  for (im::MessageKey& key : keys) {
    auto sender = user_ids.find(key.sender_tiny_id);
    // An ID that could not be converted leaves the key's user ID as it was; the entry is still
    // stored and reported, with its tiny ID.
    if (sender != user_ids.end() && !sender->second.empty()) key.sender_user_id = sender->second;
    auto receiver = user_ids.find(key.receiver_tiny_id);
    if (receiver != user_ids.end() && !receiver->second.empty()) key.receiver_user_id = receiver->second;
  }
  if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
    storage->UpdateMessageReadReceipt(keys, true);
  } else {
    // The missing storage is only logged, so the app still hears about the receipts.
    NEROVA_LOG(kLogError, "invalid message_storage_");
  }
  std::vector<im::C2CMessageReceiptInfo> receipts;
  receipts.reserve(keys.size());
  for (const im::MessageKey& key : keys) {
    im::C2CMessageReceiptInfo receipt;
    // The user is the sender of these messages, so the receiver is the peer who read them.
    receipt.user_id = key.receiver_user_id;
    receipt.tiny_id = key.receiver_tiny_id;
    receipt.message_id = key.GetMessageUniqueID();
    receipt.is_peer_read = true;
    receipts.push_back(std::move(receipt));
  }
  if (delegate_ != nullptr) delegate_->OnReceiveC2CReadReceipts(receipts);
}

void MessageReadReceipt::HandleGroupMessageReceipt(const std::shared_ptr<im::Message>& message) {
  // Turned into text once, because the message IDs it is compared with are strings.
  const std::string self_tiny_id = std::to_string(GetSelfTinyID());
  for (const auto& element : message->message_elements) {
    // The null and type tests must come before the cast below, which does no checking of its own.
    if (element == nullptr || element->element_type != im::kElementTypeGroupSystem) continue;
    const auto& notice = static_cast<const im::GroupSystemElement&>(*element);
    if (notice.group_system_type != kGroupReadNoticeType) continue;
    // Counts are kept and shown only for the user's own messages.
    std::vector<im::GroupMessageReceiptInfo> receipts;
    for (const im::GroupMessageReceiptInfo& receipt : notice.group_message_read_receipt_list) {
      if (IsOwnMessageID(receipt.message_id, self_tiny_id)) receipts.push_back(receipt);
    }
    if (receipts.size() != notice.group_message_read_receipt_list.size()) {
      NEROVA_LOG(kLogWarn, "skip group receipts of others' messages|count:%zu",
                 notice.group_message_read_receipt_list.size() - receipts.size());
    }
    // A notice with nothing of the user's is passed over, but later elements of the same message
    // are still handled.
    if (receipts.empty()) continue;
    if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) {
      storage->UpdateGroupMessageReadReceipt(receipts);
    }
    // Called once per notice, after the storage has been given the counts, so a message with two
    // matching notices causes two calls.
    if (delegate_ != nullptr) delegate_->OnReceiveGroupReadReceipts(receipts);
  }
}
