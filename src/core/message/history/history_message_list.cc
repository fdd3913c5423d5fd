/*
 * Carries a history request through a chain of asynchronous steps that ends in Answer. The Task
 * moves by unique_ptr into the callback of the next step, so it has one owner at a time, while the
 * caller's callback waits in callbacks_ under the task id. Stored messages gather in local and
 * fetched ones in cloud; the reconciling steps drop entries from local where the fetched copy must
 * win, because ProcessMessageList prefers local wherever both remain. The steps are bound to weak
 * pointers, so a result that arrives after Uninit finds nothing to run.
 */
#include "core/message/history/history_message_list.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/element/message_base_element.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kHistoryMessageListLastMessageDetail = 4;
constexpr int32_t kStatusSending = 1;
constexpr int32_t kStatusSuccess = 2;
constexpr int32_t kStatusFailed = 3;
constexpr int32_t kStatusDeleted = 4;
constexpr int32_t kStatusRevoked = 6;
constexpr int32_t kTextElement = 1;
constexpr int32_t kMergerElement = 10;

bool HasElement(const im::Message& m, int32_t type) {
  for (const auto& element : m.message_elements) {
    if (element && element->element_type == type) return true;
  }
  return false;
}

// OnGetCloudMessageStatus pairs this with a merger element in the fetched copy to find stored rows
// whose content must be replaced.
bool OnlyText(const im::Message& m) {
  return m.message_elements.size() == 1 && m.message_elements[0] &&
         m.message_elements[0]->element_type == kTextElement;
}

// Older first by message time, then sequence, then random: the order of
// the stored pages, whose position names all three. (Both sides of a C2C
// conversation count their own sequences, so two messages of one second
// can share time and sequence; left in another order, the last message of
// a page would not be its edge and the next page would repeat or skip.)
bool Earlier(const std::shared_ptr<im::Message>& a, const std::shared_ptr<im::Message>& b) {
  const uint64_t ta = GetMessageTime(a.get());
  const uint64_t tb = GetMessageTime(b.get());
  if (ta != tb) return ta < tb;
  if (a->sequence != b->sequence) return a->sequence < b->sequence;
  return a->random < b->random;
}

}  // namespace

HistoryMessageList::HistoryMessageList() = default;
HistoryMessageList::~HistoryMessageList() = default;

void HistoryMessageList::Uninit() {
  // Everything the requests wait for belongs to the session that ends.
  weak_factory_.InvalidateWeakPtrs();
  // Comes after the weak pointers are invalidated, so an answer set off by the cancelling itself
  // no longer enters a step.
  CancelCloud();
  // Taken out of the member first, because a callback may start a new request and so change
  // callbacks_ during the loop. The clear gives the moved-from map a definite empty state.
  std::map<uint64_t, Callback> callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& [task_id, callback] : callbacks) {
    NEROVA_LOG(kLogWarn, "history request interrupted by uninit|task_id:%llu", static_cast<unsigned long long>(task_id));
    if (callback) std::move(callback).Run(kInterruptedCode, "interrupted by uninit", {});
  }
}

void HistoryMessageList::Answer(uint64_t task_id, int32_t code, const std::string& message,
                                std::vector<std::unique_ptr<im::Message>> result) {
  auto found = callbacks_.find(task_id);
  // An unknown id means the request was answered already or Uninit has taken its callback.
  if (found == callbacks_.end()) return;
  Callback callback = std::move(found->second);
  // Erased before the callback runs, so one that starts another request or calls Uninit meets a
  // map without this entry.
  callbacks_.erase(found);
  if (callback) std::move(callback).Run(code, message, std::move(result));
}

// Asked before the first fetch of a request; the follow-up fetches from ContinueOrProcess do not
// ask again.
bool HistoryMessageList::CloudAllowed(const Task& task) const {
  // Only for a logged-in user: what a fetch brings is stored in that
  // user's database, and without a session it could land in the next one.
  return task.option.get_cloud_message && IsNetworkConnected() && GetSelfLoginStatus() == kLoginStatusLogined;
}

void HistoryMessageList::Start(std::unique_ptr<Task> task, Callback callback) {
  // Registered before the first step, since the failures further on report through Answer, which
  // looks the callback up here.
  callbacks_[task->id] = std::move(callback);
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_|task_id:%llu", static_cast<unsigned long long>(task->id));
    return Answer(task->id, kMissingCode, "invalid message_storage_");
  }
  // Taken before the call, because the order in which arguments are evaluated is unspecified and
  // *task there could read an emptied pointer. The Task itself stays in place on the heap when its
  // owner moves.
  const Task& ref = *task;
  ReadLocal(ref, storage.get(),
            base::BindOnce(&HistoryMessageList::OnGetLocalMessageList, weak_factory_.GetWeakPtr(), std::move(task)));
}

void HistoryMessageList::OnGetLocalMessageList(std::unique_ptr<Task> task, int code, const std::string& message,
                                               Messages messages) {
  const unsigned long long id = task->id;
  // A failed read does not end the request: it goes on with whatever messages came, and the cloud
  // may still fill the page.
  if (code != 0) NEROVA_LOG(kLogWarn, "error_code:%d|error_message:%s|task_id:%llu", code, message.c_str(), id);
  NEROVA_LOG(kLogInfo, "message_count:%d|task_id:%llu", static_cast<int>(messages.size()), id);
  for (auto& m : messages) {
    if (m) task->local[m->GetMessageKey()] = m;
  }
  // With nothing stored there is no message to mark read and no row to settle, so the conversation
  // is not looked up and its absence cannot fail the request.
  if (task->local.empty()) {
    if (CloudAllowed(*task)) {
      // A copy, because the task moves into the callback and is freed with it, while the fetch may
      // still be reading the option.
      const im::MessageListGetOption option = task->option;
      return RequestCloud(std::move(task), option);
    }
    return Answer(task->id, 0, "OK");
  }
  GetConversationInfo(std::move(task));
}

void HistoryMessageList::GetConversationInfo(std::unique_ptr<Task> task) {
  if (conversation_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid conversation_delegate_|task_id:%llu", static_cast<unsigned long long>(task->id));
    return Answer(task->id, kMissingCode, "invalid conversation_delegate_");
  }
  const im::ConversationKey key = ConversationKeyOf(*task);
  conversation_delegate_->GetConversation(
      key, kHistoryMessageListLastMessageDetail,
      base::BindOnce(&HistoryMessageList::OnGetConversationInfo, weak_factory_.GetWeakPtr(), std::move(task)));
}

void HistoryMessageList::OnGetConversationInfo(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                                               std::unique_ptr<im::Conversation> conversation) {
  const unsigned long long id = task->id;
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|task_id:%llu", code, message.c_str(), id);
  // The pointer decides, not the code: a conversation that comes with a nonzero code is used,
  // while a missing one ends the request even though local holds messages.
  if (!conversation) {
    NEROVA_LOG(kLogError, "get conversation info failed|task_id:%llu", id);
    return Answer(task->id, kMissingCode, "get conversation info failed");
  }
  for (auto& [key, m] : task->local) MarkRead(*conversation, m.get());
  // Kept so that OnGetCloudMessageList can tell whether a row it settles is the conversation's
  // last message.
  if (conversation->last_message) {
    task->last_message_key = std::make_unique<im::MessageKey>(conversation->last_message->GetMessageKey());
  }
  NEROVA_LOG(kLogInfo, "conversation_info:%s|task_id:%llu", conversation->ToString().c_str(), id);
  if (CloudAllowed(*task)) {
    const im::MessageListGetOption option = task->option;
    return RequestCloud(std::move(task), option);
  }
  ProcessMessageList(std::move(task));
}

// Serves the first fetch and the follow-ups. The option is passed apart from the task's own, since
// a follow-up asks from the cursor for the remainder while the task keeps the original request.
void HistoryMessageList::RequestCloud(std::unique_ptr<Task> task, const im::MessageListGetOption& option) {
  const Task& ref = *task;
  FetchCloud(ref, option,
             base::BindOnce(&HistoryMessageList::OnGetCloudMessageList, weak_factory_.GetWeakPtr(), std::move(task)));
}

void HistoryMessageList::OnGetCloudMessageList(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                                               const Messages& messages, bool all_fetched) {
  const unsigned long long id = task->id;
  // The failure code goes out with an empty list, even when local has messages or an earlier fetch
  // of this request succeeded.
  if (!IsCloudSuccess(code)) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|task_id:%llu", code, message.c_str(), id);
    return Answer(task->id, code, message);
  }
  OnCloudList(*task, messages);
  task->all_fetched = all_fetched;
  NEROVA_LOG(kLogInfo, "is_all_message_fetched:%d|message_count:%d|task_id:%llu", all_fetched ? 1 : 0,
             static_cast<int>(messages.size()), id);
  // This also keeps the edge search below off an empty list, where it would return end() and could
  // not be dereferenced.
  if (messages.empty()) return ProcessMessageList(std::move(task));

  std::vector<im::MessageKey> keys;
  std::map<std::string, std::shared_ptr<im::Message>> by_id;
  for (const auto& m : messages) {
    if (!m) continue;
    // A message the server reports deleted stays out of the merge and the status check, yet still
    // enters by_id so that an unsettled local row can be matched to it.
    if (m->message_status != kStatusDeleted) {
      task->cloud[m->GetMessageKey()] = m;
      keys.push_back(m->GetMessageKey());
    }
    by_id[m->GetMessageUniqueID()] = m;
  }
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  for (auto it = task->local.begin(); it != task->local.end();) {
    const im::Message& local = *it->second;
    // Matched by unique ID and not by key, since the key of an unsettled row can differ from the
    // server's. A row with status 1 or 3 found in the fetched list is settled; one with status 2
    // stays.
    auto fetched = by_id.find(local.GetMessageUniqueID());
    if ((local.message_status != kStatusSending && local.message_status != kStatusFailed) || fetched == by_id.end()) {
      ++it;
      continue;
    }
    // The server holds this message: the local row takes the server's
    // key and status in place (never deleted: the stored fetched copy would
    // be its only trace, and a copy the repeat check drops is not stored).
    NEROVA_LOG(kLogInfo, "settle local message|message_id:%s", local.GetMessageUniqueID().c_str());
    CopyLocalMessageData(local, fetched->second.get());
    // The event names the message by the key it had before settling, the same one the conversation
    // reported.
    if (task->last_message_key && *task->last_message_key == it->first) {
      NotifyCenter::GetInstance()->Post(kLastMessageStatusEvent, it->first, static_cast<uint32_t>(kStatusSuccess));
    }
    if (storage) storage->SettleSentMessage(*fetched->second);
    // Left in local, the message could appear twice in the merge, under its old key and under the
    // fetched one. erase returns the next entry, so the loop does not advance here.
    it = task->local.erase(it);
  }
  // Runs after the loop, so the shared messages handed on have already been through
  // CopyLocalMessageData where a local row matched.
  DeliverCloudList(messages);

  // The cursor of the next fetch: the farthest fetched message in the
  // asked direction.
  auto edge = task->option.to_older_message ? std::min_element(messages.begin(), messages.end(), Earlier)
                                            : std::max_element(messages.begin(), messages.end(), Earlier);
  // Deleted messages count too: with fetched times 100, 90 and 80 towards older messages, the
  // cursor is the one at 80 even if it is deleted, so paging goes on from the end of the fetched
  // range.
  task->cursor = std::make_unique<im::MessageKey>((*edge)->GetMessageKey());
  CheckCloudMessageStatus(std::move(task), std::move(keys));
}

void HistoryMessageList::CheckCloudMessageStatus(std::unique_ptr<Task> task, std::vector<im::MessageKey> keys) {
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_|task_id:%llu", static_cast<unsigned long long>(task->id));
    return Answer(task->id, kMissingCode, "invalid message_storage_");
  }
  // Asks storage again instead of using local, because a fetched message can be stored without
  // having been in the page read at the start.
  storage->GetMessageListByKeys(
      keys, base::BindOnce(&HistoryMessageList::OnGetCloudMessageStatus, weak_factory_.GetWeakPtr(), std::move(task)));
}

void HistoryMessageList::OnGetCloudMessageStatus(std::unique_ptr<Task> task, int, const std::string&,
                                                 Messages stored) {
  NEROVA_LOG(kLogInfo, "task_id:%llu", static_cast<unsigned long long>(task->id));
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  // Fetched messages without a stored row are not visited and enter the merge as they came.
  for (const auto& s : stored) {
    if (!s) continue;
    const im::MessageKey key = s->GetMessageKey();
    auto found = task->cloud.find(key);
    if (found == task->cloud.end()) continue;
    im::Message* c = found->second.get();
    CopyLocalMessageData(*s, c);
    int32_t status = 0;
    bool changed = false;
    // A row deleted here keeps its status: marked revoked it would show
    // again in every later page.
    if (s->message_status != kStatusRevoked && s->message_status != kStatusDeleted) {
      // Examples: stored 2 with fetched 6 gives status 6, and stored 3 with fetched 2 gives status
      // 2. In other pairs status stays 0, which means the status column is not written.
      if (c->message_status == kStatusRevoked) {
        status = kStatusRevoked;
        changed = true;
      } else if (s->message_status == kStatusFailed && c->message_status == kStatusSuccess) {
        status = kStatusSuccess;
        changed = true;
      }
    }
    // The receipt moves one way, from unread to read; a fetched copy without it does not clear a
    // stored one. It has its own storage call, so it sets changed and does not by itself force a
    // rewrite.
    if (FollowsCloudReceipt() && !s->receipt_peer_read && c->receipt_peer_read) {
      if (storage) {
        storage->UpdateMessageReadReceipt({key}, true);
      } else {
        NEROVA_LOG(kLogError, "invalid message_storage_|task_id:%llu", static_cast<unsigned long long>(task->id));
      }
      changed = true;
    }
    const bool version_lower = s->message_version < c->message_version;
    // A status change counts as a reason of its own, so the status goes out together with the
    // content in one update. For the version, stored 1 against fetched 2 rewrites, while equal or
    // higher stored versions do not.
    const bool rewrite = (OnlyText(*s) && HasElement(*c, kMergerElement)) || version_lower ||
                         s->risk_type_identified != c->risk_type_identified ||
                         s->revoker_info.user_id != c->revoker_info.user_id ||
                         s->revoker_info.tiny_id != c->revoker_info.tiny_id || status != 0;
    if (rewrite) {
      std::vector<uint8_t> blob;
      // A blob over the codec's limit is stored empty.
      if (!MessageStorageCodec().Encode(c, &blob)) blob.clear();
      base::Value values(base::Value::Type::DICTIONARY);
      values.SetKey("content", base::Value(std::move(blob)));
      if (version_lower) {
        values.SetKey("element_types", base::Value(c->GetElementTypes()));
        values.SetKey("element_descriptions", base::Value(c->GetElementDescriptions()));
      }
      if (status != 0) {
        values.SetKey("status", base::Value(status));
        c->message_status = status;
      }
      if (storage) {
        storage->UpdateMessage(key, std::move(values));
      } else {
        NEROVA_LOG(kLogError, "invalid message_storage_|task_id:%llu", static_cast<unsigned long long>(task->id));
      }
    }
    // The cloud copy stands for the message in the merge.
    if (rewrite || changed) task->local.erase(key);
    // A message deleted here stays hidden.
    if (s->message_status == kStatusDeleted) task->cloud.erase(key);
  }
  ContinueOrProcess(std::move(task));
}

void HistoryMessageList::ContinueOrProcess(std::unique_ptr<Task> task) {
  // Only fetched messages count towards a full page: with count 20, 12 fetched and 20 stored ones,
  // another fetch may still follow.
  if (!MayPage(*task) || task->cloud.size() >= task->option.count) return ProcessMessageList(std::move(task));
  ++task->request_count;
  uint64_t limit = SystemConfig::GetInstance()->GetServerConfigUInt64(kRequestLimitKey);
  // 0 stands for an unset value here, so the configuration cannot switch the follow-up fetches off
  // with it.
  if (limit == 0) limit = kDefaultRequestLimit;
  const unsigned long long id = task->id;
  if (task->all_fetched) {
    NEROVA_LOG(kLogInfo, "there is no more messages, not continue...|task_id:%llu", id);
    return ProcessMessageList(std::move(task));
  }
  // With a limit of 3, the counter reaches 1, 2 and 3 after the first three fetches and each time
  // allows one more; after the fourth it is 4 and the request ends with what it has.
  if (task->request_count > limit || task->cursor == nullptr) {
    NEROVA_LOG(kLogError, "total count of request cloud message exceed max limit|task_id:%llu", id);
    return ProcessMessageList(std::move(task));
  }
  im::MessageListGetOption next;
  next.from_position = std::make_unique<im::MessageKey>(*task->cursor);
  // Cannot wrap, because the check at the top has returned once cloud holds count or more. With
  // count 20 and 12 fetched, the next fetch asks for 8.
  next.count = task->option.count - static_cast<uint32_t>(task->cloud.size());
  next.to_older_message = task->option.to_older_message;
  next.get_cloud_message = true;
  // The time window is carried over so that follow-up fetches stay within the range the caller
  // asked for.
  next.begin_time = task->option.begin_time;
  next.period_time = task->option.period_time;
  RequestCloud(std::move(task), next);
}

void HistoryMessageList::ProcessMessageList(std::unique_ptr<Task> task) {
  std::vector<std::shared_ptr<im::Message>> candidates;
  for (const auto& [key, m] : task->local) candidates.push_back(m);
  for (const auto& [key, m] : task->cloud) {
    // A key still in local wins here; the steps before have erased the entries whose fetched copy
    // is to be shown.
    if (task->local.count(key) == 0) candidates.push_back(m);
  }
  if (task->option.to_older_message) {
    // Swapping the arguments turns the order round, so times 80, 100, 90 come out as 100, 90, 80.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return Earlier(b, a); });
  } else {
    std::stable_sort(candidates.begin(), candidates.end(), Earlier);
  }
  const size_t limit = ResultLimit(*task);
  for (const auto& m : candidates) {
    // Cutting after the sort keeps the messages that come first in the asked direction: of 100,
    // 90, 80 with a limit of 2, the 80 is dropped.
    if (task->result.size() >= limit) break;
    NEROVA_LOG(kLogInfo,
               "sender_user_id:%s|client_time:%llu|server_time:%llu|sequence:%llu|random:%llu|message_status:%d|"
               "task_id:%llu",
               m->sender_user_id.c_str(), static_cast<unsigned long long>(m->client_time),
               static_cast<unsigned long long>(m->server_time), static_cast<unsigned long long>(m->sequence),
               static_cast<unsigned long long>(m->random), m->message_status,
               static_cast<unsigned long long>(task->id));
    // The answer gets its own copies, since the originals are shared with the delegate and the
    // profile and name card steps write into the result.
    task->result.push_back(m->Clone());
  }
  SupplyUserInfo(std::move(task));
}

void HistoryMessageList::SupplyUserInfo(std::unique_ptr<Task> task) {
  // Profiles are an extra: without a provider the page is still answered as a success, and
  // DecorateResult still runs as on the other routes.
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_|task_id:%llu", static_cast<unsigned long long>(task->id));
    DecorateResult(task.get());
    return Answer(task->id, 0, "OK", std::move(task->result));
  }
  // A set, so a sender of ten messages in the page is asked for once.
  std::set<std::string> ids;
  for (const auto& m : task->result) {
    if (!m->sender_user_id.empty()) ids.insert(m->sender_user_id);
    if (m->message_status == kStatusRevoked && !m->revoker_info.user_id.empty()) ids.insert(m->revoker_info.user_id);
  }
  if (ids.empty()) {
    DecorateResult(task.get());
    return Answer(task->id, 0, "OK", std::move(task->result));
  }
  relationship_delegate_->FetchUsersBriefInfo(
      std::vector<std::string>(ids.begin(), ids.end()),
      base::BindOnce(&HistoryMessageList::OnSupplyUserInfo, weak_factory_.GetWeakPtr(), std::move(task)));
}

void HistoryMessageList::OnSupplyUserInfo(std::unique_ptr<Task> task, int32_t, const std::string&,
                                          const BriefUserInfoMap& infos) {
  for (auto& m : task->result) {
    // The code of the lookup is not consulted; a user missing from infos leaves the message with
    // the profile fields it already had.
    auto sender = infos.find(m->sender_user_id);
    if (sender != infos.end()) {
      m->sender_user_info.nick_name = sender->second.nick_name;
      m->sender_user_info.face_url = sender->second.face_url;
      m->sender_user_info.remark = sender->second.friend_remark;
    }
    if (m->message_status != kStatusRevoked) continue;
    auto revoker = infos.find(m->revoker_info.user_id);
    if (revoker != infos.end()) {
      m->revoker_info.nick_name = revoker->second.nick_name;
      m->revoker_info.face_url = revoker->second.face_url;
      m->revoker_info.last_update_time = revoker->second.last_update_time;
    }
  }
  // Runs after the profiles are filled in, so what a subclass sets here is not overwritten by
  // them.
  DecorateResult(task.get());
  NEROVA_LOG(kLogInfo, "NotifyResult|task_id:%llu", static_cast<unsigned long long>(task->id));
  Answer(task->id, 0, "OK", std::move(task->result));
}
