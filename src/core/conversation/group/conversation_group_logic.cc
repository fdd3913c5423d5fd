/*
 * Turns requests to create, fill, empty or delete a group into server commands and, once the
 * server has accepted them, into changes of stored rows, cached conversations and change reports.
 * Creating, adding and removing share one path: a Request goes through LoadAndSend, SendRequest
 * and OnResponse, collecting per-conversation results until its callback is run. Deleting has its
 * own path, which first drops the group and then loads its members to strip it from them.
 * Collaborators come in through Init and are held weakly, so each step locks the one it needs and
 * copes with its absence.
 */
#include "core/conversation/group/conversation_group_logic.h"

#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/network/sso/sso_response_callback.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Type 1 is addressed by user ID plus tiny ID, every other type by group ID; the fields of the
// other kind stay at their defaults.
im::ConversationItem ItemOf(const im::Conversation& conversation) {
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

// For type 1 the key is built from user_id, so an item that carries only a tiny ID must get its
// user_id back before it comes here, as OnResponse does.
im::ConversationKey KeyOf(const im::ConversationItem& item) {
  return im::ConversationKey(item.conversation_type, item.conversation_type == 1 ? item.user_id : item.group_id);
}

}  // namespace

void ConversationGroupLogic::SendCommand(const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                                         SsoResponseCallback callback) {
  SendLongConnectionRequest(command, std::move(body), std::move(callback));
}

// The bus is kept as a raw pointer and used again by Uninit in the destructor, so it must outlive
// this object.
ConversationGroupLogic::ConversationGroupLogic(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

// The registration names this object as its listener, so it must be withdrawn before the object
// goes.
ConversationGroupLogic::~ConversationGroupLogic() { Uninit(); }

void ConversationGroupLogic::Init(std::weak_ptr<ConversationCache> cache,
                                  std::weak_ptr<ConversationEventNotifier> notifier,
                                  std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
  // A repeated Init replaces the collaborators above but does not register a second time, so a
  // notice is not handled twice.
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kNotifyMessageEvent, this,
                           base::BindRepeating(&ConversationGroupLogic::OnReceiveConversationNotifyMessage,
                                               weak_factory_.GetWeakPtr()));
}

// Can be called repeatedly or without Init, since the flag makes it do nothing then. It ends only
// the listening: the collaborators stay set, and requests already on their way still complete.
void ConversationGroupLogic::Uninit() {
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotifyMessageEvent, this);
}

// Answered from the stored list without asking the server; storage takes over the callback and
// runs it with the names.
void ConversationGroupLogic::GetConversationGroupList(NamesCallback callback) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    if (callback) std::move(callback).Run(kMissingCollaboratorCode, "invalid conversation_storage_", {});
    return;
  }
  storage->GetConversationGroupList(std::move(callback));
}

// Operation stays 0, which SendRequest and OnResponse read as a create. Unlike adding and
// removing, an empty key list is allowed here and makes an empty group.
void ConversationGroupLogic::CreateConversationGroup(const std::string& name,
                                                     const std::vector<im::ConversationKey>& keys,
                                                     ResultsCallback callback) {
  if (name.empty()) {
    if (callback) std::move(callback).Run(kInvalidParameterCode, "group name is invalid", {});
    return;
  }
  auto request = std::make_shared<Request>();
  request->name = name;
  request->callback = std::move(callback);
  // With no keys there is nothing to load, so the cache is not needed and the create goes straight
  // out.
  if (keys.empty()) return SendRequest(std::move(request), {});
  LoadAndSend(keys, std::move(request));
}

void ConversationGroupLogic::AddConversationsToGroup(const std::string& name,
                                                     const std::vector<im::ConversationKey>& keys,
                                                     ResultsCallback callback) {
  // The name is checked first: when both name and keys are empty, the caller is told about the
  // name.
  if (name.empty() || keys.empty()) {
    if (callback) {
      std::move(callback).Run(kInvalidParameterCode,
                              name.empty() ? "group name is invalid" : "conversation key list is invalid", {});
    }
    return;
  }
  auto request = std::make_shared<Request>();
  request->name = name;
  request->operation = ConversationGroupCodec::kAdd;
  request->callback = std::move(callback);
  LoadAndSend(keys, std::move(request));
}

// Same checks and path as AddConversationsToGroup; only the operation differs, and it decides both
// what is encoded for the server and whether OnResponse inserts or erases the group.
void ConversationGroupLogic::DeleteConversationsFromGroup(const std::string& name,
                                                          const std::vector<im::ConversationKey>& keys,
                                                          ResultsCallback callback) {
  if (name.empty() || keys.empty()) {
    if (callback) {
      std::move(callback).Run(kInvalidParameterCode,
                              name.empty() ? "group name is invalid" : "conversation key list is invalid", {});
    }
    return;
  }
  auto request = std::make_shared<Request>();
  request->name = name;
  request->operation = ConversationGroupCodec::kRemove;
  request->callback = std::move(callback);
  LoadAndSend(keys, std::move(request));
}

// Loads the conversations first because the command needs more than the keys hold: the tiny ID of
// a type 1 conversation, and whether a local row exists at all.
void ConversationGroupLogic::LoadAndSend(const std::vector<im::ConversationKey>& keys, RequestPtr request) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    if (request->callback) std::move(request->callback).Run(kMissingCollaboratorCode, "invalid conversation_cache_", {});
    return;
  }
  cache->GetConversationList(
      keys, base::BindOnce(
                [](base::WeakPtr<ConversationGroupLogic> self, RequestPtr request, int32_t code,
                   const std::string& message, const ConversationList& conversations) {
                  // The load may finish after this object is gone; then nothing is sent and the
                  // caller's callback is not run.
                  if (!self) return;
                  // A load that failed (the cache's queue full, a logout
                  // under way) knows nothing of the conversations: nothing
                  // is sent, or a create would make the group without them.
                  if (code != 0) {
                    NEROVA_LOG(kLogError, "load conversations failed|error code:%d|error message:%s", code,
                               message.c_str());
                    if (request->callback) std::move(request->callback).Run(code, message, {});
                    return;
                  }
                  self->SendRequest(std::move(request), conversations);
                },
                weak_factory_.GetWeakPtr(), std::move(request)));
}

// Splits the loaded conversations in two: those without a local row are refused here, with a
// result of their own, and the rest are sent. OnResponse later joins these refusals with the
// server's results, so the caller hears about both in one list.
void ConversationGroupLogic::SendRequest(RequestPtr request, const ConversationList& conversations) {
  std::vector<im::ConversationItem> items;
  std::string missing;
  for (const auto& conversation : conversations) {
    im::ConversationItem item = ItemOf(*conversation);
    if (!conversation->IsLocalExist()) {
      im::ConversationOperationResult result;
      result.conversation_item = item;
      result.result_code = kInvalidParameterCode;
      result.result_info = "conversation not exist";
      request->results.push_back(std::move(result));
      // Gathers the refused ones into a single log line, for example
      // "<conversation_id:u1|conversation_type:1>" for user u1.
      missing += "<conversation_id:" + KeyOf(item).conversation_id +
                 "|conversation_type:" + std::to_string(item.conversation_type) + ">";
      continue;
    }
    // Remembers which user a tiny ID stands for, since OnResponse looks type 1 results up by tiny
    // ID. This must come before the item is moved into items below.
    if (item.conversation_type == 1) request->user_ids_by_tiny_id[item.tiny_id] = item.user_id;
    request->sent[conversation->GetConversationKey()] = conversation;
    items.push_back(std::move(item));
  }
  if (!missing.empty()) NEROVA_LOG(kLogWarn, "conversations not exist: %s", missing.c_str());
  const uint64_t self = GetSelfTinyID();
  // A create is sent even when every conversation was refused above: the group itself is still
  // wanted, and the refusals are reported with the answer.
  if (request->operation == 0) {
    // The request is copied into the callback, not moved: another argument of this call reads
    // request->name, and the order in which arguments are evaluated is not fixed.
    SendCommand(kCreateCommand, ConversationGroupCodec::EncodeCreate(self, request->name, items),
         base::BindOnce(&ConversationGroupLogic::OnResponse, weak_factory_.GetWeakPtr(), request));
    return;
  }
  // Adding or removing nothing has no effect worth a command, so this ends as a failure, with the
  // individual refusals attached.
  if (items.empty()) {
    NEROVA_LOG(kLogError, "all conversations not exist");
    if (request->callback) {
      std::move(request->callback).Run(kInvalidParameterCode, "all conversations not exist", request->results);
    }
    return;
  }
  SendCommand(kUpdateCommand, ConversationGroupCodec::EncodeUpdateMembers(self, request->name, request->operation, items),
       base::BindOnce(&ConversationGroupLogic::OnResponse, weak_factory_.GetWeakPtr(), request));
}

// Handles the answer to create, add and remove. Failure can show at two levels, the transport code
// and the code inside the decoded body; either one ends the request with an empty result list and
// leaves local state untouched.
void ConversationGroupLogic::OnResponse(RequestPtr request, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (request->callback) std::move(request->callback).Run(code, message, {});
    return;
  }
  const bool create = request->operation == 0;
  ConversationGroupAnswer answer =
      create ? ConversationGroupCodec::DecodeCreate(body) : ConversationGroupCodec::DecodeUpdateMembers(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", answer.code, answer.error_message.c_str());
    if (request->callback) std::move(request->callback).Run(static_cast<int32_t>(answer.code), answer.error_message, {});
    return;
  }
  // A create takes the name the server answered with, so the stored list matches the server; the
  // other operations use the name that was asked for.
  const std::string name = create ? answer.group_name : request->name;
  if (create) {
    // The new group is recorded before its members are updated below. Missing storage is only
    // logged, because the group already exists on the server.
    if (auto storage = conversation_storage_.lock()) {
      storage->AddConversationGroup(answer.group_id, name);
    } else {
      NEROVA_LOG(kLogError, "invalid conversation_storage_");
    }
  }
  ConversationList accepted;
  for (auto& result : answer.results) {
    im::ConversationItem& item = result.conversation_item;
    // Restores the user ID from the tiny ID. If tiny ID 42 was sent for user u1, a result naming
    // 42 gets user_id u1, and KeyOf then yields the key (1, u1) under which the conversation
    // stands in sent. Without this the lookup below would miss it, and the caller would get a
    // result without the user ID.
    if (item.conversation_type == 1) {
      auto it = request->user_ids_by_tiny_id.find(item.tiny_id);
      if (it != request->user_ids_by_tiny_id.end()) item.user_id = it->second;
    }
    // A conversation the server refused keeps its local groups, but its result still reaches the
    // caller.
    if (result.result_code != 0) continue;
    auto sent = request->sent.find(KeyOf(item));
    if (sent != request->sent.end()) accepted.push_back(sent->second);
  }
  // Without a group ID there is nothing to write into the conversations' ID sets, so the local
  // update is left out.
  if (!accepted.empty() && answer.group_id != 0) {
    // Anything but kRemove counts as adding, so a create inserts the group just as kAdd does.
    InternalUpdateConversationGroup(answer.group_id, name, request->operation != ConversationGroupCodec::kRemove,
                                    accepted);
  }
  // Local refusals already stand in results, so the server's results follow them. Code 0 below
  // means the request as a whole went through; single conversations may still carry an error in
  // their own result.
  for (auto& result : answer.results) request->results.push_back(std::move(result));
  if (request->callback) std::move(request->callback).Run(0, message, request->results);
}

// Puts the group into, or takes it out of, each conversation, then carries the change to cache,
// storage and notifier. It edits the objects passed in, so a caller that must not alter shared
// ones hands over clones, as the notice handling does.
void ConversationGroupLogic::InternalUpdateConversationGroup(uint64_t group_id, const std::string& name, bool add,
                                                             const ConversationList& conversations) {
  ConversationStorage::ColumnChanges rows;
  auto cache = conversation_cache_.lock();
  for (const auto& conversation : conversations) {
    if (add) {
      // IDs and names are two parallel sets and must change together. Both are sets, so adding a
      // group twice or removing an absent one changes nothing.
      conversation->conversation_group_ids.insert(group_id);
      conversation->conversation_group_names.insert(name);
    } else {
      conversation->conversation_group_ids.erase(group_id);
      conversation->conversation_group_names.erase(name);
    }
    base::Value row(base::Value::Type::DICTIONARY);
    // Read after the sets were changed, so the row holds the whole new membership and not just the
    // difference.
    row.SetKey("group_ids", base::Value(conversation->GetConversationGroupID()));
    rows[conversation->GetConversationKey()] = std::move(row);
    if (cache) {
      cache->UpdateConversationGroup(conversation->GetConversationKey(), conversation->conversation_group_ids,
                                     conversation->conversation_group_names);
    }
  }
  if (!rows.empty()) {
    if (auto storage = conversation_storage_.lock()) {
      storage->UpdateConversationList(rows);
    } else {
      NEROVA_LOG(kLogError, "invalid conversation_storage_");
    }
  }
  // Reported even when storage or cache is gone, since the conversation objects already carry the
  // change.
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(conversations);
}

void ConversationGroupLogic::DeleteConversationGroup(const std::string& name, ModuleCallback<> callback) {
  if (name.empty()) {
    if (callback) std::move(callback).Run(kInvalidParameterCode, "group name is invalid");
    return;
  }
  SendCommand(kDeleteCommand, ConversationGroupCodec::EncodeDelete(GetSelfTinyID(), name),
       base::BindOnce(&ConversationGroupLogic::OnDeleteConversationGroupResponse, weak_factory_.GetWeakPtr(), name,
                      std::move(callback)));
}

// The name was bound to the request because the answer may lack the group's ID, and because the
// members are cleared by name as well as by ID.
void ConversationGroupLogic::OnDeleteConversationGroupResponse(std::string name, ModuleCallback<> callback,
                                                               int32_t code, const std::string& message,
                                                               im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  ConversationGroupAnswer answer = ConversationGroupCodec::DecodeDelete(body);
  if (answer.code != 0) {
    // Refused: the group stays, locally too.
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", answer.code, answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message);
    return;
  }
  uint64_t group_id = answer.group_id;
  if (group_id == 0) {
    // The server deleted it without naming its ID: the local ID of the name.
    if (auto storage = conversation_storage_.lock()) {
      const int64_t local = storage->SyncGetConversationGroupID(name);
      // Zero or a negative value means the name has no usable local ID; group_id then stays 0 and
      // local removal is skipped.
      if (local > 0) group_id = static_cast<uint64_t>(local);
    }
  }
  if (group_id != 0) InternalDeleteConversationGroup(group_id, name);
  // The server's success is what counts: the caller gets 0 even if there was nothing to remove
  // locally.
  if (callback) std::move(callback).Run(0, message);
}

// Shared by the answer to the user's own deletion and by the server's deletion notices.
void ConversationGroupLogic::InternalDeleteConversationGroup(uint64_t group_id, const std::string& name) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return;
  }
  // A group the stored list does not hold ends here, so no members are loaded or rewritten for it.
  if (!storage->HasConversationGroup(group_id)) {
    NEROVA_LOG(kLogError, "conversation group not exists|group_id:%llu", static_cast<unsigned long long>(group_id));
    return;
  }
  storage->DeleteConversationGroup(group_id);
  // Every member, not one page: the group must leave all of them.
  storage->GetConversationListByGroupID(
      group_id, base::BindOnce(
                    [](base::WeakPtr<ConversationGroupLogic> self, uint64_t group_id, std::string name, int32_t,
                       const std::string&, ConversationList conversations) {
                      if (self) self->OnGetConversationListForDeleteGroup(group_id, name, conversations);
                    },
                    weak_factory_.GetWeakPtr(), group_id, name));
}

// Strips the deleted group from its former members. Rows are written in one batch, and reporting
// goes through SupplyConversationInfo, which completes the conversations first, where
// InternalUpdateConversationGroup notifies directly.
void ConversationGroupLogic::OnGetConversationListForDeleteGroup(uint64_t group_id, const std::string& name,
                                                                 const ConversationList& conversations) {
  if (conversations.empty()) return;
  ConversationStorage::ColumnChanges rows;
  auto cache = conversation_cache_.lock();
  for (const auto& conversation : conversations) {
    conversation->conversation_group_ids.erase(group_id);
    conversation->conversation_group_names.erase(name);
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("group_ids", base::Value(conversation->GetConversationGroupID()));
    rows[conversation->GetConversationKey()] = std::move(row);
    if (cache) {
      cache->UpdateConversationGroup(conversation->GetConversationKey(), conversation->conversation_group_ids,
                                     conversation->conversation_group_names);
    }
  }
  if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
  SupplyConversationInfo(conversations);
}

void ConversationGroupLogic::SupplyConversationInfo(const ConversationList& conversations) {
  // Rows kept only for their groups, marks or custom data are not in the
  // app's list: they are not reported.
  ConversationList local;
  for (const auto& conversation : conversations) {
    if (conversation->IsLocalExist()) local.push_back(conversation);
  }
  // Checked before the supplement is locked, so having nothing to report is not logged as an
  // error.
  if (local.empty()) return;
  auto supplement = conversation_info_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "invalid conversation_info_supplement");
    return;
  }
  supplement->SupplyConversationInfo(
      local, ConversationInfoSupplement::kSupplyAll,
      base::BindOnce(
          [](base::WeakPtr<ConversationGroupLogic> self, int32_t, const std::string&, ConversationList list) {
            // The supplement may answer late, so both this object and its notifier are checked
            // again before reporting.
            if (!self) return;
            if (auto notifier = self->conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(list);
          },
          weak_factory_.GetWeakPtr()));
}
