// ConversationGroupLogic: renaming conversation groups (the user's own
// requests and the server's list), and the app's order data.
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/group/conversation_group_logic.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"

void ConversationGroupLogic::RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                                     ModuleCallback<> callback) {
  if (old_name.empty() || new_name.empty()) {
    if (callback) {
      std::move(callback).Run(kInvalidParameterCode, old_name.empty() ? "old name is invalid" : "new name is invalid");
    }
    return;
  }
  SendCommand(kUpdateCommand, ConversationGroupCodec::EncodeRename(GetSelfTinyID(), old_name, new_name),
                   base::BindOnce(&ConversationGroupLogic::OnRenameConversationGroupResponse,
                                  weak_factory_.GetWeakPtr(), old_name, new_name, std::move(callback)));
}

void ConversationGroupLogic::OnRenameConversationGroupResponse(std::string old_name, std::string new_name,
                                                               ModuleCallback<> callback, int32_t code,
                                                               const std::string& message,
                                                               im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  ConversationGroupAnswer answer = ConversationGroupCodec::DecodeRename(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", answer.code, answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message);
    return;
  }
  if (answer.group_id != 0) {
    im::ConversationGroup group;
    group.group_name = new_name;
    group.group_id = answer.group_id;
    InternalRenameConversationGroup(old_name, group);
  }
  if (callback) std::move(callback).Run(0, message);
}

bool ConversationGroupLogic::InternalRenameConversationGroup(const std::string& old_name,
                                                             const im::ConversationGroup& group) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return false;
  }
  if (!storage->HasConversationGroup(group.group_id)) {
    NEROVA_LOG(kLogError, "conversation group not exists|group_id:%llu",
               static_cast<unsigned long long>(group.group_id));
    return false;
  }
  storage->RenameConversationGroup(group.group_id, group.group_name);
  if (delegate_ != nullptr) delegate_->OnConversationGroupRenamed(old_name, group.group_name);
  // Every member, not one page; rows hold IDs only, so nothing is written.
  storage->GetConversationListByGroupID(
      group.group_id,
      base::BindOnce(
          [](base::WeakPtr<ConversationGroupLogic> self, std::string old_name, std::string new_name, int32_t,
             const std::string&, ConversationList conversations) {
            if (self) self->OnGetConversationListForRenameGroup(old_name, new_name, conversations);
          },
          weak_factory_.GetWeakPtr(), old_name, group.group_name));
  return true;
}

void ConversationGroupLogic::OnGetConversationListForRenameGroup(const std::string& old_name,
                                                                 const std::string& new_name,
                                                                 const ConversationList& conversations) {
  auto cache = conversation_cache_.lock();
  for (const auto& conversation : conversations) {
    conversation->conversation_group_names.erase(old_name);
    conversation->conversation_group_names.insert(new_name);
    if (cache) {
      cache->UpdateConversationGroup(conversation->GetConversationKey(), conversation->conversation_group_ids,
                                     conversation->conversation_group_names);
    }
  }
  SupplyConversationInfo(conversations);
}

void ConversationGroupLogic::FreshConversationGroupList(const std::map<uint64_t, std::string>& groups) {
  auto storage = conversation_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return;
  }
  for (const auto& [id, name] : groups) {
    const std::string stored = storage->SyncGetConversationGroupName(id);
    if (stored.empty() || stored == name) continue;
    im::ConversationGroup group;
    group.group_id = id;
    group.group_name = name;
    InternalRenameConversationGroup(stored, group);
  }
  storage->FreshConversationGroupList(groups);
}

void ConversationGroupLogic::SetConversationGroupOrderData(const std::string& order_data, ModuleCallback<> callback) {
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogError, "network is disconnected");
    if (callback) std::move(callback).Run(kDisconnectedCode, "network is disconnected");
    return;
  }
  SendCommand(kSetOrderDataCommand, ConversationGroupCodec::EncodeSetOrderData(GetSelfTinyID(), order_data),
                   base::BindOnce(&ConversationGroupLogic::OnSetConversationGroupOrderDataResponse,
                                  weak_factory_.GetWeakPtr(), order_data, std::move(callback)));
}

void ConversationGroupLogic::OnSetConversationGroupOrderDataResponse(std::string order_data,
                                                                     ModuleCallback<> callback, int32_t code,
                                                                     const std::string& message,
                                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  ConversationGroupAnswer answer = ConversationGroupCodec::DecodeOrderData(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", answer.code, answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message);
    return;
  }
  UserConfig::GetInstance()->SetStringValue(kOrderDataKey, order_data);
  if (callback) std::move(callback).Run(0, "");
}

void ConversationGroupLogic::GetConversationGroupOrderData(ModuleCallback<const std::string&> callback) {
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogInfo, "network is disconnected, get conversation group order data from local storage");
    GetLocalConversationGroupOrderData(std::move(callback));
    return;
  }
  SendCommand(kGetOrderDataCommand, ConversationGroupCodec::EncodeGetOrderData(GetSelfTinyID()),
                   base::BindOnce(&ConversationGroupLogic::OnGetConversationGroupOrderDataResponse,
                                  weak_factory_.GetWeakPtr(), std::move(callback)));
}

void ConversationGroupLogic::OnGetConversationGroupOrderDataResponse(ModuleCallback<const std::string&> callback,
                                                                     int32_t code, const std::string& message,
                                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, "");
    return;
  }
  ConversationGroupAnswer answer = ConversationGroupCodec::DecodeOrderData(body);
  if (answer.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", answer.code, answer.error_message.c_str());
    if (callback) std::move(callback).Run(static_cast<int32_t>(answer.code), answer.error_message, "");
    return;
  }
  UserConfig::GetInstance()->SetStringValue(kOrderDataKey, answer.order_data);
  if (callback) std::move(callback).Run(0, "", answer.order_data);
}

void ConversationGroupLogic::GetLocalConversationGroupOrderData(ModuleCallback<const std::string&> callback) {
  if (UserConfig::GetInstance()->IsStorageDisabled()) {
    NEROVA_LOG(kLogError, "network is disconnected");
    if (callback) std::move(callback).Run(kDisconnectedCode, "network is disconnected", "");
    return;
  }
  UserConfig::GetInstance()->ReadStringValue(
      kOrderDataKey, base::BindOnce(
                         [](base::WeakPtr<ConversationGroupLogic> self, ModuleCallback<const std::string&> callback,
                            int32_t code, const std::string& message, const std::string& data) {
                           if (self && callback) std::move(callback).Run(code, message, data);
                         },
                         weak_factory_.GetWeakPtr(), std::move(callback)));
}
