/*
 * Runs one synchronisation as a chain of asynchronous steps that share a SynchronizeTask: read the
 * saved timestamp, request a page, convert IDs, look up the local conversations, merge, then
 * request again or finish with the pins. Steps that resume from a callback first ask IsCurrent, so
 * answers for an ended run are dropped. Runs that are not cancelled end in
 * NotifySynchronizeResult, which answers the queued callers together. Init must come first,
 * because the merge needs the storage and the query; without either, the run ends with
 * kMissingCollaboratorCode.
 */
#include "core/conversation/sync/conversation_list_synchronizer.h"

#include <map>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/query/conversation_query.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/message/codec/message_key_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kConversationLastMessageEvent = 10010;
constexpr int32_t kServerConfigUpdatedEvent = 10023;
// The same number as kMissingCollaboratorCode, so a caller can tell the two results apart only by
// the message.
constexpr int32_t kEmptyListCode = 7012;
constexpr uint32_t kSupplyLastMessage = 4;

}  // namespace

ConversationListSynchronizer::ConversationListSynchronizer() = default;
ConversationListSynchronizer::~ConversationListSynchronizer() {
  // Uninit may already have unregistered the observer; listening_ keeps this from happening twice.
  if (listening_) NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
}

// Can be called again: the collaborators are replaced and the config is read anew, while
// listening_ keeps the observer registered only once.
void ConversationListSynchronizer::Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationQuery> query,
                                        std::weak_ptr<ConversationEventNotifier> notifier,
                                        std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_query_ = std::move(query);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
  // Read directly once, because the event only reports later updates and the flag must already
  // hold when the first page is merged.
  UpdateServerConfig();
  if (listening_) return;
  listening_ = true;
  NotifyCenter::GetInstance()->Register(
      kServerConfigUpdatedEvent, this,
      base::BindRepeating(&ConversationListSynchronizer::UpdateServerConfig, weak_factory_.GetWeakPtr()));
}

// Replies still in flight are not recalled. They find is_running_ false or, once a new run has
// started, a different task_id_, and stop at IsCurrent. The collaborators stay set, so Init is
// needed afterwards only to listen for config updates again.
void ConversationListSynchronizer::Uninit() {
  is_running_ = false;
  ++task_id_;
  completions_.clear();
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
}

// Keeps the answer in a member that the merge reads for each "ChatRoom" group. A change affects
// groups merged from then on; counts already stored are not recomputed.
void ConversationListSynchronizer::UpdateServerConfig() {
  support_unread_count_for_meeting_ =
      SystemConfig::GetInstance()->GetServerConfigUInt64("support_unread_count_for_meeting") != 0;
}

// Both conditions are needed. is_running_ rejects replies after a run has ended, and the ID
// rejects them once another has begun. For example, task 3 is running, Uninit raises task_id_ to 4
// and the next run takes 5: a late reply for 3 then sees is_running_ true but 3 != 5 and is
// dropped.
bool ConversationListSynchronizer::IsCurrent(const TaskPtr& task) const {
  if (task->task_id == task_id_ && is_running_) return true;
  NEROVA_LOG(kLogError, "current synchronize task has been cancelled");
  return false;
}

void ConversationListSynchronizer::SynchronizeConversationList(ResultCallback callback) {
  if (is_running_) {
    // The caller joins the running synchronisation and gets its result.
    NEROVA_LOG(kLogWarn, "conversation list synchronize is running");
    completions_.push_back(std::move(callback));
    return;
  }
  // Queued before the first asynchronous step, so that a result is delivered even if that step
  // answers at once.
  completions_.push_back(std::move(callback));
  is_running_ = true;
  auto task = std::make_shared<SynchronizeTask>();
  task->task_id = ++task_id_;
  UserConfig::GetInstance()->ReadNumberValue(
      kLastTimestampKey, base::BindOnce(&ConversationListSynchronizer::OnGetLastSynchronizeTimestamp,
                                        weak_factory_.GetWeakPtr(), task));
}

// A failed read is not an error here: the position falls back to 0 and the run goes on from the
// start of the list. Only the normal timestamp is resumed; the pin fields keep their defaults in
// every run, since the pins seen are later compared with the local ones.
void ConversationListSynchronizer::OnGetLastSynchronizeTimestamp(TaskPtr task, int32_t code,
                                                                 const std::string& /*message*/, uint64_t value) {
  if (!IsCurrent(task)) return;
  task->position = ConversationListPosition();
  task->position.normal_conversation_ts = code == 0 ? value : 0;
  RequestSynchronize(task);
}

// Entered once per page, so the login is checked again each time and a logout between two pages
// ends the run with kNotLoginCode.
void ConversationListSynchronizer::RequestSynchronize(TaskPtr task) {
  if (GetSelfLoginStatus() != kLoginStatusLogined) {
    NEROVA_LOG(kLogError, "not login");
    return NotifySynchronizeResult(kNotLoginCode, "not login");
  }
  // The counter is raised before the test, so requests 1 to 1000 are sent and the 1001st ends the
  // run. Without this bound, a server that never reports completion would keep the loop going
  // forever.
  if (++task->pages > kMaxPages) {
    NEROVA_LOG(kLogError, "too many pages|pages:%u", kMaxPages);
    return NotifySynchronizeResult(ConversationListSynchronizerCodec::kDecodeFailedCode, "too many pages");
  }
  const ConversationListPosition& p = task->position;
  NEROVA_LOG(kLogInfo, "normal_conversation_ts:%llu ms|normal_conversation_index:%llu|pin_conversation_ts:%llu ms|pin_conversation_index:%llu",
             static_cast<unsigned long long>(p.normal_conversation_ts),
             static_cast<unsigned long long>(p.normal_conversation_index),
             static_cast<unsigned long long>(p.pin_conversation_ts),
             static_cast<unsigned long long>(p.pin_conversation_index));
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = codec_.Encode(GetSelfTinyID(), p);
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kCommand);
  // If encoding gives no buffer, the packet is still sent, without a body.
  if (body) packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet),
      base::BindOnce(&ConversationListSynchronizer::HandleSynchronizeResponse, weak_factory_.GetWeakPtr(), task));
}

// Moves the task's position forward and starts the merge of the page. Transport errors and errors
// inside the reply both end the run here, before the position or the local data has been touched
// by this page.
void ConversationListSynchronizer::HandleSynchronizeResponse(TaskPtr task, int32_t code, const std::string& message,
                                                             im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(task)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return NotifySynchronizeResult(code, message);
  }
  ConversationListPage page = codec_.Decode(body);
  if (page.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", page.code, page.error_message.c_str());
    return NotifySynchronizeResult(static_cast<int32_t>(page.code), page.error_message);
  }
  ConversationListPosition& p = task->position;
  // A timestamp of 0 means the reply gave none, so the previous one is kept, while the indexes are
  // always taken over, 0 included. With a position of ts 500 and index 7, a reply of ts 0 and
  // index 3 gives ts 500 and index 3 for the next request.
  if (page.position.normal_conversation_ts != 0) p.normal_conversation_ts = page.position.normal_conversation_ts;
  if (page.position.pin_conversation_ts != 0) p.pin_conversation_ts = page.position.pin_conversation_ts;
  p.normal_conversation_index = page.position.normal_conversation_index;
  p.pin_conversation_index = page.position.pin_conversation_index;
  NEROVA_LOG(kLogInfo,
             "normal_conversation_ts:%llu ms|normal_conversation_index:%llu|pin_conversation_ts:%llu ms|"
             "pin_conversation_index:%llu|conversation_list.size:%zu|is_synchronize_complete:%s",
             static_cast<unsigned long long>(p.normal_conversation_ts),
             static_cast<unsigned long long>(p.normal_conversation_index),
             static_cast<unsigned long long>(p.pin_conversation_ts),
             static_cast<unsigned long long>(p.pin_conversation_index), page.conversations.size(),
             page.is_synchronize_complete ? "true" : "false");
  // Detects a reply in which the pins appear finished while normal conversations are still
  // outstanding. It only logs; the page is merged all the same.
  if (!page.is_synchronize_complete && (p.normal_conversation_index != 0 || p.normal_conversation_ts == 0) &&
      p.pin_conversation_index == 0 && p.pin_conversation_ts != 0) {
    NEROVA_LOG(kLogError,
               "serious error，all pin-conversations must be returned after normal-conversations in version 6.5 and "
               "later");
  }
  // Group names are handed over from the first page only, before any conversation of the run
  // reaches the delegate.
  if (delegate_ != nullptr && task->received_count == 0 && task->pages == 1) {
    delegate_->OnSynchronizeConversationGroupList(page.groups);
  }
  // Counts the conversations before validation; OnConvertIDForC2CConversation takes one off for
  // each it drops. A page of 20 with 2 dropped thus adds 18, and the unsigned counter cannot go
  // below zero.
  task->received_count += page.conversations.size();
  task->is_synchronize_complete = page.is_synchronize_complete;
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return NotifySynchronizeResult(kMissingCollaboratorCode, "invalid conversation_storage_");
  }
  for (const auto& conversation : page.conversations) {
    // The pin flag is a bit inside active_time, so it is read before the time is replaced and put
    // back afterwards. Assigning the time alone could lose the pin.
    const bool pinned = conversation->IsPlaceHead();
    conversation->SetActiveTime(storage->GetNextActiveTime());
    conversation->SetPlaceHead(pinned);
  }
  // Nothing to convert or merge, but the page still counts: the run must go on to the next page or
  // finish.
  if (page.conversations.empty()) return AfterPageMerged(task);
  MessageList messages;
  for (const auto& conversation : page.conversations) {
    if (conversation->last_message) messages.push_back(conversation->last_message);
  }
  // The bound function is a lambda, not a method, so the weak pointer has to be tested by hand.
  // The messages passed back are ignored because the conversations share the same message objects.
  // The conversations are moved into the callback here, so page.conversations must not be used
  // after this call.
  ConvertMessageTinyIDToUserID(messages, base::BindOnce(
                                             [](base::WeakPtr<ConversationListSynchronizer> self, TaskPtr task,
                                                ConversationList conversations, const MessageList&) {
                                               if (self) self->OnConvertIDForLastMessage(task, conversations);
                                             },
                                             weak_factory_.GetWeakPtr(), task, std::move(page.conversations)));
}

// Second half of the conversion: the messages have their user IDs by now, and the C2C peers are
// converted next through small items that carry only the type and the IDs.
void ConversationListSynchronizer::OnConvertIDForLastMessage(TaskPtr task, ConversationList conversations) {
  if (!IsCurrent(task)) return;
  std::vector<std::shared_ptr<im::ConversationItem>> items;
  for (const auto& conversation : conversations) {
    // Setting it again refreshes the stored key with the user IDs.
    if (conversation->last_message) conversation->SetLastMessage(conversation->last_message);
    // Only the C2C conversations have peers to convert: a page of groups
    // alone converts nothing (and is no "null tinyid set" error).
    if (conversation->conversation_type != 1) continue;
    auto item = std::make_shared<im::ConversationItem>();
    item->conversation_type = conversation->conversation_type;
    item->tiny_id = conversation->tiny_id;
    item->group_id = conversation->group_id;
    items.push_back(std::move(item));
  }
  ConvertConversationTinyIDToUserID(
      items, base::BindOnce(&ConversationListSynchronizer::OnConvertIDForC2CConversation, weak_factory_.GetWeakPtr(),
                            task, std::move(conversations)));
}

// Copies the converted user IDs back and drops conversations that cannot be identified: a C2C
// without a user ID or a group without a group ID.
void ConversationListSynchronizer::OnConvertIDForC2CConversation(
    TaskPtr task, ConversationList conversations, const std::vector<std::shared_ptr<im::ConversationItem>>& items) {
  if (!IsCurrent(task)) return;
  ConversationList valid;
  // The items are the C2C conversations', in the conversations' order.
  size_t next_item = 0;
  // next_item moves only on C2C entries, which keeps the two lists aligned. For C2C A, group G,
  // C2C B the items are A and B, so B takes items[1] although it stands third. If fewer items come
  // back, the remaining C2C conversations keep the user ID they have and are dropped when it is
  // empty.
  for (auto& conversation : conversations) {
    if (conversation->conversation_type == 1) {
      if (next_item < items.size()) conversation->user_id = items[next_item++]->user_id;
      if (conversation->user_id.empty()) {
        --task->received_count;
        continue;
      }
    } else if (conversation->group_id.empty()) {
      --task->received_count;
      continue;
    }
    valid.push_back(conversation);
  }
  if (valid.empty()) {
    // A finished run that received nothing usable on any page is not a failure: it goes on to
    // AfterPageMerged, which leaves the saved position alone and still compares the pins.
    if (task->is_synchronize_complete && task->received_count == 0) {
      NEROVA_LOG(kLogError, "synchronize complete with none valid conversation");
    } else if (task->is_synchronize_complete) {
      // The last page held only items that were dropped as invalid.
      NEROVA_LOG(kLogError, "conversation list is empty");
      return NotifySynchronizeResult(kEmptyListCode, "conversation list is empty");
    }
    return AfterPageMerged(task);
  }
  // Posted before the merge, so observers get the server's last message even where the local one
  // is kept later. The pointer is null for a conversation that came without a message.
  for (const auto& conversation : valid) {
    NotifyCenter::GetInstance()->Post(kConversationLastMessageEvent, conversation->last_message);
  }
  CheckExistenceOfRemoteConversation(task, std::move(valid));
}

// Looks up the local counterparts of the page. The keys are built only now that user_id has been
// filled in.
void ConversationListSynchronizer::CheckExistenceOfRemoteConversation(TaskPtr task, ConversationList conversations) {
  std::vector<im::ConversationKey> keys;
  for (const auto& conversation : conversations) {
    keys.push_back(conversation->GetConversationKey());
    // Collected over all pages of the run; UpdateLocalPinConversationList needs the whole set to
    // decide which local pins are gone.
    if (conversation->IsPlaceHead()) task->remote_pin_keys.insert(keys.back());
  }
  auto query = conversation_query_.lock();
  if (!query) {
    NEROVA_LOG(kLogError, "invalid conversation_query_");
    return NotifySynchronizeResult(kMissingCollaboratorCode, "invalid conversation_query_");
  }
  query->GetConversationListByKeys(keys, kSupplyLastMessage, true,
                                   base::BindOnce(&ConversationListSynchronizer::OnGetExistenceOfRemoteConversation,
                                                  weak_factory_.GetWeakPtr(), task, std::move(conversations)));
}

// Merges the server's values into the local objects, then writes and reports the result. Local
// conversations are matched by key, not by position, so the order of the answer does not matter.
void ConversationListSynchronizer::OnGetExistenceOfRemoteConversation(TaskPtr task, ConversationList remote,
                                                                      int32_t /*code*/, const std::string& /*message*/,
                                                                      ConversationList local) {
  if (!IsCurrent(task)) return;
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> by_key;
  // If a page lists the same key twice, the later entry wins.
  for (const auto& conversation : remote) by_key[conversation->GetConversationKey()] = conversation;
  ConversationList fresh, changed, all;
  ConversationStorage::ColumnChanges rows;
  MessageKeyCodec key_codec;
  for (const auto& conversation : local) {
    auto it = by_key.find(conversation->GetConversationKey());
    if (it == by_key.end()) {
      NEROVA_LOG(kLogWarn, "Unexpected here");
      continue;
    }
    const im::Conversation& server = *it->second;
    // Decides between inserting the whole conversation and updating selected columns, and whether
    // the group keeps its own latest sequence.
    const bool existed = conversation->IsLocalExist();
    // The pin bit is masked out of the server's time and then set through SetPlaceHead, so the
    // local pin always follows the server's.
    conversation->SetActiveTime(server.active_time & ~im::Conversation::kPlaceHeadBit);
    conversation->SetPlaceHead(server.IsPlaceHead());
    conversation->mark_value = server.mark_value;
    // Custom data beyond what a row holds is not taken, new conversations
    // included: memory and the table keep the same value.
    if (server.custom_data.size() > ConversationStorage::kMaxCustomDataSize) {
      NEROVA_LOG(kLogError, "invalid custom data size:%ld", static_cast<long>(server.custom_data.size()));
    } else {
      conversation->custom_data = server.custom_data;
    }
    conversation->conversation_group_ids = server.conversation_group_ids;
    conversation->conversation_group_names = server.conversation_group_names;
    if (conversation->conversation_type == 2) {
      conversation->group_type = server.group_type;
      conversation->group_name = server.group_name;
      conversation->group_face_url = server.group_face_url;
      // A group this device already holds keeps its own latest sequence: it
      // says how far the stored messages reach, and the synchronisation
      // after a login fetches what lies beyond it (the messages missed
      // while away); taking the server's here would hide that range. The
      // fetched messages raise it as they are stored.
      if (!existed) conversation->group_latest_sequence = server.group_latest_sequence;
      conversation->group_read_sequence = server.group_read_sequence;
      conversation->group_receive_message_option = server.group_receive_message_option;
      conversation->group_ignored_unread_sequence_count = server.group_ignored_unread_sequence_count;
      // Read and ignored messages are both taken off the server's latest sequence: latest 120,
      // read 100 and ignored 5 give 15 unread. When the latest is below the sum, the unsigned
      // subtraction would wrap to a huge count, so the previous count stays. The server's latest
      // is used, not the local one kept above.
      const uint64_t seen = server.group_read_sequence + server.group_ignored_unread_sequence_count;
      if (server.group_latest_sequence >= seen) {
        conversation->unread_message_count =
            (server.group_type == "ChatRoom" && !support_unread_count_for_meeting_)
                ? 0
                : server.group_latest_sequence - seen;
      }
    } else {
      // The receipt time only moves forward, so an older value from the server cannot make read
      // messages look unread by the peer.
      if (server.c2c_receipt_timestamp > conversation->c2c_receipt_timestamp) {
        conversation->c2c_receipt_timestamp = server.c2c_receipt_timestamp;
      }
      conversation->tiny_id = server.tiny_id;
      conversation->remark = server.remark;
      conversation->nick_name = server.nick_name;
      conversation->c2c_face_url = server.c2c_face_url;
      conversation->c2c_receive_message_option = server.c2c_receive_message_option;
    }
    // A local last message that the server's does not supersede is kept.
    if (IsMessageNewer(server.last_message.get(), conversation->last_message.get())) {
      conversation->SetLastMessage(server.last_message);
    }
    if (existed) {
      changed.push_back(conversation);
      // Only the columns listed here are written for an existing row. The row is built after the
      // merge because last_message_key follows from SetLastMessage; a field merged above but
      // absent here changes in memory only.
      base::Value row(base::Value::Type::DICTIONARY);
      row.SetKey("active_time", base::Value(conversation->active_time));
      row.SetKey("c2c_receipt_time", base::Value(conversation->c2c_receipt_timestamp));
      row.SetKey("mark", base::Value(conversation->mark_value));
      row.SetKey("custom_info", base::Value(std::string(conversation->custom_data)));
      row.SetKey("group_ids", base::Value(conversation->GetConversationGroupID()));
      row.SetKey("last_message_key", base::Value(std::span<const uint8_t>(key_codec.Encode(conversation->last_message_key))));
      if (conversation->conversation_type == 2) {
        // The group's positions and unread count just taken from the server
        // go to the table as well: the unread totals are counted there, and
        // the group records after login find the cached values unchanged
        // and store nothing.
        row.SetKey("msg_unread", base::Value(conversation->unread_message_count));
        row.SetKey("group_latest_seq", base::Value(conversation->group_latest_sequence));
        row.SetKey("group_readed_seq", base::Value(conversation->group_read_sequence));
      }
      rows[conversation->GetConversationKey()] = std::move(row);
      NEROVA_LOG(kLogInfo, "conversation changed|%s", conversation->ToBriefString().c_str());
    } else {
      fresh.push_back(conversation);
      NEROVA_LOG(kLogInfo, "new conversation|%s", conversation->ToBriefString().c_str());
    }
    all.push_back(conversation);
  }
  // Storage and cache are handed the merged values before the delegate and the notifier are
  // called, so that a handler that looks a conversation up does not meet the old state. A
  // collaborator that is gone is skipped and the run continues.
  if (auto storage = conversation_storage_.lock()) {
    if (!fresh.empty()) storage->InsertConversationList(fresh, true);
    if (!rows.empty()) storage->UpdateConversationList(rows);
  }
  if (auto cache = conversation_cache_.lock()) cache->UpdateConversationList(all);
  if (delegate_ != nullptr) delegate_->OnSynchronizeConversationList(all);
  if (auto notifier = conversation_event_notifier_.lock()) {
    if (!fresh.empty()) notifier->NotifyNewConversation(fresh);
    if (!changed.empty()) notifier->NotifyConversationChanged(changed);
  }
  AfterPageMerged(task);
}

// Closes the page loop: an unfinished list goes back to RequestSynchronize with the position
// already advanced by the last reply.
void ConversationListSynchronizer::AfterPageMerged(TaskPtr task) {
  if (!task->is_synchronize_complete) return RequestSynchronize(task);
  // Only now is every received conversation merged: the position may move.
  if (task->received_count != 0 && task->position.normal_conversation_ts != 0) {
    // A run that received nothing, or that has no timestamp, leaves the old value in place, so the
    // next run resumes from where this one did.
    UserConfig::GetInstance()->SetNumberValue(kLastTimestampKey, task->position.normal_conversation_ts);
  }
  UpdateLocalPinConversationList(task);
}

// Runs once, after the last page, because a pin missing from one page may still arrive on a later
// one.
void ConversationListSynchronizer::UpdateLocalPinConversationList(TaskPtr task) {
  auto query = conversation_query_.lock();
  if (!query) {
    NEROVA_LOG(kLogError, "invalid conversation_query_");
    return NotifySynchronizeResult(kMissingCollaboratorCode, "invalid conversation_query_");
  }
  query->GetPinConversationList(
      base::BindOnce(&ConversationListSynchronizer::OnGetPinConversationList, weak_factory_.GetWeakPtr(), task));
}

void ConversationListSynchronizer::OnGetPinConversationList(TaskPtr task, int32_t /*code*/,
                                                            const std::string& /*message*/,
                                                            ConversationList local) {
  if (!IsCurrent(task)) return;
  NEROVA_LOG(kLogInfo, "local pin conversations count: %zu|remote pin conversations count:%zu", local.size(),
             task->remote_pin_keys.size());
  ConversationList unpinned;
  ConversationStorage::ColumnChanges rows;
  for (const auto& conversation : local) {
    if (task->remote_pin_keys.count(conversation->GetConversationKey()) != 0) continue;
    // Must come before the row is filled: the pin lives in active_time, and writing that column is
    // what removes the pin from the table.
    conversation->SetPlaceHead(false);
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("active_time", base::Value(conversation->active_time));
    rows[conversation->GetConversationKey()] = std::move(row);
    unpinned.push_back(conversation);
  }
  if (!rows.empty()) {
    if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
    if (auto cache = conversation_cache_.lock()) cache->UpdateConversationList(unpinned);
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(unpinned);
  }
  NotifySynchronizeResult(0, "Success");
}

// The flag is cleared and the callers are moved to a local list before any of them runs. A
// callback may therefore start a new synchronisation at once: it is queued in the emptied
// completions_ and waits for its own result, and the loop here is not disturbed.
void ConversationListSynchronizer::NotifySynchronizeResult(int32_t code, const std::string& message) {
  is_running_ = false;
  std::vector<ResultCallback> completions;
  completions.swap(completions_);
  for (auto& completion : completions) {
    if (completion) std::move(completion).Run(code, message);
  }
}
