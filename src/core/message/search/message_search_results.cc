// MessageSearch: what a cloud search task does once the server has
// answered (or is left out): the server's messages get user IDs, refresh
// or fill the local message table, the local search is merged into the
// server's per-conversation results, and the page is cut at the cursor.
#include <algorithm>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/search/message_search.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/store/message_table.h"
#include "platform/base/bind.h"

namespace mt = message_table;

namespace {

// Newest first: time (server time when set), then sequence.
bool MessageTimeGreater(const std::unique_ptr<im::Message>& a, const std::unique_ptr<im::Message>& b) {
  const uint64_t ta = GetMessageTime(a.get());
  const uint64_t tb = GetMessageTime(b.get());
  if (ta != tb) return ta > tb;
  return a->sequence > b->sequence;
}

// A conversation search: the server's copies first, then the local ones
// the server did not return, in key order and then newest first.
void MergeConversationMessages(im::MessageSearchResultItem* server, const im::MessageSearchResultItem& local) {
  // Keyed by message key, and emplace does not replace an existing key, so the server's copy wins
  // when both sides hold a message: server A, B and local B, C give A, B, C with B from the
  // server.
  std::map<im::MessageKey, std::unique_ptr<im::Message>> merged;
  for (const auto& m : server->message_list) merged.emplace(m->GetMessageKey(), m->Clone());
  for (const auto& m : local.message_list) merged.emplace(m->GetMessageKey(), m->Clone());
  server->message_list.clear();
  for (auto& [key, m] : merged) server->message_list.push_back(std::move(m));
  // Replaces the larger of the two counts, set by the caller, which misses messages found on one
  // side: in that example both counts are 2 but the merged count is 3.
  server->message_count = static_cast<uint32_t>(server->message_list.size());
  std::stable_sort(server->message_list.begin(), server->message_list.end(), MessageTimeGreater);
}

// A search of all conversations: one match on each side keeps the newer
// message; more matches carry only the count.
void MergeConversationSummary(im::MessageSearchResultItem* server, const im::MessageSearchResultItem& local) {
  // The caller has already raised this count to the larger of both sides, so 1 means that neither
  // side reported more than one match. The two messages may differ: with server time 100 and local
  // time 150 the local one is taken, and on equal times the server's stays.
  if (server->message_count == 1) {
    if (server->message_time < local.message_time) {
      server->message_time = local.message_time;
      server->message_list.clear();
      if (!local.message_list.empty()) server->message_list.push_back(local.message_list.front()->Clone());
    }
  } else if (server->message_count > 1) {
    server->message_list.clear();
  }
}

}  // namespace

void MessageSearch::ConvertCloudMessageTinyIDToUserID(TaskPtr task) {
  // Copied out before the task is moved into the callback. Reading the list in the same call could
  // meet an already emptied task pointer, as the order in which arguments are evaluated is not
  // fixed.
  MessageList messages = task->server_messages;
  ConvertMessageTinyIDToUserID(messages, base::BindOnce(&MessageSearch::OnConvertCloudMessageTinyIDToUserID,
                                                        weak_factory_.GetWeakPtr(), std::move(task)));
}

void MessageSearch::OnConvertCloudMessageTinyIDToUserID(TaskPtr task,
                                                        const std::vector<std::shared_ptr<im::Message>>& converted) {
  if (!GuardStep(task)) return;
  task->server_messages = converted;
  ProcessSearchResultFromServer(std::move(task));
}

// Builds the keys for the table lookup, an index by unique ID to match the lookup's answer
// against, and the per-conversation message lists. A message whose conversation has no entry in
// the results is still looked up, but is not listed.
void MessageSearch::ProcessSearchResultFromServer(TaskPtr task) {
  std::vector<im::MessageKey> keys;
  keys.reserve(task->server_messages.size());
  auto index = std::make_shared<MessageIndex>();
  for (const auto& m : task->server_messages) {
    keys.push_back(m->GetMessageKey());
    index->emplace(m->GetMessageUniqueID(), m);
    auto found = task->results.find(GetConversationKeyOfMessage(m.get()));
    // Taken now, before the stored copy's local state is laid over the
    // indexed message.
    if (found != task->results.end()) found->second.message_list.push_back(m->Clone());
  }
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return CompleteSearchTask(task, kMissingCollaboratorCode, "invalid message_storage_");
  }
  storage->GetMessageListByKeys(keys, base::BindOnce(&MessageSearch::OnProcessSearchResultFromServer,
                                                     weak_factory_.GetWeakPtr(), std::move(task), std::move(index)));
}

void MessageSearch::OnProcessSearchResultFromServer(TaskPtr task, std::shared_ptr<MessageIndex> index, int,
                                                    const std::string&,
                                                    std::vector<std::shared_ptr<im::Message>> local) {
  if (!GuardStep(task)) return;
  // A failed lookup answers no message: every server message is then new.
  for (const auto& stored : local) {
    if (!stored) continue;
    // Taking a found message out of the index is what tells old from new: whatever is left after
    // the loop is inserted. The entry goes even when no update follows, or a stored message would
    // be inserted again.
    auto it = index->find(stored->GetMessageUniqueID());
    if (it == index->end()) continue;
    std::shared_ptr<im::Message> server = std::move(it->second);
    index->erase(it);
    CopyLocalMessageData(*stored, server.get());
    // A row is rewritten for a strictly newer server version: stored 2 and server 3 update it,
    // stored 3 and server 3 leave it alone.
    if (stored->message_version >= server->message_version) continue;
    // Locked again because the storage may have gone since the lookup was sent. Here that costs
    // the table write, and the search goes on with the results it has.
    auto storage = message_storage_.lock();
    if (!storage) {
      NEROVA_LOG(kLogError, "invalid message_storage_");
      continue;
    }
    base::Value values(base::Value::Type::DICTIONARY);
    std::vector<uint8_t> blob;
    if (MessageStorageCodec().Encode(server.get(), &blob)) values.SetKey(mt::kContent, base::Value(std::move(blob)));
    values.SetUint32Key(mt::kElementTypes, server->GetElementTypes());
    values.SetStringKey(mt::kElementDescriptions, server->GetElementDescriptions());
    storage->UpdateMessage(server->GetMessageKey(), std::move(values));
  }
  if (!index->empty()) {
    auto storage = message_storage_.lock();
    if (!storage) {
      NEROVA_LOG(kLogError, "invalid message_storage_");
    } else {
      // Borrowed pointers; the index keeps the messages alive until this method returns.
      std::vector<im::Message*> fresh;
      fresh.reserve(index->size());
      for (const auto& [id, m] : *index) fresh.push_back(m.get());
      storage->InsertMessage(fresh, true);
    }
  }
  MergeSearchResultFromLocal(std::move(task));
}

void MessageSearch::MergeSearchResultFromLocal(TaskPtr task) {
  im::MessageSearchParam local(task->param);
  local.page_index = 0;
  if (local.conversation_key != nullptr) {
    // Gives the local search the same page end as the server request: with a position of 2000 and
    // a cursor of 1500, both look no later than 1500.
    const uint64_t cursor = MessageSearchCodec::CursorTime(task->param.search_cursor);
    if (cursor != 0 && cursor < local.search_time_position) local.search_time_position = cursor;
    local.page_size = task->search_count;
  } else {
    // Kept before the local matches are merged in, so a further page starts from the server's
    // results alone and merges a fresh local search into them.
    last_global_param_ = task->param;
    cached_global_results_ = task->results;
  }
  SearchLocalMessage(local, base::BindOnce(&MessageSearch::OnMergeSearchResultFromLocal, weak_factory_.GetWeakPtr(),
                                           std::move(task)));
}

void MessageSearch::OnMergeSearchResultFromLocal(TaskPtr task, int32_t, const std::string&, uint32_t local_total,
                                                 const SearchItems& local_items) {
  if (!GuardStep(task)) return;
  const bool by_conversation = task->param.conversation_key != nullptr;
  // A failed local search answers total 0 and no item: the server's results
  // stand alone.
  for (const im::MessageSearchResultItem& local : local_items) {
    im::ConversationKey key(local.conversation_type, local.conversation_id);
    auto found = task->results.find(key);
    if (found == task->results.end()) {
      task->results.emplace(std::move(key), local);
      continue;
    }
    im::MessageSearchResultItem& server = found->second;
    // The larger count, not the sum, as both sides may have counted the same messages: server 3
    // and local 5 give 5.
    server.message_count = std::max(server.message_count, local.message_count);
    if (by_conversation) {
      MergeConversationMessages(&server, local);
    } else {
      MergeConversationSummary(&server, local);
    }
  }
  if (task->results.empty()) return CompleteSearchTask(task, 0, "OK");

  SearchItems items;
  items.reserve(task->results.size());
  for (const auto& [key, item] : task->results) items.push_back(item);
  // Starts as the larger of both totals and is raised when the merged list is longer: server 12,
  // local 7 and 15 merged messages give 15.
  uint32_t total = std::max(task->total_count, local_total);
  if (by_conversation) {
    total = std::max(total, static_cast<uint32_t>(items.front().message_list.size()));
  } else {
    total = std::max(total, static_cast<uint32_t>(items.size()));
    // The cut below stops after search_count items, so the order has to be settled first.
    if (items.size() >= 2) std::sort(items.begin(), items.end(), im::MessageSearchResultItemGreater);
  }
  task->total_count = total;

  // Without a cursor the page ends where the search window ends: the
  // caller's time position, or the server time when the task started. A
  // later reading of this client's clock could fall behind a time the
  // server stamped within the window (the clock offset is whole seconds)
  // and drop what the server found.
  const uint64_t cursor = MessageSearchCodec::CursorTime(task->param.search_cursor);
  uint64_t bound = cursor != 0 ? cursor : task->param.search_time_position;
  if (bound == 0) bound = GetServerTimeSeconds();
  task->result_items.clear();
  if (by_conversation) {
    for (im::MessageSearchResultItem& item : items) {
      std::vector<std::unique_ptr<im::Message>> page;
      for (const auto& m : item.message_list) {
        const uint64_t time = GetMessageTime(m.get());
        // The bound is inclusive. With bound 100, a search count of 2 and times 120, 100, 90, 80,
        // the page holds 100 and 90 and the cursor becomes "90". The next page admits second 90
        // again, so a message can repeat, but others of that second are not shut out.
        if (time <= bound) {
          page.push_back(m->Clone());
          task->result_cursor = std::to_string(time);
        }
        if (page.size() >= task->search_count) break;
      }
      // From here the count is that of the page; the full number travels in total_count. An item
      // whose page is empty is still handed on, with count 0.
      item.message_count = static_cast<uint32_t>(page.size());
      item.message_list = std::move(page);
      task->result_items.push_back(std::move(item));
    }
  } else {
    for (im::MessageSearchResultItem& item : items) {
      // Passes over conversations later than the bound. The cursor ends up as the time of the last
      // one taken.
      if (item.message_time > bound) continue;
      task->result_cursor = std::to_string(item.message_time);
      task->result_items.push_back(std::move(item));
      if (task->result_items.size() >= task->search_count) break;
    }
  }
  SupplySenderUserInfoToSearchResult(std::move(task));
}

// Runs on the cut page, so profiles are fetched for the messages handed back and not for every
// match.
void MessageSearch::SupplySenderUserInfoToSearchResult(TaskPtr task) {
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    return CompleteSearchTask(task, kMissingCollaboratorCode, "find message failed");
  }
  std::vector<std::string> senders;
  for (const im::MessageSearchResultItem& item : task->result_items) {
    for (const auto& m : item.message_list) senders.push_back(m->sender_user_id);
  }
  // In a search of all conversations an item may carry a count without a message, so a page can
  // have no sender to look up.
  if (senders.empty()) return CompleteSearchTask(task, 0, "OK");
  relationship_delegate_->FetchUsersBriefInfo(
      senders, base::BindOnce(&MessageSearch::OnSupplySenderUserInfoToSearchResult, weak_factory_.GetWeakPtr(),
                              std::move(task)));
}

void MessageSearch::OnSupplySenderUserInfoToSearchResult(TaskPtr task, int32_t code, const std::string& message,
                                                         const BriefUserInfoMap& infos) {
  if (!GuardStep(task)) return;
  // A failed lookup fails the whole search with the provider's code, even though messages were
  // found.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return CompleteSearchTask(task, code, message);
  }
  for (im::MessageSearchResultItem& item : task->result_items) {
    for (auto& m : item.message_list) {
      auto it = infos.find(m->sender_user_id);
      // A sender without a profile keeps the sender info the message already had.
      if (it == infos.end()) continue;
      m->sender_user_info.nick_name = it->second.nick_name;
      m->sender_user_info.face_url = it->second.face_url;
      m->sender_user_info.remark = it->second.friend_remark;
    }
  }
  CompleteSearchTask(task, 0, "OK");
}
