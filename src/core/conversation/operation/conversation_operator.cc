/*
 * Pins, deletes and marks conversations and sets their custom data and drafts. Pin, mark and
 * custom data load the conversations through the cache, ask the server, and change local state
 * only once it has accepted; delete turns user IDs into tiny IDs first and then removes what the
 * server confirmed. A draft stays on the device and sends no request. Init has to come first,
 * because the operations work through the collaborators it sets. State travels between the steps
 * in bound arguments, and the weak pointers end a chain, without an answer to its callback, once
 * the operator is gone.
 */
#include "core/conversation/operation/conversation_operator.h"

#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/value/value.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/bind.h"

namespace {

// An answer with this code counts as success: the pin state asked for is in place, so the local
// side still has to follow.
constexpr uint64_t kPinAlreadyDoneCode = 50001;
// Item codes that OnDeleteConversationListResponse turns into 0, so that a conversation the server
// no longer has is removed from the device as well.
constexpr int64_t kDeleteAlreadyGoneCodes[] = {10007, 10010};
// Marks may use bits 0 to 3 and 32 to 63.
constexpr uint64_t kReservedMarkBits = 0xFFFFFFF0ull;

// Builds the form in which a conversation goes into a request. A type 1 conversation needs the
// tiny ID besides the user ID, as the answers are matched by it; any other type is named by its
// group ID.
im::ConversationItem OperatorItemOf(const im::Conversation& conversation) {
  im::ConversationItem item;
  item.conversation_type = conversation.conversation_type;
  if (conversation.conversation_type == 1) {
    item.user_id = conversation.user_id;
    item.tiny_id = conversation.tiny_id;
  } else {
    item.group_id = conversation.group_id;
  }
  return item;
}

}  // namespace

ConversationOperator::ConversationOperator() = default;
ConversationOperator::~ConversationOperator() = default;

// Keeps weak references only, so the operator does not hold its collaborators alive. Each use
// locks them anew and has to cope with one that is gone.
void ConversationOperator::Init(std::weak_ptr<ConversationCache> cache,
                                std::weak_ptr<ConversationEventNotifier> notifier,
                                std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
}

// ---- Pin ----

void ConversationOperator::PinConversation(const im::ConversationKey& key, bool is_place_head,
                                           ResultCallback callback) {
  // Without the cache there is no way to tell whether the conversation exists, so the operation
  // ends here with an answer instead of guessing.
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    if (callback) std::move(callback).Run(kMissingCollaboratorCode, "invalid conversation_cache_");
    return;
  }
  // A load that failed (the cache's queue full, a logout under way) says
  // nothing of whether the conversation exists: its code is the answer.
  cache->GetConversationList(
      {key}, base::BindOnce(
                 [](base::WeakPtr<ConversationOperator> self, im::ConversationKey key, bool is_place_head,
                    ResultCallback callback, int32_t code, const std::string& message,
                    const ConversationList& list) {
                   // The operator may be gone by the time the load ends. The lambda gets the weak
                   // pointer as a plain argument and has to test it before the first use.
                   if (!self) return;
                   if (code != 0) {
                     NEROVA_LOG(kLogError, "load conversation failed|error code:%d|error message:%s", code,
                                message.c_str());
                     if (callback) std::move(callback).Run(code, message);
                     return;
                   }
                   std::shared_ptr<im::Conversation> conversation;
                   if (!list.empty()) {
                     conversation = list.front();
                   } else {
                     // A load that succeeds with an empty list still goes on with an object for
                     // the key, so that the test in SendPinConversationRequest decides for both
                     // cases.
                     conversation = std::make_shared<im::Conversation>();
                     conversation->SetConversationKey(key);
                   }
                   self->SendPinConversationRequest(is_place_head, std::move(callback), conversation);
                 },
                 weak_factory_.GetWeakPtr(), key, is_place_head, std::move(callback)));
}

// Settles what needs no server: a conversation without a local row is refused, and one already in
// the wanted state is answered with 0 at once. Only a real change is sent, with the conversation
// bound to the response so that it need not be loaded again.
void ConversationOperator::SendPinConversationRequest(bool is_place_head, ResultCallback callback,
                                                      const std::shared_ptr<im::Conversation>& conversation) {
  if (!conversation->IsLocalExist()) {
    if (callback) std::move(callback).Run(kNotExistsCode, "conversation not exists");
    return;
  }
  if (conversation->IsPlaceHead() == is_place_head) {
    if (callback) std::move(callback).Run(0, "");
    return;
  }
  SendLongConnectionRequest(
      kPinCommand,
      ConversationOperatorCodec::EncodePin(GetSelfTinyID(),
                                           is_place_head ? ConversationOperatorCodec::kPin
                                                         : ConversationOperatorCodec::kUnpin,
                                           OperatorItemOf(*conversation)),
      base::BindOnce(&ConversationOperator::OnPinConversationResponse, weak_factory_.GetWeakPtr(), is_place_head,
                     std::move(callback), conversation));
}

void ConversationOperator::OnPinConversationResponse(bool is_place_head, ResultCallback callback,
                                                     std::shared_ptr<im::Conversation> conversation, int32_t code,
                                                     const std::string& message,
                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "pin conversation|error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  ConversationOperationAnswer answer = ConversationOperatorCodec::DecodePin(body);
  if (answer.code != 0 && answer.code != kPinAlreadyDoneCode) {
    NEROVA_LOG(kLogError, "error code:%llu|error message:%s", static_cast<unsigned long long>(answer.code),
               answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message);
    return;
  }
  auto storage = conversation_storage_.lock();
  // Active time and pin state change only together with the stored row, and the row is built after
  // both setters so that it takes the value they leave behind. A conversation for which
  // IsXChatRoom() holds has neither touched.
  if (storage && !conversation->IsXChatRoom()) {
    conversation->SetActiveTime(storage->GetNextActiveTime());
    conversation->SetPlaceHead(is_place_head);
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("active_time", base::Value(conversation->active_time));
    storage->UpdateConversation(conversation->GetConversationKey(), row);
  }
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Delete ----

void ConversationOperator::DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_message,
                                                  OperationCallback callback) {
  if (keys.empty()) {
    NEROVA_LOG(kLogError, "empty conversation_key_list");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "empty conversation_key_list", {});
    return;
  }
  std::set<std::string> user_ids, group_ids;
  for (const auto& key : keys) {
    if (key.conversation_type == 1) {
      user_ids.insert(key.conversation_id);
    } else if (key.conversation_type == 2) {
      group_ids.insert(key.conversation_id);
    } else {
      NEROVA_LOG(kLogError, "invalid conversation_type");
      if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid conversation_type", {});
      return;
    }
  }
  auto next = base::BindOnce(&ConversationOperator::HandleDeleteConversationList, weak_factory_.GetWeakPtr(),
                             user_ids, group_ids, clear_message, std::move(callback));
  // Groups need no tiny ID. With groups alone the next step runs at once, inside this call, with
  // an empty map.
  if (user_ids.empty()) return std::move(next).Run({});
  IDConvertor::GetInstance()->GetTinyIDByUserID(user_ids, std::move(next));
}

// Builds the items to send. A user whose tiny ID is unknown gets a failed result right here and is
// left out of the request, so the others are still deleted; those results wait in the bound
// arguments until the server has answered.
void ConversationOperator::HandleDeleteConversationList(std::set<std::string> user_ids,
                                                        std::set<std::string> group_ids, bool clear_message,
                                                        OperationCallback callback,
                                                        const std::map<std::string, uint64_t>& tiny_ids) {
  std::vector<im::ConversationItem> items;
  std::vector<im::ConversationOperationResult> results;
  std::map<uint64_t, std::string> user_ids_by_tiny_id;
  for (const auto& user_id : user_ids) {
    im::ConversationItem item;
    item.conversation_type = 1;
    item.user_id = user_id;
    auto it = tiny_ids.find(user_id);
    // A tiny ID of 0 counts as not found, the same as a missing entry.
    if (it == tiny_ids.end() || it->second == 0) {
      im::ConversationOperationResult result;
      result.conversation_item = item;
      result.result_code = kInvalidParameterCode;
      result.result_info = "invalid user_id";
      results.push_back(std::move(result));
      continue;
    }
    item.tiny_id = it->second;
    // The answer is matched by tiny ID; this map leads back to the user ID that the local keys are
    // made of.
    user_ids_by_tiny_id[item.tiny_id] = user_id;
    items.push_back(std::move(item));
  }
  for (const auto& group_id : group_ids) {
    im::ConversationItem item;
    item.conversation_type = 2;
    item.group_id = group_id;
    items.push_back(std::move(item));
  }
  // With no item left there is nothing to ask the server. The caller gets one error for the whole
  // call and an empty result list.
  if (items.empty()) {
    NEROVA_LOG(kLogError, "invalid user_id");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid user_id", {});
    return;
  }
  SendLongConnectionRequest(
      kDeleteCommand, ConversationOperatorCodec::EncodeDelete(GetSelfTinyID(), clear_message, items),
      base::BindOnce(&ConversationOperator::OnDeleteConversationListResponse, weak_factory_.GetWeakPtr(),
                     std::move(user_ids_by_tiny_id), std::move(results), std::move(callback)));
}

// Handles failure on three levels: the request, the answer as a whole, and the single item. The
// first two end the call with nothing removed; a failed item only keeps its own conversation on
// the device while the rest are removed.
void ConversationOperator::OnDeleteConversationListResponse(std::map<uint64_t, std::string> user_ids_by_tiny_id,
                                                            std::vector<im::ConversationOperationResult> results,
                                                            OperationCallback callback, int32_t code,
                                                            const std::string& message,
                                                            im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  ConversationOperationAnswer answer = ConversationOperatorCodec::DecodeDelete(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%llu|error message:%s", static_cast<unsigned long long>(answer.code),
               answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message, {});
    return;
  }
  // Only what the server deleted leaves the device.
  std::vector<im::ConversationKey> deleted;
  for (auto& result : answer.results) {
    for (int64_t gone : kDeleteAlreadyGoneCodes) {
      // Done before the code is looked at below, so the caller too sees 0 for such an item.
      if (result.result_code == gone) result.result_code = 0;
    }
    im::ConversationItem& item = result.conversation_item;
    if (item.conversation_type == 1) {
      auto it = user_ids_by_tiny_id.find(item.tiny_id);
      if (it == user_ids_by_tiny_id.end()) {
        NEROVA_LOG(kLogError, "unexpected tiny_id: %llu", static_cast<unsigned long long>(item.tiny_id));
        // A tiny ID that was not asked for has no user ID to make a key from. A success is turned
        // into an error so that the item is not deleted locally; an error the server gave is kept
        // as it is.
        result.result_code = result.result_code == 0 ? kInvalidParameterCode : result.result_code;
      } else {
        item.user_id = it->second;
      }
    }
    if (result.result_code != 0) continue;
    deleted.emplace_back(item.conversation_type, item.conversation_type == 1 ? item.user_id : item.group_id);
  }
  if (!deleted.empty()) {
    if (auto storage = conversation_storage_.lock()) storage->DeleteConversationList(deleted);
    if (auto cache = conversation_cache_.lock()) cache->RemoveConversationList(deleted);
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationDeleted(deleted);
  }
  // The results of users refused before sending stand first, the server's follow. The overall code
  // is 0 even if single items failed, so a caller has to look at each result.
  for (auto& result : answer.results) results.push_back(std::move(result));
  if (callback) std::move(callback).Run(0, "", results);
}

// ---- Draft ----

void ConversationOperator::SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                                           ResultCallback callback) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    if (callback) std::move(callback).Run(kMissingCollaboratorCode, "invalid conversation_cache_");
    return;
  }
  // The lambda is handed the draft as a shared pointer, and the conversation later gets a clone,
  // so it owns its draft alone.
  auto shared_draft = std::shared_ptr<im::DraftMessage>(std::move(draft));
  // A load that failed or was refused (the cache's queue is bounded, a
  // logout ends it) is answered as such: taking it for a conversation
  // without a row would store the draft as a whole new row over the real
  // one, losing its unread count, last message, marks and groups.
  cache->GetConversationList(
      {key}, base::BindOnce(
               [](base::WeakPtr<ConversationOperator> self, std::shared_ptr<im::DraftMessage> draft,
                  ResultCallback callback, int32_t code, const std::string& message,
                  const ConversationList& list) {
                 if (!self) return;
                 if (code != 0 || list.empty()) {
                   NEROVA_LOG(kLogError, "load conversation failed|error code:%d|error message:%s", code,
                              message.c_str());
                   if (callback) {
                     std::move(callback).Run(code != 0 ? code : kMissingCollaboratorCode,
                                             code != 0 ? message : "load conversation failed");
                   }
                   return;
                 }
                 const std::shared_ptr<im::Conversation>& conversation = list.front();
                 const im::DraftMessage* old = conversation->draft.get();
                 // Covers two cases: there was no draft and the new one is null or has empty
                 // custom_info, or both drafts are the same. The active time then stays, so saving
                 // the same text again does not move the conversation.
                 const bool unchanged = (old == nullptr && (!draft || draft->custom_info.empty())) ||
                                        IsSameDraftMessage(old, draft.get());
                 if (!unchanged) {
                   std::unique_ptr<im::DraftMessage> next = draft ? draft->Clone() : nullptr;
                   const bool dated = next && !next->custom_info.empty();
                   // The edit time is set after the comparison, on the clone, so the time alone
                   // does not make an equal draft look changed.
                   if (dated) next->edit_time = GetServerTimeSeconds();
                   // The draft shares the content column with the mentions:
                   // one the column cannot hold is refused, rather than
                   // stored as nothing, which loses it and every mention.
                   if (next && (dated || next->message) &&
                       ConversationContentCodec().Encode(next.get(), conversation->group_at_info_list).empty()) {
                     NEROVA_LOG(kLogError, "draft too large|conversation_key:%s",
                                conversation->GetConversationKey().ToString().c_str());
                     if (callback) std::move(callback).Run(kInvalidParameterCode, "draft is too large");
                     return;
                   }
                   // Taken before the draft and the active time are set, so that StoreDraft
                   // chooses between update and insert by the state in which the conversation was
                   // loaded.
                   const bool existed = conversation->IsLocalExist();
                   conversation->draft = std::move(next);
                   // Only a draft with custom_info draws a new active time; clearing a draft
                   // leaves the conversation where it is.
                   if (dated) {
                     if (auto storage = self->conversation_storage_.lock()) {
                       conversation->SetActiveTime(storage->GetNextActiveTime());
                     }
                   }
                   self->StoreDraft(conversation, existed);
                 }
                 if (callback) std::move(callback).Run(0, "");
               },
               weak_factory_.GetWeakPtr(), std::move(shared_draft), std::move(callback)));
}

// Writes the draft and reports it: as a change where a row existed, as a new conversation where
// none did. Where storage is gone or IsXChatRoom() holds, the write is left out but the listeners
// are still told.
void ConversationOperator::StoreDraft(const std::shared_ptr<im::Conversation>& conversation, bool existed) {
  auto storage = conversation_storage_.lock();
  auto notifier = conversation_event_notifier_.lock();
  const bool stored = storage && !conversation->IsXChatRoom();
  if (existed) {
    if (stored) {
      ConversationContentCodec codec;
      // The whole column is encoded anew, mentions included, because draft and mentions share it;
      // writing the draft alone would wipe the mentions.
      std::vector<uint8_t> content = codec.Encode(conversation->draft.get(), conversation->group_at_info_list);
      base::Value row(base::Value::Type::DICTIONARY);
      row.SetKey("active_time", base::Value(conversation->active_time));
      row.SetKey("content", base::Value(std::span<const uint8_t>(content)));
      // Taken from the conversation after its draft was replaced, so that the flag fits the
      // content written beside it.
      row.SetKey("flag", base::Value(conversation->GetConversationFlag()));
      storage->UpdateConversation(conversation->GetConversationKey(), row);
    }
    if (notifier) notifier->NotifyConversationChanged({conversation});
    return;
  }
  if (stored) storage->InsertConversationList({conversation}, true);
  if (notifier) notifier->NotifyNewConversation({conversation});
}

// ---- Marks and custom data ----

void ConversationOperator::MarkConversation(const std::vector<im::ConversationKey>& keys,
                                            const std::set<uint64_t>& mark_types, bool enable_mark,
                                            OperationCallback callback) {
  if (keys.empty()) {
    NEROVA_LOG(kLogError, "invalid conversation key list");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid conversation key list", {});
    return;
  }
  uint64_t mark = 0;
  // Types are joined with OR: 1 and 2 give 3, which passes. 0x10 alone, or joined with a valid
  // type, hits the reserved bits and refuses the whole call. An empty set gives 0 and is refused
  // too.
  for (uint64_t type : mark_types) mark |= type;
  if (mark == 0 || (mark & kReservedMarkBits) != 0) {
    NEROVA_LOG(kLogError, "invalid mark type list %llu", static_cast<unsigned long long>(mark));
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid mark type list", {});
    return;
  }
  // One shared object carries the request through the load and the server's answer. It collects
  // the results on the way and holds the callback, which can run once, so each path that ends the
  // request moves it out.
  auto request = std::make_shared<MarkRequest>();
  request->mark = mark;
  request->enable_mark = enable_mark;
  request->callback = std::move(callback);
  InternalMark(keys, std::move(request));
}

// Takes the same path as MarkConversation; is_custom_data decides which body is encoded and which
// column is changed in the end. Empty data is accepted and replaces what was there.
void ConversationOperator::SetConversationCustomData(const std::vector<im::ConversationKey>& keys,
                                                     const std::string& custom_data, OperationCallback callback) {
  if (keys.empty()) {
    NEROVA_LOG(kLogError, "invalid conversation key list");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid conversation key list", {});
    return;
  }
  // The row holds at most kMaxCustomDataSize bytes: longer data would live
  // in memory only and be gone at the next login, though answered as set.
  if (custom_data.size() > ConversationStorage::kMaxCustomDataSize) {
    NEROVA_LOG(kLogError, "invalid custom data size:%zu", custom_data.size());
    if (callback) std::move(callback).Run(kInvalidParameterCode, "custom data is too long", {});
    return;
  }
  auto request = std::make_shared<MarkRequest>();
  request->is_custom_data = true;
  request->custom_data = custom_data;
  request->callback = std::move(callback);
  InternalMark(keys, std::move(request));
}

// Common start of both operations. The request goes to the load callback as a shared pointer, so
// the callback in it is still there for the steps that follow.
void ConversationOperator::InternalMark(const std::vector<im::ConversationKey>& keys, MarkRequestPtr request) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    if (request->callback) std::move(request->callback).Run(kMissingCollaboratorCode, "invalid conversation_cache_", {});
    return;
  }
  cache->GetConversationList(keys,
                             base::BindOnce(&ConversationOperator::SendMarkRequest, weak_factory_.GetWeakPtr(), request));
}

// Splits the loaded conversations: those without a local row get a failed result, the others are
// sent and kept in the request for OnMarkResponse. One missing conversation therefore does not
// stop the rest.
void ConversationOperator::SendMarkRequest(MarkRequestPtr request, int32_t code, const std::string& message,
                                           const ConversationList& conversations) {
  // A load that failed (the cache's queue full, a logout under way) says
  // nothing of whether the conversations exist: its code is the answer.
  if (code != 0) {
    NEROVA_LOG(kLogError, "load conversations failed|error code:%d|error message:%s", code, message.c_str());
    if (request->callback) std::move(request->callback).Run(code, message, {});
    return;
  }
  std::vector<im::ConversationItem> items;
  for (const auto& conversation : conversations) {
    if (!conversation->IsLocalExist()) {
      im::ConversationOperationResult result;
      result.conversation_item = OperatorItemOf(*conversation);
      result.result_code = kInvalidParameterCode;
      result.result_info = "the conversation does not exist";
      request->results.push_back(std::move(result));
      continue;
    }
    items.push_back(OperatorItemOf(*conversation));
    // Lets OnMarkResponse find the user ID again from the tiny ID in the server's answer.
    if (conversation->conversation_type == 1) request->user_ids_by_tiny_id[conversation->tiny_id] = conversation->user_id;
    request->conversations.push_back(conversation);
  }
  if (items.empty()) {
    NEROVA_LOG(kLogError, "the conversation does not exist");
    if (request->callback) {
      std::move(request->callback).Run(kInvalidParameterCode, "the conversation does not exist", request->results);
    }
    return;
  }
  const uint64_t self = GetSelfTinyID();
  auto body = request->is_custom_data ? ConversationOperatorCodec::EncodeCustomData(self, items, request->custom_data)
                                      : ConversationOperatorCodec::EncodeMark(self, items, request->mark,
                                                                              request->enable_mark);
  SendLongConnectionRequest(
      kMarkCommand, std::move(body),
      base::BindOnce(&ConversationOperator::OnMarkResponse, weak_factory_.GetWeakPtr(), request));
}

// Applies the change to the conversations whose items the server accepted. Until then neither the
// objects nor the rows were touched, so a failed request needs no undoing.
void ConversationOperator::OnMarkResponse(MarkRequestPtr request, int32_t code, const std::string& message,
                                          im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (request->callback) std::move(request->callback).Run(code, message, {});
    return;
  }
  ConversationOperationAnswer answer = ConversationOperatorCodec::DecodeMark(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%llu|error message:%s", static_cast<unsigned long long>(answer.code),
               answer.error_message.c_str());
    if (request->callback) std::move(request->callback).Run(static_cast<int32_t>(answer.code), answer.error_message, {});
    return;
  }
  // The items the server accepted, by type and ID.
  std::set<std::pair<int32_t, std::string>> accepted;
  for (auto& result : answer.results) {
    im::ConversationItem& item = result.conversation_item;
    if (item.conversation_type == 1) {
      auto it = request->user_ids_by_tiny_id.find(item.tiny_id);
      // The user ID is filled in for failed items as well, since the caller gets them back. An
      // item with an unknown tiny ID keeps what was decoded.
      if (it != request->user_ids_by_tiny_id.end()) item.user_id = it->second;
    }
    if (result.result_code == 0) {
      accepted.emplace(item.conversation_type, item.conversation_type == 1 ? item.user_id : item.group_id);
    }
  }
  ConversationList changed;
  ConversationStorage::ColumnChanges rows;
  for (const auto& conversation : request->conversations) {
    const im::ConversationKey key = conversation->GetConversationKey();
    // Goes through the conversations that were sent, not through the answer, so an accepted item
    // that was not asked for changes nothing. The second test skips a key given twice, which would
    // otherwise be reported twice.
    if (accepted.count({key.conversation_type, key.conversation_id}) == 0 || rows.count(key) != 0) continue;
    base::Value row(base::Value::Type::DICTIONARY);
    if (request->is_custom_data) {
      conversation->custom_data = request->custom_data;
      row.SetKey("custom_info", base::Value(std::string(conversation->custom_data)));
    } else {
      // Only the requested bits move. With a mark_value of 5, enabling 2 gives 7, and disabling 4
      // gives 1; the other marks stay.
      conversation->mark_value = request->enable_mark ? (conversation->mark_value | request->mark)
                                                      : (conversation->mark_value & ~request->mark);
      row.SetKey("mark", base::Value(conversation->mark_value));
    }
    rows[key] = std::move(row);
    changed.push_back(conversation);
  }
  if (!rows.empty()) {
    if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(changed);
  }
  // Added behind the results of the conversations that were refused before sending, so the caller
  // gets both kinds in one list.
  for (auto& result : answer.results) request->results.push_back(std::move(result));
  if (request->callback) std::move(request->callback).Run(0, answer.error_message, request->results);
}
