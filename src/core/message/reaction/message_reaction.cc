/*
 * Adds and removes the current user's reactions on messages, fetches reaction statistics and pages
 * of reacting users from the server, and mirrors the outcome in the message's row of the local
 * store. A request runs as a chain of callbacks: parameter checks, user IDs to tiny IDs for C2C
 * keys, the long connection, tiny IDs back to user IDs, the local write, then the profiles.
 * Without a network, reads are answered from the store and changes are refused. Add, remove and
 * first-page edits read a stored list and write it back, so they pass through one queue, edits_,
 * which runs them one at a time until FinishEdit releases the next.
 */
#include "core/message/reaction/message_reaction.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/store/message_table.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// The one message status that may be reacted to or asked for its users; other statuses are refused
// with 6017.
constexpr uint32_t kReactionStatusSuccess = 2;
// The message type whose keys are matched by group ID; keys of another type are matched by the
// tiny IDs of both ends.
constexpr int32_t kReactionGroup = 2;
constexpr int32_t kInvalidParamsCode = 6017;
// Answered when the user IDs of a C2C key cannot be turned into tiny IDs.
constexpr int32_t kInvalidUserIDCode = 6011;
// Answered when a change is asked for offline, and also when a read finds no message storage; the
// message text tells the two apart.
constexpr int32_t kNetworkCode = 9508;

// Logs one text and answers another, since the log wording may differ from the caller's message.
// The callback is taken by reference and moved out here, so the caller must not run it afterwards.
// An empty callback is allowed.
void Refuse(ResultCallback& callback, int32_t code, const std::string& message, const char* logged) {
  NEROVA_LOG(kLogError, "%s", logged);
  if (callback) std::move(callback).Run(code, message);
}

// Same for statistics: a refusal carries an empty result list.
void Refuse(MessageReaction::StatisticsCallback& callback, int32_t code, const std::string& message,
            const char* logged) {
  NEROVA_LOG(kLogError, "%s", logged);
  if (callback) std::move(callback).Run(code, message, {});
}

// Same for user lists: a refusal carries no users, cursor 0 and the finished flag, so a caller
// that pages stops there.
void Refuse(MessageReaction::UserListCallback& callback, int32_t code, const std::string& message,
            const char* logged) {
  NEROVA_LOG(kLogError, "%s", logged);
  if (callback) std::move(callback).Run(code, message, {}, 0, true);
}

// Drops the upper half of a stamp: 4294967301 (2^32 + 5) becomes 5, which is what an answer can
// carry for it.
uint32_t Low32(uint64_t value) { return static_cast<uint32_t>(value); }

// Whether a key read back from an answer names the message of |asked| (the
// wire carries 32-bit stamps and no user IDs).
bool SameWireKey(const im::MessageKey& answered, const im::MessageKey& asked) {
  // Both sides are cut to 32 bits: the asked key may hold a wider local value, and comparing it
  // whole would reject the right answer.
  if (answered.message_type != asked.message_type || Low32(answered.sequence) != Low32(asked.sequence) ||
      Low32(answered.random) != Low32(asked.random) || Low32(answered.client_time) != Low32(asked.client_time) ||
      Low32(answered.server_time) != Low32(asked.server_time)) {
    return false;
  }
  // Group keys are sent without tiny IDs being filled in, so the group ID decides. C2C keys must
  // already have both tiny IDs here, which OnGetTinyIDByUserIDForGetReactions sees to before the
  // request goes out.
  if (answered.message_type == kReactionGroup) return answered.group_id == asked.group_id;
  return answered.sender_tiny_id == asked.sender_tiny_id && answered.receiver_tiny_id == asked.receiver_tiny_id;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

}  // namespace

// A null center falls back to the shared instance, so notify_center_ can be used below without a
// check.
MessageReaction::MessageReaction(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

MessageReaction::~MessageReaction() {
  // Needed when the object dies without Uninit; after Uninit listening_ is false and nothing is
  // unregistered twice.
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

// A second call is a no-op, so the observer is registered once until Uninit. The handler is bound
// to a weak pointer, so a notification arriving after destruction is dropped.
void MessageReaction::Init() {
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(
      kNotificationEvent, this,
      base::BindRepeating(&MessageReaction::OnReceiveMessageReactionsNotify, weak_factory_.GetWeakPtr()));
}

void MessageReaction::Uninit() {
  // Edits still waiting belong to the user who left; an answer of the one
  // under way finds its ID no longer current.
  edits_.clear();
  // 0 marks the queue as idle, so the next QueueEdit starts at once. last_edit_id_ is deliberately
  // left alone here: restarting it would let a late answer carry the same ID as a new edit.
  current_edit_id_ = 0;
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// Copies four fields; anything else in im::UserInfo keeps its default.
im::UserInfo MessageReaction::ToUserInfo(const BriefUserInfo& info) {
  im::UserInfo user;
  user.user_id = info.user_id;
  user.tiny_id = info.tiny_id;
  user.nick_name = info.nick_name;
  user.face_url = info.face_url;
  return user;
}

// Appends a profile for each listed user that has one. Users without a profile are skipped, so
// user_info_list can be shorter than user_id_list and the two must be matched by user ID, not by
// position.
void MessageReaction::FillProfiles(const BriefUserInfoMap& infos, im::MessageReactionItem* item) {
  for (const std::string& user_id : item->user_id_list) {
    auto it = infos.find(user_id);
    if (it != infos.end()) item->user_info_list.push_back(ToUserInfo(it->second));
  }
}

// Completes a key for the wire, then runs exactly one of the two steps. A key with a group ID
// passes straight to next, within this call; a C2C key first goes through the ID converter. If
// this object is destroyed while the converter works, neither step runs.
void MessageReaction::FillTinyIDs(im::MessageKey key, KeyStep next, FailStep fail) {
  if (!key.group_id.empty()) return std::move(next).Run(std::move(key));
  // A set, so a message sent to oneself asks for its single user ID once.
  std::set<std::string> user_ids;
  if (!key.sender_user_id.empty()) user_ids.insert(key.sender_user_id);
  if (!key.receiver_user_id.empty()) user_ids.insert(key.receiver_user_id);
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    return std::move(fail).Run();
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageReaction::OnGetTinyIDByUserID, weak_factory_.GetWeakPtr(),
                                          std::move(key), std::move(next), std::move(fail)));
}

void MessageReaction::OnGetTinyIDByUserID(im::MessageKey key, KeyStep next, FailStep fail,
                                          const std::map<std::string, uint64_t>& tiny_ids) {
  auto sender = tiny_ids.find(key.sender_user_id);
  auto receiver = tiny_ids.find(key.receiver_user_id);
  // Both ends have to resolve. A key with only one usable tiny ID would not identify the
  // conversation, so it goes to the fail step.
  if (sender == tiny_ids.end() || receiver == tiny_ids.end()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    return std::move(fail).Run();
  }
  key.sender_tiny_id = sender->second;
  key.receiver_tiny_id = receiver->second;
  std::move(next).Run(std::move(key));
}

// Replaces the whole stored reaction list of one message, so callers must pass the complete list
// and not just the item that changed. Other columns are not among the values handed over.
void MessageReaction::WriteLocalReactions(const im::MessageKey& key, const ReactionList& items) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  std::vector<uint8_t> content;
  // An empty list is stored as empty content rather than skipped; otherwise removing the last
  // reaction would leave the old list in the row.
  if (!items.empty()) MessageStorageCodec().EncodeMessageReactions(items, &content);
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetKey(message_table::kReactionContent, base::Value(std::move(content)));
  storage->UpdateMessage(key, std::move(values));
}

// ---- Add and remove ----

void MessageReaction::AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                         ResultCallback callback) {
  ChangeMessageReaction(true, std::move(message), reaction_id, std::move(callback));
}

void MessageReaction::RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                            ResultCallback callback) {
  ChangeMessageReaction(false, std::move(message), reaction_id, std::move(callback));
}

// Shared path of add and remove. Checks run in a fixed order (message, status, reaction ID,
// network), and the first that fails decides the answer. What passes goes through FillTinyIDs to
// SendReactionRequest; the local row is left alone until the server has accepted the change.
void MessageReaction::ChangeMessageReaction(bool add, std::unique_ptr<im::Message> message,
                                            const std::string& reaction_id, ResultCallback callback) {
  if (!message) return Refuse(callback, kInvalidParamsCode, "invalid message", "invalid message");
  if (message->message_status != kReactionStatusSuccess) {
    NEROVA_LOG(kLogError, "invalid message status:%s", MessageStatusToString(message->message_status).c_str());
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid message status");
    return;
  }
  if (reaction_id.empty()) return Refuse(callback, kInvalidParamsCode, "empty reaction_id", "empty reaction_id");
  if (!IsNetworkConnected()) {
    return Refuse(callback, kNetworkCode, "network is disconnected", "network is disconnected");
  }
  // One callback serves both roads: only the one that runs takes it.
  auto shared = std::make_shared<ResultCallback>(std::move(callback));
  FillTinyIDs(message->GetMessageKey(),
              base::BindOnce(
                  [](base::WeakPtr<MessageReaction> self, bool add, std::string id,
                     std::shared_ptr<ResultCallback> done, im::MessageKey key) {
                    if (self) self->SendReactionRequest(add, std::move(id), std::move(*done), std::move(key));
                  },
                  weak_factory_.GetWeakPtr(), add, reaction_id, shared),
              base::BindOnce(
                  [](std::shared_ptr<ResultCallback> done) {
                    // Touches nothing but the shared callback, so this step needs no weak pointer
                    // to the object.
                    if (*done) std::move(*done).Run(kInvalidUserIDCode, "invalid userid");
                  },
                  shared));
}

// The key arrives with its tiny IDs set if it is C2C. Key and reaction ID are copied into the
// response handler, because the local edit needs them once the server has agreed.
void MessageReaction::SendReactionRequest(bool add, std::string reaction_id, ResultCallback callback,
                                          im::MessageKey key) {
  SendLongConnectionRequest(add ? kAddCommand : kRemoveCommand,
                            MessageReactionCodec::EncodeReactionRequest(key, reaction_id, GetSelfTinyID()),
                            base::BindOnce(&MessageReaction::HandleReactionResponse, weak_factory_.GetWeakPtr(), add,
                                           key, reaction_id, std::move(callback)));
}

// Transport failures and refusals by the server are folded into one head, so a single branch
// reports both. The body is decoded only when the connection itself reported 0.
void MessageReaction::HandleReactionResponse(bool add, im::MessageKey key, std::string reaction_id,
                                             ResultCallback callback, int32_t code, const std::string& message,
                                             im::basic::NQCopyOnWriteBuffer body) {
  MessageReactionHead head;
  if (code != 0) {
    head.code = code;
    head.message = message;
  } else {
    head = MessageReactionCodec::DecodeReactionResponse(body);
  }
  if (head.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", head.code, head.message.c_str());
    if (callback) std::move(callback).Run(head.code, head.message);
    return;
  }
  // The caller is answered before the local row is touched: the server's word decides the result,
  // and a missing storage or a failed local write does not turn it into an error.
  if (callback) std::move(callback).Run(0, "OK");
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  // Queued because the edit reads, changes and writes back a list. If adds of "a" and "b" ran side
  // by side, both could read an empty list and the second write would leave just "b". In the
  // queue, the second read is requested only after the first edit has handed over its write.
  QueueEdit(base::BindOnce(&MessageReaction::EditStoredReactions, weak_factory_.GetWeakPtr(), add, std::move(key),
                           std::move(reaction_id)));
}

// Runs as a queue entry; edit_id is the argument StartNextEdit supplies. Each way out must reach
// FinishEdit while the object lives, or the edits behind this one never start.
void MessageReaction::EditStoredReactions(bool add, im::MessageKey key, std::string reaction_id, uint64_t edit_id) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return FinishEdit(edit_id);
  }
  storage->GetMessageReactions(
      key, base::BindOnce(
               [](base::WeakPtr<MessageReaction> self, bool add, im::MessageKey key, std::string reaction_id,
                  uint64_t edit_id, int code, const std::string& message, ReactionList items) {
                 if (!self) return;
                 if (add) {
                   self->OnGetLocalMessageReactionsForAdd(std::move(key), std::move(reaction_id), code, message,
                                                          std::move(items));
                 } else {
                   self->OnGetLocalMessageReactionsForRemove(std::move(key), std::move(reaction_id), code,
                                                             message, std::move(items));
                 }
                 // Called here and not in the two handlers, because both may return early without
                 // writing; the queue moves on either way. The write has been handed to the
                 // storage by now, but its completion is not awaited.
                 self->FinishEdit(edit_id);
               },
               weak_factory_.GetWeakPtr(), add, key, std::move(reaction_id), edit_id));
}

// Starts the edit at once if none is under way; otherwise it waits its turn in order of arrival.
void MessageReaction::QueueEdit(base::OnceCallback<void(uint64_t edit_id)> edit) {
  edits_.push_back(std::move(edit));
  if (current_edit_id_ == 0) StartNextEdit();
}

void MessageReaction::FinishEdit(uint64_t edit_id) {
  // Ignores an edit the queue no longer waits for. Say edit 4 is reading when Uninit sets the
  // current ID to 0, and a new edit then starts as 5: the late call with 4 differs from 5 and
  // returns, so nothing is started beside edit 5.
  if (edit_id != current_edit_id_) return;
  current_edit_id_ = 0;
  StartNextEdit();
}

// With nothing waiting, current_edit_id_ stays 0 and the queue is idle.
void MessageReaction::StartNextEdit() {
  if (edits_.empty()) return;
  base::OnceCallback<void(uint64_t)> edit = std::move(edits_.front());
  edits_.pop_front();
  // Entry removed and ID set before the edit runs, since an edit without storage calls FinishEdit
  // from inside Run. With the old ID still in place, that call would be ignored and the queue
  // would stay blocked.
  current_edit_id_ = ++last_edit_id_;
  std::move(edit).Run(current_edit_id_);
}

// Adds the current user to the stored list. A list of x and y with a total of 12 becomes x, y and
// the user with 13: the total counts on its own and is not the length of the list.
void MessageReaction::OnGetLocalMessageReactionsForAdd(im::MessageKey key, std::string reaction_id, int,
                                                       const std::string&, ReactionList items) {
  const std::string self = GetSelfUserID();
  bool found = false;
  for (im::MessageReactionItem& item : items) {
    if (item.reaction_id != reaction_id) continue;
    // Already listed, for instance when the same reaction is added twice: returning without a
    // write keeps the total from being counted up again.
    if (Contains(item.user_id_list, self)) return;
    item.user_id_list.push_back(self);
    ++item.total_user_count;
    found = true;
  }
  // First use of this reaction on the message as far as the store knows, so it is appended with
  // the current user as its single member.
  if (!found) {
    im::MessageReactionItem item;
    item.reaction_id = reaction_id;
    item.user_id_list.push_back(self);
    item.total_user_count = 1;
    items.push_back(std::move(item));
  }
  WriteLocalReactions(key, items);
}

// Takes the current user out of the stored list and rebuilds the list without reactions nobody
// holds. A reaction with a total of 1 held by the user drops to 0 and is left out; if it was the
// only one, an empty list is written.
void MessageReaction::OnGetLocalMessageReactionsForRemove(im::MessageKey key, std::string reaction_id, int,
                                                          const std::string&, ReactionList items) {
  const std::string self = GetSelfUserID();
  bool found = false;
  ReactionList kept;
  for (im::MessageReactionItem& item : items) {
    if (item.reaction_id == reaction_id) {
      auto it = std::find(item.user_id_list.begin(), item.user_id_list.end(), self);
      // The user is not listed under this reaction, so the row stays as it is; the partly filled
      // kept list is thrown away.
      if (it == item.user_id_list.end()) return;
      item.user_id_list.erase(it);
      // The guard keeps a stored total of 0 from being counted down below zero.
      if (item.total_user_count > 0) --item.total_user_count;
      found = true;
    }
    // Applies to each item, so a different reaction stored with a total of 0 is dropped too,
    // provided a write follows.
    if (item.total_user_count != 0) kept.push_back(std::move(item));
  }
  if (found) WriteLocalReactions(key, kept);
}

// ---- Statistics ----

void MessageReaction::GetMessageReactions(const std::vector<im::MessageKey>& keys,
                                          uint32_t max_user_count_per_reaction, StatisticsCallback callback) {
  // The limit is also spelled out in the error text, as is the one for users per reaction below;
  // change constant and text together. The emptiness test comes first because keys.front() is read
  // further down.
  if (keys.empty() || keys.size() > kMaxMessageCount) {
    return Refuse(callback, kInvalidParamsCode,
                  "invalid message list, the count of message list must be greater than 0and less than or equal "
                  "to 20",
                  "invalid message list");
  }
  if (max_user_count_per_reaction > kMaxUserCountPerReaction) {
    return Refuse(callback, kInvalidParamsCode, "invalid max_user_count_per_reaction, the value mustbe between 0 and 10",
                  "invalid max_user_count_per_reaction");
  }
  // One type for the whole batch, because the first key alone decides below whether tiny IDs are
  // looked up.
  for (const im::MessageKey& key : keys) {
    if (key.message_type != keys.front().message_type) {
      return Refuse(callback, kInvalidParamsCode,
                    "invalid message type, messages must be group messages or C2C messages",
                    "invalid message type\xEF\xBC\x8C" "all messages must have the same message type");
    }
  }
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogInfo, "network is disconnected, get message reactions from local storage");
    return GetLocalMessagesReactions(keys, max_user_count_per_reaction, std::move(callback));
  }
  if (keys.front().message_type == kReactionGroup) return SendGetReactionsRequest(keys, max_user_count_per_reaction,
                                                                          std::move(callback));
  // The IDs of all messages are gathered into one lookup, each asked for once: 20 messages of one
  // conversation need just two.
  std::set<std::string> user_ids;
  for (const im::MessageKey& key : keys) {
    if (!key.sender_user_id.empty()) user_ids.insert(key.sender_user_id);
    if (!key.receiver_user_id.empty()) user_ids.insert(key.receiver_user_id);
  }
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid userid", {});
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageReaction::OnGetTinyIDByUserIDForGetReactions,
                                          weak_factory_.GetWeakPtr(), keys, max_user_count_per_reaction,
                                          std::move(callback)));
}

// All or nothing: if one end of one key stays unresolved, the whole request is answered with 6011
// and nothing is sent, even when the other keys are complete.
void MessageReaction::OnGetTinyIDByUserIDForGetReactions(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                                                         StatisticsCallback callback,
                                                         const std::map<std::string, uint64_t>& tiny_ids) {
  for (im::MessageKey& key : keys) {
    auto sender = tiny_ids.find(key.sender_user_id);
    auto receiver = tiny_ids.find(key.receiver_user_id);
    if (sender == tiny_ids.end() || receiver == tiny_ids.end()) {
      NEROVA_LOG(kLogError, "convert userid to tinyid failed");
      if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid userid", {});
      return;
    }
    key.sender_tiny_id = sender->second;
    key.receiver_tiny_id = receiver->second;
  }
  SendGetReactionsRequest(std::move(keys), max_user_count, std::move(callback));
}

void MessageReaction::SendGetReactionsRequest(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                                              StatisticsCallback callback) {
  // Encoded before the call whose callback takes the keys away.
  auto body = MessageReactionCodec::EncodeGetReactionsRequest(keys, max_user_count);
  SendLongConnectionRequest(kStatisticsCommand, std::move(body),
                            base::BindOnce(&MessageReaction::HandleGetMessageReactionsResponse,
                                           weak_factory_.GetWeakPtr(), std::move(keys), std::move(callback)));
}

// Matches the server's entries to the asked keys, then stores and answers them. The keys travel
// with the request because the answer alone cannot restore user IDs or the upper halves of the
// stamps.
void MessageReaction::HandleGetMessageReactionsResponse(std::vector<im::MessageKey> keys,
                                                        StatisticsCallback callback, int32_t code,
                                                        const std::string& message,
                                                        im::basic::NQCopyOnWriteBuffer body) {
  MessageReactionStatistics result;
  if (code != 0) {
    result.code = code;
    result.message = message;
  } else {
    result = MessageReactionCodec::DecodeGetReactionsResponse(body, GetSelfTinyID());
  }
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    if (callback) std::move(callback).Run(result.code, result.message, {});
    return;
  }
  // Entries take the caller's keys (with their user IDs); one that names no
  // asked message is left out, so an answer writes no other row.
  ResultList entries;
  std::set<uint64_t> tiny_ids;
  for (im::MessageReactionResultItem& entry : result.entries) {
    auto asked = std::find_if(keys.begin(), keys.end(),
                              [&](const im::MessageKey& key) { return SameWireKey(entry.message_key, key); });
    if (asked == keys.end()) {
      NEROVA_LOG(kLogWarn, "reaction entry names no asked message|message_key:%s",
                 entry.message_key.ToString().c_str());
      continue;
    }
    entry.message_key = *asked;
    for (const im::MessageReactionItem& item : entry.reaction_item_list) {
      // Collected across all entries, so a user who reacted to several messages is converted once.
      tiny_ids.insert(item.user_tiny_id_list.begin(), item.user_tiny_id_list.end());
    }
    entries.push_back(std::move(entry));
  }
  // No users to name, as with totals alone (a user limit of 0) or messages without reactions. The
  // entries are still stored, so a message whose reactions are gone gets its row emptied.
  if (tiny_ids.empty()) {
    UpdateLocalMessageReactions(entries);
    if (callback) std::move(callback).Run(0, "OK", entries);
    return;
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageReaction::OnGetUserIDsForGetReactions, weak_factory_.GetWeakPtr(),
                                          std::move(entries), std::move(callback)));
}

// Turns the tiny IDs of each reaction into user IDs, keeping their order. One that does not
// resolve is skipped without an error, so the list may be shorter than the server's while the
// total stays as sent.
void MessageReaction::OnGetUserIDsForGetReactions(ResultList entries, StatisticsCallback callback,
                                                  const std::map<uint64_t, std::string>& user_ids) {
  for (im::MessageReactionResultItem& entry : entries) {
    for (im::MessageReactionItem& item : entry.reaction_item_list) {
      for (uint64_t tiny_id : item.user_tiny_id_list) {
        auto it = user_ids.find(tiny_id);
        if (it != user_ids.end()) item.user_id_list.push_back(it->second);
      }
    }
  }
  // Stored before AnswerWithProfiles adds nicknames and faces, so the local write depends neither
  // on the provider nor on its answer.
  UpdateLocalMessageReactions(entries);
  AnswerWithProfiles(std::move(entries), false, 0, "OK", std::move(callback));
}

// Checks the storage once up front, so a missing one is logged a single time and not per entry.
void MessageReaction::UpdateLocalMessageReactions(const ResultList& entries) {
  if (message_storage_.expired()) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  for (const im::MessageReactionResultItem& entry : entries) WriteLocalReactions(entry.message_key,
                                                                                 entry.reaction_item_list);
}

// Last step of both statistics roads: adds profiles and answers with the given code and message.
// fetch selects which provider call is used; the local road passes true, the server road false.
void MessageReaction::AnswerWithProfiles(ResultList entries, bool fetch, int32_t code, std::string message,
                                         StatisticsCallback callback) {
  std::set<std::string> user_set;
  for (const im::MessageReactionResultItem& entry : entries) {
    for (const im::MessageReactionItem& item : entry.reaction_item_list) {
      user_set.insert(item.user_id_list.begin(), item.user_id_list.end());
    }
  }
  // With no users or no provider there is nothing to wait for: the entries are answered as they
  // are, carrying user IDs without profiles.
  if (user_set.empty() || relationship_delegate_ == nullptr) {
    if (!user_set.empty()) NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    if (callback) std::move(callback).Run(code, message, entries);
    return;
  }
  std::vector<std::string> users(user_set.begin(), user_set.end());
  // The provider's own code and message are ignored: a failed profile lookup costs only the
  // profiles, not the reactions already in hand. Nothing here refers to the object, so the answer
  // does not depend on its still being alive.
  auto done = base::BindOnce(
      [](ResultList entries, int32_t code, std::string message, StatisticsCallback callback, int32_t,
         const std::string&, const BriefUserInfoMap& infos) {
        for (im::MessageReactionResultItem& entry : entries) {
          for (im::MessageReactionItem& item : entry.reaction_item_list) FillProfiles(infos, &item);
        }
        if (callback) std::move(callback).Run(code, message, entries);
      },
      std::move(entries), code, std::move(message), std::move(callback));
  if (fetch) {
    relationship_delegate_->FetchUsersBriefInfo(users, std::move(done));
  } else {
    relationship_delegate_->GetUsersBriefInfo(users, false, std::move(done));
  }
}

void MessageReaction::GetLocalMessagesReactions(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                                                StatisticsCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    if (callback) std::move(callback).Run(kNetworkCode, "invalid message storage", {});
    return;
  }
  storage->GetReactionListForMultipleMessage(
      keys, max_user_count,
      base::BindOnce(&MessageReaction::OnGetLocalMessagesReactions, weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Passes the storage's code and message through, so a failed local read reaches the caller as
// such.
void MessageReaction::OnGetLocalMessagesReactions(StatisticsCallback callback, int code, const std::string& message,
                                                  ResultList entries) {
  AnswerWithProfiles(std::move(entries), true, code, message, std::move(callback));
}

// ---- User list ----

void MessageReaction::GetMessageReactionUserList(std::unique_ptr<im::Message> message,
                                                 const std::string& reaction_id, uint32_t next_seq, uint32_t count,
                                                 UserListCallback callback) {
  if (!message) return Refuse(callback, kInvalidParamsCode, "invalid message", "invalid message");
  if (reaction_id.empty()) return Refuse(callback, kInvalidParamsCode, "empty reaction_id", "empty reaction_id");
  if (count == 0 || count > kMaxUserPageCount) {
    return Refuse(callback, kInvalidParamsCode,
                  "invalid count, the value must be greater than 0 and less than or equal to 100", "invalid count");
  }
  if (message->message_status != kReactionStatusSuccess) {
    NEROVA_LOG(kLogError, "invalid message status:%s", MessageStatusToString(message->message_status).c_str());
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid message status", {}, 0, true);
    return;
  }
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    if (callback) std::move(callback).Run(kNetworkCode, "invalid message storage", {}, 0, true);
    return;
  }
  const im::MessageKey key = message->GetMessageKey();
  storage->GetMessageReactions(key, base::BindOnce(&MessageReaction::OnGetLocalMessageReactions,
                                                   weak_factory_.GetWeakPtr(), key, reaction_id, next_seq, count,
                                                   std::move(callback)));
}

void MessageReaction::OnGetLocalMessageReactions(im::MessageKey key, std::string reaction_id, uint32_t next_seq,
                                                 uint32_t count, UserListCallback callback, int, const std::string&,
                                                 ReactionList local) {
  // Checked after the local read, so the state at this moment decides, not the one when the call
  // was made.
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogInfo, "network is disconnected, get message reaction user list from local storage");
    std::vector<std::string> users;
    for (const im::MessageReactionItem& item : local) {
      if (item.reaction_id == reaction_id) {
        users = item.user_id_list;
        break;
      }
    }
    // Nothing stored for this reaction, or no provider to describe the users: answered as success
    // with an empty, finished page.
    if (users.empty() || relationship_delegate_ == nullptr) {
      if (callback) std::move(callback).Run(0, "", {}, 0, true);
      return;
    }
    relationship_delegate_->FetchUsersBriefInfo(
        users, base::BindOnce(
                   [](std::vector<std::string> users, UserListCallback callback, int32_t, const std::string&,
                      const BriefUserInfoMap& infos) {
                     std::vector<im::UserInfo> result;
                     // Walks the stored users and not the provider's map, which keeps the stored
                     // order; users without a profile are left out.
                     for (const std::string& user : users) {
                       auto it = infos.find(user);
                       if (it != infos.end()) result.push_back(ToUserInfo(it->second));
                     }
                     if (callback) std::move(callback).Run(0, "", result, 0, true);
                   },
                   users, std::move(callback)));
    return;
  }
  // Shared between the two steps of FillTinyIDs, of which one runs and takes the callback.
  auto shared = std::make_shared<UserListCallback>(std::move(callback));
  FillTinyIDs(std::move(key),
              base::BindOnce(
                  [](base::WeakPtr<MessageReaction> self, std::string id, uint32_t next_seq, uint32_t count,
                     ReactionList local, std::shared_ptr<UserListCallback> done, im::MessageKey key) {
                    if (self) {
                      self->SendGetReactionUsersRequest(std::move(id), next_seq, count, std::move(local),
                                                        std::move(*done), std::move(key));
                    }
                  },
                  weak_factory_.GetWeakPtr(), reaction_id, next_seq, count, std::move(local), shared),
              base::BindOnce(
                  [](std::shared_ptr<UserListCallback> done) {
                    if (*done) std::move(*done).Run(kInvalidUserIDCode, "invalid userid", {}, 0, true);
                  },
                  shared));
}

void MessageReaction::SendGetReactionUsersRequest(std::string reaction_id, uint32_t next_seq, uint32_t count,
                                                  ReactionList local, UserListCallback callback, im::MessageKey key) {
  SendLongConnectionRequest(
      kUsersCommand, MessageReactionCodec::EncodeGetReactionUsersRequest(key, reaction_id, next_seq, count),
      base::BindOnce(&MessageReaction::HandleGetMessageReactionUsersResponse, weak_factory_.GetWeakPtr(), key,
                     reaction_id, next_seq, std::move(local), std::move(callback)));
}

// Handles one page of tiny IDs. Errors of either kind end the paging with cursor 0 and the
// finished flag, and leave the stored users alone.
void MessageReaction::HandleGetMessageReactionUsersResponse(im::MessageKey key, std::string reaction_id,
                                                            uint32_t next_seq, ReactionList local,
                                                            UserListCallback callback, int32_t code,
                                                            const std::string& message,
                                                            im::basic::NQCopyOnWriteBuffer body) {
  MessageReactionUserPage page;
  if (code != 0) {
    page.code = code;
    page.message = message;
  } else {
    page = MessageReactionCodec::DecodeGetReactionUsersResponse(body);
  }
  if (page.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", page.code, page.message.c_str());
    if (callback) std::move(callback).Run(page.code, page.message, {}, 0, true);
    return;
  }
  if (page.tiny_ids.empty()) {
    // An empty first page means nobody holds the reaction by the server's account, so its stored
    // users are cleared; on a later page the call changes nothing.
    UpdateLocalMessageReactionUsers(key, reaction_id, next_seq, std::move(local), {});
    NEROVA_LOG(kLogInfo, "empty tinyid list returned from server|reaction_id:%s|message_key:%s", reaction_id.c_str(),
               key.ToString().c_str());
    if (callback) std::move(callback).Run(0, "", {}, 0, true);
    return;
  }
  // The set serves the lookup only. The page itself moves into the callback, because its vector
  // keeps the server's order, which a set would lose.
  std::set<uint64_t> tiny_ids(page.tiny_ids.begin(), page.tiny_ids.end());
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&MessageReaction::OnConvertTinyID2UserIDForGetReactionUsers, weak_factory_.GetWeakPtr(), key,
                     std::move(reaction_id), next_seq, std::move(local), std::move(page), std::move(callback)));
}

// Rebuilds the page in the server's order: tiny IDs 7, 9, 8 with 9 unresolved give the users of 7
// and 8. These go to the local row if this is the first page, then get their profiles and are
// answered with the server's cursor.
void MessageReaction::OnConvertTinyID2UserIDForGetReactionUsers(im::MessageKey key, std::string reaction_id,
                                                                uint32_t next_seq, ReactionList local,
                                                                MessageReactionUserPage page,
                                                                UserListCallback callback,
                                                                const std::map<uint64_t, std::string>& user_ids) {
  std::vector<std::string> kept;
  for (uint64_t tiny_id : page.tiny_ids) {
    auto it = user_ids.find(tiny_id);
    if (it == user_ids.end()) {
      NEROVA_LOG(kLogError, "convert tinyid to userid failed|tinyid:%llu", static_cast<unsigned long long>(tiny_id));
      continue;
    }
    kept.push_back(it->second);
  }
  UpdateLocalMessageReactionUsers(key, reaction_id, next_seq, std::move(local), kept);
  const uint32_t cursor = page.next_seq;
  if (kept.empty()) {
    // The server's cursor still stands: the users of the later pages are
    // reached through it.
    NEROVA_LOG(kLogError, "convert all tinyid to userid failed");
    if (callback) std::move(callback).Run(0, "", {}, cursor, cursor == 0);
    return;
  }
  // Without a provider there are no profiles to hand out, so the page is empty, but the cursor
  // still lets the caller go on.
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    if (callback) std::move(callback).Run(0, "", {}, cursor, cursor == 0);
    return;
  }
  relationship_delegate_->GetUsersBriefInfo(
      kept, false,
      base::BindOnce(
          [](std::vector<std::string> kept, uint32_t cursor, UserListCallback callback, int32_t, const std::string&,
             const BriefUserInfoMap& infos) {
            std::vector<im::UserInfo> result;
            for (const std::string& user : kept) {
              auto it = infos.find(user);
              if (it != infos.end()) result.push_back(ToUserInfo(it->second));
            }
            // Cursor 0 means no further page, so the finished flag follows from it: a cursor of 40
            // gives false, 0 gives true. Users without a profile are missing from the result, so a
            // short page does not mean the last one.
            if (callback) std::move(callback).Run(0, "", result, cursor, cursor == 0);
          },
          kept, cursor, std::move(callback)));
}

void MessageReaction::UpdateLocalMessageReactionUsers(const im::MessageKey& key, const std::string& reaction_id,
                                                      uint32_t next_seq, ReactionList /*local*/,
                                                      const std::vector<std::string>& user_ids) {
  // Only the first page replaces the stored users. The list read before the
  // request may have changed meanwhile (an add, a notification): the users
  // go into the list as stored now.
  if (next_seq != 0) return;
  QueueEdit(base::BindOnce(&MessageReaction::ReplaceStoredReactionUsers, weak_factory_.GetWeakPtr(), key,
                           reaction_id, user_ids));
}

// Queue entry that reads the row afresh and swaps in the users of the first page. Like the other
// edits, it must end in FinishEdit on each path while the object lives.
void MessageReaction::ReplaceStoredReactionUsers(im::MessageKey key, std::string reaction_id,
                                                 std::vector<std::string> user_ids, uint64_t edit_id) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return FinishEdit(edit_id);
  }
  storage->GetMessageReactions(
      key, base::BindOnce(
               [](base::WeakPtr<MessageReaction> self, im::MessageKey key, std::string reaction_id,
                  std::vector<std::string> user_ids, uint64_t edit_id, int code, const std::string&,
                  ReactionList items) {
                 if (!self) return;
                 // After a failed read the list cannot be relied on; writing it back could wipe
                 // the stored reactions, so the row is left alone.
                 if (code == 0) {
                   for (im::MessageReactionItem& item : items) {
                     // Only the users change, not total_user_count: a first page of 20 out of 57
                     // leaves 20 users beside a total of 57. A reaction the row does not hold is
                     // not added.
                     if (item.reaction_id == reaction_id) item.user_id_list = user_ids;
                   }
                   self->WriteLocalReactions(key, items);
                 }
                 self->FinishEdit(edit_id);
               },
               weak_factory_.GetWeakPtr(), key, std::move(reaction_id), std::move(user_ids), edit_id));
}
