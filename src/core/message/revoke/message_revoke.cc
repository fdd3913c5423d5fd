/*
 * Takes a revoke from its source to the stored row, and from there to whoever waits for it. Each
 * step is an asynchronous callback carrying the key, the revoker and a closure to run when the
 * mark ends. For the user's own revoke that closure answers the caller; for notifies and
 * synchronisation it counts down a shared MarkCountdown, whose last count starts the profile
 * lookup and the report. Request data travels in bound arguments rather than members, so requests
 * can overlap. Storage, profile provider and delegate should be set before revokes arrive, since
 * without them marks or reports are skipped.
 */
#include "core/message/revoke/message_revoke.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/message/revoke/message_revoke_delegate.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// These two are compared with the message type of a key; RevokeMessage refuses other types.
constexpr int32_t kRevokeC2C = 1;
constexpr int32_t kRevokeGroup = 2;
constexpr int32_t kRevokeInvalidParamsCode = 6017;

// Consumes the callback although it takes a reference: after the call the caller's variable is
// moved from and must not be run again.
void Fail(ResultCallback& callback, int32_t code, const std::string& message) {
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
  if (callback) std::move(callback).Run(code, message);
}

// Both IDs have to agree. A stored revoker with tiny ID 7 and no user ID differs from one with
// tiny ID 7 and user ID "amy", so the row is written again with the fuller record.
bool SameUser(const im::UserInfo& a, const im::UserInfo& b) {
  return a.tiny_id == b.tiny_id && a.user_id == b.user_id;
}

// Whether the revoker of a notify is the sender of the C2C message |key|
// names: nobody else may revoke a one-to-one message.
bool RevokerIsC2CSender(const im::MessageKey& key, const im::UserInfo& revoker) {
  // A valid tiny ID decides alone, so equal user IDs do not make up for a different tiny ID. The
  // user ID is the fallback, and an empty one is refused so that two empty IDs do not count as a
  // match.
  if (IsValidTinyID(revoker.tiny_id)) return revoker.tiny_id == key.sender_tiny_id;
  return !revoker.user_id.empty() && revoker.user_id == key.sender_user_id;
}

// Accepts a null closure, which is the default for the marked argument in the header.
void RunIfSet(base::OnceClosure closure) {
  if (closure) std::move(closure).Run();
}

// The caller's answer to a revoke the server accepted, run once the stored
// message is marked (or found missing), so that a lookup made from the
// answer already sees the revoke.
base::OnceClosure AnswerOk(ResultCallback callback) {
  // The closure is bound to no object, so it can still answer after the MessageRevoke is gone. An
  // empty callback is checked for when the closure runs, not here.
  return base::BindOnce(
      [](ResultCallback callback) {
        if (callback) std::move(callback).Run(0, "OK");
      },
      std::move(callback));
}

// Counts down the marks of one revoke notify or synchronisation answer; the
// last runs |then|.
struct MarkCountdown {
  // Must be set before the first mark is started, because a mark can end inside the call that
  // starts it.
  size_t remaining = 0;
  base::OnceClosure then;
};

// Runs the closure on the step from 1 to 0: with 3 marks the first two calls leave 2 and 1, and
// the third runs it. The check for a count above 0 keeps the unsigned value from wrapping. Each
// bound closure shares ownership of the countdown, which keeps it alive while marks are pending.
void MarkEnded(std::shared_ptr<MarkCountdown> countdown) {
  if (countdown->remaining > 0 && --countdown->remaining == 0) RunIfSet(std::move(countdown->then));
}

// Whether a notify that names |key| (its sender converted to a user ID) and
// |revoker| may revoke |stored|: the key must name the stored message's own
// sender, and only the sender revokes a C2C message.
bool NotifyMatchesStoredMessage(const im::MessageKey& key, const im::UserInfo& revoker, const im::Message& stored) {
  // An empty user ID means that the sender could not be converted, and it is refused rather than
  // compared. For a group message a matching sender is enough; the revoker is not compared.
  if (key.sender_user_id.empty() || key.sender_user_id != stored.sender_user_id) return false;
  return key.message_type != kRevokeC2C || RevokerIsC2CSender(key, revoker);
}

}  // namespace

// A null argument selects the shared instance. The center is not owned and has to outlive this
// object, whose destructor may still unregister from it.
MessageRevoke::MessageRevoke(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

// Covers an owner that destroys the object without calling Uninit; after Uninit the flag is false
// and nothing is unregistered twice.
MessageRevoke::~MessageRevoke() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

void MessageRevoke::Init() {
  // A repeated Init returns here, so the listener is registered once.
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kNotificationEvent, this,
                           base::BindRepeating(&MessageRevoke::OnReceiveNotifyMessage, weak_factory_.GetWeakPtr()));
}

// Removes just the listener. Requests already under way keep their weak references and still
// finish.
void MessageRevoke::Uninit() {
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// ---- The user's own revoke ----

void MessageRevoke::RevokeMessage(const im::MessageKey& key, const std::string& reason, ResultCallback callback) {
  // A group revoke needs no ID conversion, so its key goes out as given.
  if (key.message_type == kRevokeGroup) return SendGroupRevokeRequest(key, reason, std::move(callback));
  if (key.message_type != kRevokeC2C) {
    NEROVA_LOG(kLogError, "invalid message type:%s", MessageTypeToString(key.message_type).c_str());
    if (callback) std::move(callback).Run(kRevokeInvalidParamsCode, "invalid message type");
    return;
  }
  // A set, so a message sent to oneself asks for one ID, and both lookups in OnConvertC2CTinyIDs
  // then find the same entry.
  std::set<std::string> user_ids;
  if (!key.sender_user_id.empty()) user_ids.insert(key.sender_user_id);
  if (!key.receiver_user_id.empty()) user_ids.insert(key.receiver_user_id);
  // With no user IDs at all the key is sent with the tiny IDs it already has. With one of the two
  // missing, the conversion still runs and OnConvertC2CTinyIDs refuses the key.
  if (user_ids.empty()) return SendC2CRevokeRequest(key, reason, std::move(callback));
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageRevoke::OnConvertC2CTinyIDs, weak_factory_.GetWeakPtr(), key,
                                          reason, std::move(callback)));
}

void MessageRevoke::OnConvertC2CTinyIDs(im::MessageKey key, std::string reason, ResultCallback callback,
                                        const std::map<std::string, uint64_t>& tiny_ids) {
  auto sender = tiny_ids.find(key.sender_user_id);
  auto receiver = tiny_ids.find(key.receiver_user_id);
  // Both user IDs must be present and converted. Otherwise the revoke fails before anything is
  // sent, so nothing has changed on the server or in the storage.
  if (key.sender_user_id.empty() || key.receiver_user_id.empty() || sender == tiny_ids.end() ||
      receiver == tiny_ids.end()) {
    NEROVA_LOG(kLogError, "invalid params");
    if (callback) std::move(callback).Run(kRevokeInvalidParamsCode, "invalid params");
    return;
  }
  // The key is a copy taken by value. It is completed here and then used both for the request and
  // for finding the stored row afterwards.
  key.sender_tiny_id = sender->second;
  key.receiver_tiny_id = receiver->second;
  SendC2CRevokeRequest(key, reason, std::move(callback));
}

void MessageRevoke::SendC2CRevokeRequest(const im::MessageKey& key, const std::string& reason,
                                         ResultCallback callback) {
  SystemConfig* config = SystemConfig::GetInstance();
  SendLongConnectionRequest(
      kC2CRevokeCommand,
      MessageRevokeCodec::EncodeC2CRevokeRequest(config->GetSDKAppID(), config->GetQulAppID(), key, reason),
      base::BindOnce(&MessageRevoke::HandleC2CRevokeResponse, weak_factory_.GetWeakPtr(), key, reason,
                     std::move(callback)));
}

void MessageRevoke::HandleC2CRevokeResponse(im::MessageKey key, std::string reason, ResultCallback callback,
                                            int32_t code, const std::string& message,
                                            im::basic::NQCopyOnWriteBuffer body) {
  // Two codes have to be 0: the one delivered with the response, then the one decoded from its
  // body. A failure in either leaves the stored message untouched.
  if (code != 0) return Fail(callback, code, message);
  const RevokeResult result = MessageRevokeCodec::DecodeC2CRevokeResponse(body);
  if (result.code != 0) return Fail(callback, result.code, result.message);
  // The server has accepted by now, so the caller gets (0, "OK") even when no row is found or the
  // local write fails. The answer waits for the mark to end.
  SetLocalMessageStatusToRevoked(key, GetSelfUserInfo(), reason, Road::kOwnRevoke, AnswerOk(std::move(callback)));
}

void MessageRevoke::SendGroupRevokeRequest(const im::MessageKey& key, const std::string& reason,
                                           ResultCallback callback) {
  // The group ID decides the service. Both commands carry the same request encoding and share one
  // response handler.
  SendLongConnectionRequest(
      IsCommunityGroupID(key.group_id) ? kCommunityRevokeCommand : kGroupRevokeCommand,
      MessageRevokeCodec::EncodeGroupRevokeRequest(key, reason),
      base::BindOnce(&MessageRevoke::HandleGroupRevokeResponse, weak_factory_.GetWeakPtr(), key, reason,
                     std::move(callback)));
}

void MessageRevoke::HandleGroupRevokeResponse(im::MessageKey key, std::string reason, ResultCallback callback,
                                              int32_t code, const std::string& message,
                                              im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) return Fail(callback, code, message);
  // The decoder is also given the sequence that was asked for. The two codes are then checked as
  // for C2C.
  const RevokeResult result = MessageRevokeCodec::DecodeGroupRevokeResponse(body, key.sequence);
  if (result.code != 0) return Fail(callback, result.code, result.message);
  SetLocalMessageStatusToRevoked(key, GetSelfUserInfo(), reason, Road::kOwnRevoke, AnswerOk(std::move(callback)));
}

// ---- Marking a stored message revoked ----

void MessageRevoke::SetLocalMessageStatusToRevoked(const im::MessageKey& key, const im::UserInfo& revoker,
                                                   const std::string& reason, Road road, base::OnceClosure marked) {
  // The storage is held weakly and may be gone. The closure is run even so, or a caller would stay
  // unanswered and a countdown would stop short of 0.
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    RunIfSet(std::move(marked));
    return;
  }
  storage->GetMessage(key, base::BindOnce(&MessageRevoke::OnGetLocalMessage, weak_factory_.GetWeakPtr(), key,
                                          revoker, reason, road, std::move(marked)));
}

void MessageRevoke::OnGetLocalMessage(im::MessageKey key, im::UserInfo revoker, std::string reason, Road road,
                                      base::OnceClosure marked, int code, const std::string&,
                                      std::shared_ptr<im::Message> stored) {
  // A failed read and a missing row are treated alike: nothing is written and the mark counts as
  // ended.
  if (code != 0 || !stored) {
    // Nothing stored here to mark; the conversation may still show the
    // message the user took back as its last one.
    if (road == Road::kOwnRevoke) notify_center_->Post(kMessageStatusEvent, key, kStatusRevoked);
    return RunIfSet(std::move(marked));
  }
  // Applies to every road and comes before any write. UpdateMessageUnlessDeleted repeats the
  // protection for a deletion that happens after this read.
  if (stored->message_status == kStatusDeleted) return RunIfSet(std::move(marked));
  // The other two roads act on the server's answer to a request made here, so the check against
  // the stored row is for pushed notifies.
  if (road == Road::kNotify && !NotifyMatchesStoredMessage(key, revoker, *stored)) {
    NEROVA_LOG(kLogWarn,
               "revoke notify does not match the stored message|sender_user_id:%s|stored_sender_user_id:%s|"
               "revoker_user_id:%s",
               key.sender_user_id.c_str(), stored->sender_user_id.c_str(), revoker.user_id.c_str());
    return RunIfSet(std::move(marked));
  }
  // Remembered because it decides later whether the change is told: a row that was already revoked
  // may be rewritten, but posts no event.
  const uint32_t old_status = stored->message_status;
  // Makes a repeated revoke by the same user harmless, for instance a notify that follows the
  // user's own revoke. A different revoker record passes on and replaces the stored one.
  if (old_status == kStatusRevoked && SameUser(stored->revoker_info, revoker)) return RunIfSet(std::move(marked));
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetKey("status", base::Value(static_cast<int>(kStatusRevoked)));
  // Without a valid tiny ID just the status column is written, and the content keeps the revoker
  // details it had. The same happens when Encode fails, so an encoding problem does not stop the
  // message from being marked.
  if (IsValidTinyID(revoker.tiny_id)) {
    stored->revoker_info = revoker;
    stored->revoke_reason = reason;
    std::vector<uint8_t> blob;
    if (MessageStorageCodec().Encode(stored.get(), &blob)) values.SetKey("content", base::Value(std::move(blob)));
  }
  // Locked again because the read was asynchronous and the storage may have gone in the meantime.
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    RunIfSet(std::move(marked));
  } else {
    // The user may delete the message between the read above and this
    // write: a deleted row stays deleted. The change is told once the row
    // is written and says revoked, so whoever reads the message on hearing
    // it finds it revoked.
    storage->UpdateMessageUnlessDeleted(
        key, std::move(values),
        base::BindOnce(&MessageRevoke::OnLocalMessageMarked, weak_factory_.GetWeakPtr(), stored->GetMessageKey(),
                       old_status != kStatusRevoked, std::move(marked)));
  }
}

// static
void MessageRevoke::OnLocalMessageMarked(base::WeakPtr<MessageRevoke> self, im::MessageKey key, bool newly_revoked,
                                         base::OnceClosure marked, int code, const std::string&) {
  // The weak pointer is an ordinary argument of a static function, so the bound call is not
  // cancelled when the object is gone. It has to be tested before use.
  std::shared_ptr<MessageStorage> storage = self ? self->message_storage_.lock() : nullptr;
  // A failed write, a row that was revoked before and a missing storage all end here without an
  // event.
  if (code != 0 || !newly_revoked || !storage) return RunIfSet(std::move(marked));
  // The write leaves a row deleted meanwhile as it is: read back what the
  // row says before telling anyone it became revoked.
  const im::MessageKey read_key = key;
  // The key is moved into the callback within this same call, and argument evaluation order is not
  // fixed. The separate copy keeps the lookup from seeing a moved-from key.
  storage->GetMessage(read_key, base::BindOnce(&MessageRevoke::OnMarkedMessageRead, self, std::move(key),
                                               std::move(marked)));
}

// static
void MessageRevoke::OnMarkedMessageRead(base::WeakPtr<MessageRevoke> self, im::MessageKey key,
                                        base::OnceClosure marked, int code, const std::string&,
                                        std::shared_ptr<im::Message> stored) {
  // The event is posted before the closure runs, so listeners of the status event are told before
  // the caller is answered or the report begins.
  if (self && code == 0 && stored && stored->message_status == kStatusRevoked) {
    self->notify_center_->Post(kMessageStatusEvent, key, kStatusRevoked);
  }
  RunIfSet(std::move(marked));
}

// ---- Revoke notify ----

void MessageRevoke::OnReceiveNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  // Other sub types arrive on the same event and are passed over silently. A null message skips
  // this test and is logged by the next one.
  if (message && message->message_sub_type != kRevokeNotifySubType) return;
  if (!message || message->message_content.empty()) {
    NEROVA_LOG(kLogError, "message or message_content is null");
    return;
  }
  HandleRevokedMessage(*message);
}

void MessageRevoke::HandleRevokedMessage(const im::Message& message) {
  std::vector<im::MessageKey> keys;
  // The keys are filled in by the decoder. If it returns an error, the whole notify is dropped and
  // none of its keys is applied.
  const RevokeResult result = MessageRevokeCodec::DecodeRevokeNotify(message.message_content, GetSelfTinyID(), &keys);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return;
  }
  std::string key_list;
  // Gathers the IDs of all keys for one conversion. Three messages between the same two users give
  // six inserts but two IDs to look up; 0 means no ID and is left out.
  std::set<uint64_t> tiny_ids;
  for (const im::MessageKey& key : keys) {
    key_list += "<" + key.ToString() + ">";
    if (key.sender_tiny_id != 0) tiny_ids.insert(key.sender_tiny_id);
    if (key.receiver_tiny_id != 0) tiny_ids.insert(key.receiver_tiny_id);
  }
  NEROVA_LOG(kLogInfo, "revoke_message_key_list:%s|revoker_tiny_id:%llu|revoker_user_id:%s|reason:%s",
             key_list.c_str(), static_cast<unsigned long long>(message.revoker_info.tiny_id),
             message.revoker_info.user_id.c_str(), message.revoke_reason.c_str());
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageRevoke::OnGetRevokedMessageUserIDByTinyID,
                                          weak_factory_.GetWeakPtr(), std::move(keys), message.revoker_info,
                                          message.revoke_reason));
}

// Completes the keys with user IDs, drops the C2C keys the revoker may not revoke, posts the group
// events and then starts one mark for each remaining key.
void MessageRevoke::OnGetRevokedMessageUserIDByTinyID(std::vector<im::MessageKey> keys, im::UserInfo revoker,
                                                      std::string reason,
                                                      const std::map<uint64_t, std::string>& user_ids) {
  std::string group_id;
  std::set<uint64_t> sequences;
  RevokedMessageMap revoked;
  std::vector<im::MessageKey> applied;
  // The app hears of the revoke once every stored message it names says so,
  // so a lookup made on the event finds it revoked.
  auto countdown = std::make_shared<MarkCountdown>();
  for (im::MessageKey& key : keys) {
    // An ID that was not converted leaves the key's user ID as it was decoded. If the sender's is
    // empty, NotifyMatchesStoredMessage later refuses to mark the row.
    auto sender = user_ids.find(key.sender_tiny_id);
    if (sender != user_ids.end() && !sender->second.empty()) key.sender_user_id = sender->second;
    auto receiver = user_ids.find(key.receiver_tiny_id);
    if (receiver != user_ids.end() && !receiver->second.empty()) key.receiver_user_id = receiver->second;
    // Dropped before the key enters any collection, so it reaches neither the group events nor the
    // marks nor the report.
    if (key.message_type == kRevokeC2C && !RevokerIsC2CSender(key, revoker)) {
      NEROVA_LOG(kLogWarn, "ignore revoke of another user's message|sender_tiny_id:%llu|revoker_tiny_id:%llu",
                 static_cast<unsigned long long>(key.sender_tiny_id),
                 static_cast<unsigned long long>(revoker.tiny_id));
      continue;
    }
    // The first group ID found stands for the whole notify: both group events below are posted
    // under it.
    if (group_id.empty() && !key.group_id.empty()) group_id = key.group_id;
    if (key.message_type == kRevokeGroup) sequences.insert(key.sequence);
    // A key named twice has one entry in this map but two in the applied list. The countdown
    // therefore takes its size from the list, which is what the marking loop walks.
    revoked[key] = MessageRevokerInfo{revoker, reason};
    applied.push_back(key);
  }
  // The group events do not wait for the marks; the report to the delegate does.
  if (!group_id.empty()) notify_center_->Post(kDeleteGroupAtEvent, group_id, false, applied);
  if (!sequences.empty()) notify_center_->Post(kGroupSequencesGoneEvent, group_id, sequences);
  if (applied.empty()) return;
  // The count and the closure are set before the loop starts. Without a storage, three marks all
  // end inside the loop, and the third already starts the report.
  countdown->remaining = applied.size();
  countdown->then =
      base::BindOnce(&MessageRevoke::SupplyMessageRevokerInfo, weak_factory_.GetWeakPtr(), std::move(revoked));
  for (const im::MessageKey& key : applied) {
    SetLocalMessageStatusToRevoked(key, revoker, reason, Road::kNotify, base::BindOnce(&MarkEnded, countdown));
  }
}

// ---- Group revoke synchronisation ----

void MessageRevoke::SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& ranges) {
  std::vector<GroupRevokeRecord> groups;
  std::vector<GroupRevokeRecord> communities;
  for (const GroupRevokeRecord& range : ranges) {
    if (range.group_id.empty()) {
      NEROVA_LOG(kLogError, "invalid group id");
      continue;
    }
    // The start must lie before the end: a range from 100 to 100 is skipped, one from 100 to 101
    // is requested.
    if (range.conversation_revoke_timestamp >= range.group_revoke_timestamp) {
      NEROVA_LOG(kLogError, "invalid params|start_time:%llu|end_time:%llu",
                 static_cast<unsigned long long>(range.conversation_revoke_timestamp),
                 static_cast<unsigned long long>(range.group_revoke_timestamp));
      continue;
    }
    (IsCommunityGroupID(range.group_id) ? communities : groups).push_back(range);
  }
  // Each service gets its own chain of requests, so a failure in one does not hold up the other.
  if (!groups.empty()) RequestGroupRevokeNotifyList(std::move(groups), false);
  if (!communities.empty()) RequestGroupRevokeNotifyList(std::move(communities), true);
}

void MessageRevoke::RequestGroupRevokeNotifyList(std::vector<GroupRevokeRecord> ranges, bool community) {
  // Takes the front of the list and leaves the remainder: 25 ranges go out as 10, 10 and 5.
  const size_t count = std::min(ranges.size(), kRangesPerRequest);
  std::vector<GroupRevokeRecord> batch(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(count));
  ranges.erase(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(count));
  // The remaining ranges travel with the callback, and the next batch is requested from the answer
  // to this one. That keeps a chain to one request at a time.
  SendLongConnectionRequest(
      community ? kCommunityNotifyCommand : kGroupNotifyCommand,
      MessageRevokeCodec::EncodeGetRevokeMessageListRequest(batch),
      base::BindOnce(&MessageRevoke::HandleGroupRevokeMessageResponse, weak_factory_.GetWeakPtr(),
                     std::move(ranges), community));
}

void MessageRevoke::HandleGroupRevokeMessageResponse(std::vector<GroupRevokeRecord> rest, bool community,
                                                     int32_t code, const std::string& message,
                                                     im::basic::NQCopyOnWriteBuffer body) {
  // An error here or in the decoded body ends the chain. If the first of 25 ranges' requests
  // fails, the other 15 are not asked for in this run.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return;
  }
  RevokedMessageMap revoked;
  const RevokeResult result = MessageRevokeCodec::DecodeGetRevokeMessageList(body, &revoked);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return;
  }
  // Group IDs in the order first met, with their keys and sequences.
  std::vector<std::string> group_order;
  std::map<std::string, std::vector<im::MessageKey>> group_keys;
  std::map<std::string, std::set<uint64_t>> group_sequences;
  std::set<uint64_t> convert;
  RevokedMessageMap kept;
  // The app hears of the revokes once every stored message of the answer
  // has been marked (or found missing, deleted or unwritable), so a lookup
  // made on the report finds them revoked. The report carries the revokers
  // as the answer gave them.
  auto countdown = std::make_shared<MarkCountdown>();
  // Counts the whole answer, including entries that must wait for an ID conversion. An empty
  // answer leaves 0, so the closure does not run and nothing is reported.
  countdown->remaining = revoked.size();
  // The map is copied into the closure, not moved, because the loop below still reads it.
  countdown->then = base::BindOnce(&MessageRevoke::SupplyMessageRevokerInfo, weak_factory_.GetWeakPtr(), revoked);
  for (const auto& [key, info] : revoked) {
    if (group_keys.find(key.group_id) == group_keys.end()) group_order.push_back(key.group_id);
    group_keys[key.group_id].push_back(key);
    group_sequences[key.group_id].insert(key.sequence);
    // A revoker known by tiny ID alone is looked up first, so that the row can store the user ID
    // too. Of 5 entries with 2 such revokers, 3 are marked now, and the report waits for the other
    // 2.
    if (IsValidTinyID(info.revoker.tiny_id) && info.revoker.user_id.empty()) {
      convert.insert(info.revoker.tiny_id);
      kept[key] = info;
    } else {
      SetLocalMessageStatusToRevoked(key, info.revoker, info.reason, Road::kSynchronize,
                                     base::BindOnce(&MarkEnded, countdown));
    }
  }
  // One closure has to serve several kept entries, hence a repeating one. The set merges equal
  // revokers, so someone who revoked many messages is looked up once.
  if (!convert.empty()) {
    IDConvertor::GetInstance()->GetUserIDByTinyID(
        std::move(convert), base::BindOnce(&MessageRevoke::OnGetRevokerUserIDByTinyID, weak_factory_.GetWeakPtr(),
                                           std::move(kept), base::BindRepeating(&MarkEnded, countdown)));
  }
  for (const std::string& group_id : group_order) {
    notify_center_->Post(kDeleteGroupAtEvent, group_id, false, group_keys[group_id]);
  }
  for (const std::string& group_id : group_order) {
    notify_center_->Post(kGroupSequencesGoneEvent, group_id, group_sequences[group_id]);
  }
  // The next batch is requested without waiting for the marks of this one; each answer has its own
  // countdown.
  if (!rest.empty()) RequestGroupRevokeNotifyList(std::move(rest), community);
}

void MessageRevoke::OnGetRevokerUserIDByTinyID(RevokedMessageMap kept, base::RepeatingClosure mark_ended,
                                               const std::map<uint64_t, std::string>& user_ids) {
  for (auto& [key, info] : kept) {
    auto it = user_ids.find(info.revoker.tiny_id);
    // An entry whose ID was not converted is still marked, with the tiny ID alone. Skipping it
    // would leave the countdown above 0 and the report unsent.
    if (it != user_ids.end()) info.revoker.user_id = it->second;
    SetLocalMessageStatusToRevoked(key, info.revoker, info.reason, Road::kSynchronize, mark_ended);
  }
}

// ---- Revoker profiles and the report ----

void MessageRevoke::SupplyMessageRevokerInfo(RevokedMessageMap revoked) {
  if (revoked.empty()) return;
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    return;
  }
  std::vector<std::string> revokers;
  revokers.reserve(revoked.size());
  // The IDs are copied out first because the map itself is moved into the callback in the next
  // statement. A revoker of several messages is listed once for each.
  for (const auto& [key, info] : revoked) revokers.push_back(info.revoker.user_id);
  relationship_delegate_->GetUsersBriefInfo(
      revokers, false,
      base::BindOnce(&MessageRevoke::OnSupplyMessageRevokerInfo, weak_factory_.GetWeakPtr(), std::move(revoked)));
}

void MessageRevoke::OnSupplyMessageRevokerInfo(RevokedMessageMap revoked, int32_t code, const std::string& message,
                                               const BriefUserInfoMap& infos) {
  // Without profiles the report ends here. The stored rows are already marked by this time and
  // stay so.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  for (auto& [key, info] : revoked) {
    auto it = infos.find(info.revoker.user_id);
    // A revoker without a profile in the answer keeps the details it had, and its message is still
    // reported.
    if (it == infos.end()) continue;
    // Just the three profile fields are taken over; the revoker's IDs and the reason stay as they
    // were.
    info.revoker.face_url = it->second.face_url;
    info.revoker.last_update_time = it->second.last_update_time;
    info.revoker.nick_name = it->second.nick_name;
  }
  if (delegate_) delegate_->OnReceiveRevokedMessages(revoked);
}
