/*
 * Deletes chosen messages or a conversation's whole history, on the server and in the local
 * database, and posts events so that other modules follow. A cloud deletion checks the list, looks
 * the keys up locally, splits off those that need no server call, and marks the rest locally only
 * after the server has agreed. C2C requests take an extra step to turn user IDs into tiny IDs. The
 * steps are chained by callbacks bound to weak pointers, so once this object is gone a pending
 * chain stops without answering its caller.
 */
#include "core/message/delete/message_delete.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/delete/message_delete_codec.h"
#include "core/message/store/message_storage.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kC2C = 1;
constexpr int32_t kGroup = 2;
// Message status values. Messages with status 3 or 5 are deleted locally without a server request;
// status 2 lets a last message count towards the group's read sequence.
constexpr int32_t kStatusSent = 2;
constexpr int32_t kStatusSendFailed = 3;
constexpr int32_t kStatusLocalImported = 5;

// Takes the callback by reference and uses it up, so it can be answered once. An empty callback is
// allowed and simply gets no answer.
void Answer(ResultCallback& callback, int32_t code, const std::string& message) {
  if (callback) std::move(callback).Run(code, message);
}

void Fail(ResultCallback& callback, int32_t code, const std::string& message) {
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
  Answer(callback, code, message);
}

}  // namespace

MessageDelete::MessageDelete(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

MessageDelete::~MessageDelete() = default;

// ---- Local deletion ----

void MessageDelete::DeleteMessageFromLocalStorage(const std::vector<im::MessageKey>& keys) {
  // The lock keeps the storage alive until the calls below have been made.
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  if (keys.empty()) return;
  for (const im::MessageKey& key : keys) storage->MarkMessageAsDeleted(key);
  // Statements run in order on the database thread: the read sees the marks.
  const im::MessageKey& first = keys.front();
  // Only the first key decides which conversation is refreshed, so all keys must belong to the
  // same one. DeleteCloudMessageList checks this before its keys get here.
  const im::ConversationKey conversation = GetConversationKeyOfMessageKey(first);
  // A key of no conversation names no row and no last message to change.
  if (conversation.conversation_id.empty()) return;
  auto answer = base::BindOnce(&MessageDelete::OnGetLastMessageAfterDelete, weak_factory_.GetWeakPtr(), conversation);
  if (first.message_type == kC2C) {
    storage->GetC2CLastMessage(conversation.conversation_id, std::move(answer));
  } else {
    storage->GetGroupLastMessage(conversation.conversation_id, std::move(answer));
  }
}

// The read's code is not looked at. A null |last| is posted too, in the same form the history
// clears use for a conversation with no message left.
void MessageDelete::OnGetLastMessageAfterDelete(im::ConversationKey conversation, int, const std::string&,
                                                std::shared_ptr<im::Message> last) {
  if (last && last->IsOnlineOnly()) return;
  notify_center_->Post(kConversationMessageEvent, conversation, kDeleteReason, last);
}

void MessageDelete::DeleteLocalMessage(const im::MessageKey& key, ResultCallback callback) {
  DeleteMessageFromLocalStorage({key});
  // Answered without waiting for the last-message read, so the conversation event may still be on
  // its way when the caller sees 0.
  Answer(callback, 0, "OK");
  if (key.message_type == kGroup) {
    notify_center_->Post(kGroupSequencesGoneEvent, key.group_id, std::set<uint64_t>{key.sequence});
  }
}

void MessageDelete::ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                             bool release_space, ResultCallback done) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogWarn, "invalid messsage_storage");
    return Answer(done, kMissingCollaboratorCode, "invalid message_storage_");
  }
  // |done| is bound as an argument of a free-standing lambda, not through a weak pointer, so its
  // answer does not depend on this object still being there. A success always carries the text
  // "OK", whatever the storage said.
  storage->ClearLocalHistoryMessage(
      key, begin_time, end_time, release_space,
      base::BindOnce(
          [](ResultCallback done, int code, const std::string& text) {
            Answer(done, code, code == 0 ? "OK" : text);
          },
          std::move(done)));
}

// ---- Cloud deletion of chosen messages ----

uint64_t MessageDelete::CloudDeleteLimit() const {
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue(kDeleteConfigKey);
  // The limit comes from a JSON object in the server configuration. A numeric "max_count" of 50
  // gives 50, while a missing key, the string "50" or the number 0 gives kDefaultMaxCount.
  if (config.GetType() != imjson::ObjectValue || !config.HasKey("max_count")) return kDefaultMaxCount;
  const imjson::Value& count = config["max_count"];
  switch (count.GetType()) {
    case imjson::IntValue:
    case imjson::FloatValue:
    case imjson::DoubleValue:
    case imjson::Int64Value:
    case imjson::UInt64Value:
      // A limit of 0 or below would refuse every list: the default stands.
      return count.ToInt64() > 0 ? static_cast<uint64_t>(count.ToInt64()) : kDefaultMaxCount;
    default:
      return kDefaultMaxCount;
  }
}

void MessageDelete::DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, ResultCallback callback) {
  const uint64_t limit = CloudDeleteLimit();
  // The limit itself is allowed: with a limit of 30, lists of 1 to 30 keys pass, and 0 or 31 are
  // refused.
  if (keys.empty() || keys.size() > limit) {
    NEROVA_LOG(kLogError, "too many messages:%d", static_cast<int>(keys.size()));
    return Answer(callback, kInvalidParamsCode,
                  "The size of messages must be between (0, " + std::to_string(limit) + "]");
  }
  const im::MessageKey& first = keys.front();
  if (first.message_type != kC2C && first.message_type != kGroup) {
    NEROVA_LOG(kLogError, "invalid message type:%s", MessageTypeToString(first.message_type).c_str());
    return Answer(callback, kInvalidParamsCode, "invalid message type");
  }
  // The first key is the reference for type and conversation. Later steps rely on this check,
  // since they take the group ID or the pair of users from the first key alone.
  const std::string conversation_id = GetConversationIDOfMessageKey(first);
  for (const im::MessageKey& key : keys) {
    if (key.message_type != first.message_type) {
      NEROVA_LOG(kLogError, "not the same message type, first is:%s but contains %s",
                 MessageTypeToString(first.message_type).c_str(), MessageTypeToString(key.message_type).c_str());
      return Answer(callback, kInvalidParamsCode, "messages must be the same conversation");
    }
    const std::string id = GetConversationIDOfMessageKey(key);
    if (id != conversation_id) {
      NEROVA_LOG(kLogError, "not the same conversation, first is:%s but contains %s", conversation_id.c_str(),
                 id.c_str());
      return Answer(callback, kInvalidParamsCode, "messages must be the same conversation");
    }
  }
  // Checked after the list itself, so a refused list does not use up the current second.
  const uint64_t now = GetServerTimeSeconds();
  // One call per server second: after a call in second 1000 another in 1000 is refused, and one in
  // 1001 goes through.
  if (now == last_cloud_delete_time_) {
    NEROVA_LOG(kLogError, "deleteMessages interface call exceeds frequency limit|server_time:%llu",
               static_cast<unsigned long long>(now));
    return Answer(callback, kFrequencyLimitCode, "deleteMessages interface call exceeds frequency limit");
  }
  // Recorded before any request goes out, so a call that fails later still counts.
  last_cloud_delete_time_ = now;
  GetLocalMessageList(keys, std::move(callback));
}

void MessageDelete::GetLocalMessageList(std::vector<im::MessageKey> keys, ResultCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return Answer(callback, kMissingCollaboratorCode, "invalid message_storage_");
  }
  // The storage call needs the list while |keys| is moved into the callback in the same
  // expression. Arguments have no fixed order of evaluation, so passing |keys| for both could hand
  // the storage an emptied list.
  std::vector<im::MessageKey> asked = keys;
  storage->GetMessageListByKeys(asked, base::BindOnce(&MessageDelete::OnGetLocalMessageList,
                                                      weak_factory_.GetWeakPtr(), std::move(keys),
                                                      std::move(callback)));
}

// Splits the keys into those the server must delete and those that exist only here. The read's
// code is not used: a key with no stored message stays in the cloud set and is still sent to the
// server.
void MessageDelete::OnGetLocalMessageList(std::vector<im::MessageKey> keys, ResultCallback callback, int,
                                          const std::string&, std::vector<std::shared_ptr<im::Message>> stored) {
  if (keys.empty() || (keys.front().message_type != kC2C && keys.front().message_type != kGroup)) {
    NEROVA_LOG(kLogError, "invalid parameter");
    return Answer(callback, kInvalidParamsCode, "invalid parameter");
  }
  const im::MessageKey first = keys.front();
  // The set also removes duplicates and orders the keys. For keys A, B, B and C, with C stored as
  // failed to send, |cloud| ends as {A, B} and |local_only| as {C}.
  std::set<im::MessageKey> cloud(keys.begin(), keys.end());
  std::vector<im::MessageKey> local_only;
  for (const auto& message : stored) {
    if (!message) continue;
    if (message->message_status != kStatusLocalImported && message->message_status != kStatusSendFailed) continue;
    const im::MessageKey key = message->GetMessageKey();
    // This works only if the stored message's key compares equal to the one the caller passed.
    cloud.erase(key);
    local_only.push_back(key);
  }
  // Done at once and not undone if the server request for the other keys fails.
  if (!local_only.empty()) DeleteMessageFromLocalStorage(local_only);
  // With nothing left for the server, the call ends here without a request.
  if (cloud.empty()) return Answer(callback, 0, "OK");
  std::vector<im::MessageKey> remote(cloud.begin(), cloud.end());
  // A group request names the messages by group and key, so it can skip the ID conversion that C2C
  // needs.
  if (first.message_type == kGroup) return SendDeleteGroupCloudMessageRequest(first.group_id, std::move(remote),
                                                                              std::move(callback));
  // The first key's two users are enough, because all keys share one conversation and differ at
  // most in direction.
  std::set<std::string> user_ids;
  if (!first.sender_user_id.empty()) user_ids.insert(first.sender_user_id);
  if (!first.receiver_user_id.empty()) user_ids.insert(first.receiver_user_id);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageDelete::HandleIDConvertResponseForDeleteCloudMessage,
                                          weak_factory_.GetWeakPtr(), std::move(remote), std::move(callback)));
}

void MessageDelete::HandleIDConvertResponseForDeleteCloudMessage(std::vector<im::MessageKey> keys,
                                                                 ResultCallback callback,
                                                                 const std::map<std::string, uint64_t>& tiny_ids) {
  for (im::MessageKey& key : keys) {
    // A user ID missing from the map is logged and the key keeps the tiny ID it already had; the
    // request is still sent with the whole list.
    auto sender = tiny_ids.find(key.sender_user_id);
    if (sender != tiny_ids.end()) {
      key.sender_tiny_id = sender->second;
    } else {
      NEROVA_LOG(kLogWarn, "convert sender_user_id:%s to tiny_id failed", key.sender_user_id.c_str());
    }
    auto receiver = tiny_ids.find(key.receiver_user_id);
    if (receiver != tiny_ids.end()) {
      key.receiver_tiny_id = receiver->second;
    } else {
      NEROVA_LOG(kLogWarn, "convert receiver_user_id:%s to tiny_id failed", key.receiver_user_id.c_str());
    }
    NEROVA_LOG(kLogInfo, "delete cloud message|%s", key.ToString().c_str());
  }
  // Encoded before the next statement, which moves |keys| into the response callback.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageDeleteCodec::EncodeDeleteC2CCloudMessageRequest(keys);
  SendLongConnectionRequest(kC2CDeleteCommand, std::move(body),
                            base::BindOnce(&MessageDelete::HandleDeleteC2CCloudMessageResponse,
                                           weak_factory_.GetWeakPtr(), std::move(keys), std::move(callback)));
}

void MessageDelete::HandleDeleteC2CCloudMessageResponse(std::vector<im::MessageKey> keys, ResultCallback callback,
                                                        int32_t code, const std::string& message,
                                                        im::basic::NQCopyOnWriteBuffer body) {
  // Two codes must both be 0: first that of the connection request, then the one inside the body,
  // which is decoded only when the first is 0.
  if (code != 0) return Fail(callback, code, message);
  const MessageDeleteResult result = MessageDeleteCodec::DecodeDeleteC2CCloudMessageResponse(body);
  if (result.code != 0) return Fail(callback, result.code, result.message);
  // The local rows are touched only now, so a refused or failed request leaves them in place and
  // the caller can try again.
  DeleteMessageFromLocalStorage(keys);
  std::string peer;
  std::vector<im::MessageKey> received;
  for (const im::MessageKey& key : keys) {
    // Messages this user sent are left out of the event. The peer is the first sender found among
    // the received ones; when every key is a sent message, |peer| stays empty and no event is
    // posted.
    if (key.is_message_sender) continue;
    if (peer.empty() && !key.sender_user_id.empty()) peer = key.sender_user_id;
    received.push_back(key);
  }
  if (!peer.empty()) notify_center_->Post(kC2CReceivedDeletedEvent, peer, received);
  Answer(callback, 0, "OK");
}

void MessageDelete::SendDeleteGroupCloudMessageRequest(const std::string& group_id, std::vector<im::MessageKey> keys,
                                                       ResultCallback callback) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      MessageDeleteCodec::EncodeDeleteGroupCloudMessageRequest(group_id, GetSelfTinyID(), keys);
  // Communities have their own delete command; the body is built the same way for both.
  SendLongConnectionRequest(IsCommunityGroupID(group_id) ? kCommunityDeleteCommand : kGroupDeleteCommand,
                            std::move(body),
                            base::BindOnce(&MessageDelete::HandleDeleteGroupCloudMessageResponse,
                                           weak_factory_.GetWeakPtr(), group_id, std::move(keys),
                                           std::move(callback)));
}

void MessageDelete::HandleDeleteGroupCloudMessageResponse(std::string group_id, std::vector<im::MessageKey> keys,
                                                          ResultCallback callback, int32_t code,
                                                          const std::string& message,
                                                          im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) return Fail(callback, code, message);
  const MessageDeleteResult result = MessageDeleteCodec::DecodeDeleteGroupCloudMessageResponse(body);
  if (result.code != 0) return Fail(callback, result.code, result.message);
  DeleteMessageFromLocalStorage(keys);
  // Listeners get the sequences as an ordered set without duplicates, in the same event
  // DeleteLocalMessage posts for a single message.
  std::set<uint64_t> sequences;
  for (const im::MessageKey& key : keys) sequences.insert(key.sequence);
  notify_center_->Post(kGroupSequencesGoneEvent, group_id, sequences);
  Answer(callback, 0, "OK");
}

// ---- Cloud history clear ----

void MessageDelete::ClearC2CCloudMessage(const std::string& user_id, ResultCallback callback) {
  if (user_id.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    return Answer(callback, kInvalidParamsCode, "invalid params");
  }
  // The clear request identifies the peer by tiny ID only, so the user ID has to be converted
  // first.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&MessageDelete::HandleIDConvertResponseForClearCloudMessage,
                                weak_factory_.GetWeakPtr(), user_id, std::move(callback)));
}

void MessageDelete::HandleIDConvertResponseForClearCloudMessage(std::string user_id, ResultCallback callback,
                                                                const std::map<std::string, uint64_t>& tiny_ids) {
  auto it = tiny_ids.find(user_id);
  // Unlike the deletion of chosen messages, a failed conversion ends the call: without the tiny ID
  // the request could not say whose history to clear.
  if (it == tiny_ids.end()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    return Answer(callback, kInvalidConversationCode, "invalid conversation id");
  }
  ClearCloudMessage(kC2C, user_id, it->second, "", std::move(callback));
}

void MessageDelete::ClearGroupCloudMessage(const std::string& group_id, ResultCallback callback) {
  if (group_id.empty()) {
    NEROVA_LOG(kLogError, "clear cloud message|invalid params");
    return Answer(callback, kInvalidParamsCode, "invalid params");
  }
  // A group has no peer, so the user ID stays empty and the tiny ID 0; the C2C call leaves the
  // group ID empty instead.
  ClearCloudMessage(kGroup, "", 0, group_id, std::move(callback));
}

void MessageDelete::ClearCloudMessage(uint32_t type, const std::string& user_id, uint64_t peer_tiny_id,
                                      const std::string& group_id, ResultCallback callback) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      MessageDeleteCodec::EncodeClearCloudMessageRequest(type, GetSelfTinyID(), peer_tiny_id, group_id);
  // |user_id| is not part of the request. It travels with the callback so that the response
  // handler knows which C2C conversation to update.
  SendLongConnectionRequest(IsTopicID(group_id) ? kTopicClearCommand : kClearCommand, std::move(body),
                            base::BindOnce(&MessageDelete::HandleClearCloudMessageResponse,
                                           weak_factory_.GetWeakPtr(), type, user_id, group_id,
                                           std::move(callback)));
}

void MessageDelete::HandleClearCloudMessageResponse(uint32_t type, std::string user_id, std::string group_id,
                                                    ResultCallback callback, int32_t code, const std::string& message,
                                                    im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "clear cloud message|error code:%d|error message:%s", code, message.c_str());
    return Answer(callback, code, message);
  }
  const MessageDeleteResult result = MessageDeleteCodec::DecodeClearCloudMessageResponse(body);
  if (result.code != 0) return Fail(callback, result.code, result.message);
  if (type == static_cast<uint32_t>(kGroup)) {
    ProcessClearGroupCloudMessageResponse(group_id);
  } else {
    ProcessClearC2CCloudMessageResponse(user_id);
  }
  // The local clean-up has been started by now but not waited for; its outcome does not change
  // this answer.
  Answer(callback, 0, "OK");
}

void MessageDelete::ProcessClearC2CCloudMessageResponse(const std::string& user_id) {
  C2CUnreadInfo info;
  info.user_id = user_id;
  // Clearing also counts as reading: the conversation is marked read up to the current server
  // time, with no unread messages left.
  info.message_read_timestamp = GetServerTimeSeconds();
  info.unread_message_count = 0;
  notify_center_->Post(kC2CUnreadEvent, std::vector<C2CUnreadInfo>{info});
  const im::ConversationKey key = MakeConversationKey(kC2C, user_id);
  // ClearLocalHistoryMessage posts no event of its own, so the empty last message is announced
  // here.
  notify_center_->Post(kConversationMessageEvent, key, kDeleteReason, std::shared_ptr<im::Message>());
  ClearLocalHistoryMessage(key, 0, 0, false);
}

void MessageDelete::ProcessClearGroupCloudMessageResponse(const std::string& group_id) {
  if (conversation_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "clear cloud message|conversation delegate_ is null");
    return;
  }
  // Unlike C2C, where the time is enough, a group is marked read by sequence, so the conversation
  // has to be fetched first. The events and the local clear wait for OnGetConversation.
  conversation_delegate_->GetConversation(
      MakeConversationKey(kGroup, group_id), ConversationProvider::kAllDetails,
      base::BindOnce(&MessageDelete::OnGetConversation, weak_factory_.GetWeakPtr()));
}

void MessageDelete::OnGetConversation(int32_t code, const std::string& message,
                                      std::unique_ptr<im::Conversation> conversation) {
  // A nonzero code is only logged; whether a conversation came with it decides if the work goes
  // on.
  if (code != 0) {
    NEROVA_LOG(kLogError, "clear cloud message|error_code:%d|error_message:%s", code, message.c_str());
  }
  if (!conversation) return;
  uint64_t sequence = conversation->group_latest_sequence;
  const std::shared_ptr<im::Message>& last = conversation->last_message;
  // Takes the higher of the two sequences, but only from a sent message. With a latest sequence of
  // 120, a sent last message at 121 gives 121, while one that failed to send at 125 leaves 120.
  if (last && last->message_status == kStatusSent && last->sequence > sequence) sequence = last->sequence;
  const im::ConversationKey key = conversation->GetConversationKey();
  notify_center_->Post(kGroupReadSequenceEvent, key.conversation_id, sequence);
  notify_center_->Post(kDeleteGroupAtEvent, key.conversation_id, true, std::vector<im::MessageKey>());
  notify_center_->Post(kConversationMessageEvent, key, kDeleteReason, std::shared_ptr<im::Message>());
  ClearLocalHistoryMessage(key, 0, 0, false);
}
