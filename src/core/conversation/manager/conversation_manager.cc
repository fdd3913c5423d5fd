#include "core/conversation/manager/conversation_manager.h"

#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/notify/conversation_group_at_handler.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/receipt/c2c_read_receipt_cache.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/conversation/sync/conversation_list_synchronizer.h"
#include "core/conversation/sync/conversation_mark_list_synchronizer.h"
#include "core/conversation/unread/clear_unread_message.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kSupplyAll = 7;

std::vector<std::unique_ptr<im::Conversation>> CloneList(const std::vector<std::shared_ptr<im::Conversation>>& list) {
  std::vector<std::unique_ptr<im::Conversation>> clones;
  clones.reserve(list.size());
  for (const auto& conversation : list) clones.push_back(conversation->Clone());
  return clones;
}

}  // namespace

ConversationManager::ConversationManager()
    : list_synchronizer_(std::make_unique<ConversationListSynchronizer>()),
      operator_(std::make_unique<ConversationOperator>()),
      mark_list_synchronizer_(std::make_unique<ConversationMarkListSynchronizer>()),
      group_logic_(std::make_unique<ConversationGroupLogic>()),
      notify_handler_(std::make_unique<ConversationNotifyHandler>()),
      group_at_handler_(std::make_unique<ConversationGroupAtHandler>()),
      unread_info_(std::make_unique<ConversationUnreadInfo>()),
      read_receipt_cache_(std::make_unique<C2CReadReceiptCache>()),
      clear_unread_(std::make_unique<ClearUnreadMessage>()),
      conversation_cache_(std::make_shared<ConversationCache>()),
      conversation_query_(std::make_shared<ConversationQuery>()),
      conversation_event_notifier_(std::make_shared<ConversationEventNotifier>()),
      conversation_info_supplement_(std::make_shared<ConversationInfoSupplement>()),
      conversation_storage_(std::make_shared<ConversationStorage>()) {
  conversation_info_supplement_->SetConversationStorage(conversation_storage_);
  conversation_cache_->SetDelegate(this);
  conversation_cache_->SetConversationInfoSupplement(conversation_info_supplement_);
  conversation_cache_->SetConversationStorage(conversation_storage_);
  conversation_query_->SetDelegate(this);
  conversation_query_->SetQueryResultDelegate(this);
  conversation_query_->SetConversationInfoSupplement(conversation_info_supplement_);
  conversation_query_->SetConversationStorage(conversation_storage_);
  unread_info_->SetConversationCache(conversation_cache_);
  unread_info_->SetConversationEventNotifier(conversation_event_notifier_);
  unread_info_->SetConversationInfoSupplement(conversation_info_supplement_);
  unread_info_->SetConversationStorage(conversation_storage_);
  list_synchronizer_->SetDelegate(this);
  clear_unread_->SetDelegate(this);
  notify_handler_->SetDelegate(this);
  group_logic_->SetDelegate(this);
  group_logic_->SetConversationInfoSupplement(conversation_info_supplement_);
}

ConversationManager::~ConversationManager() {
  if (initialized_) Uninit();
  list_synchronizer_->SetDelegate(nullptr);
  clear_unread_->SetDelegate(nullptr);
  notify_handler_->SetDelegate(nullptr);
  group_logic_->SetDelegate(nullptr);
  conversation_cache_->SetDelegate(nullptr);
  conversation_query_->SetDelegate(nullptr);
  conversation_query_->SetQueryResultDelegate(nullptr);
}

void ConversationManager::SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) {
  unread_info_->SetConversationObserver(observer);
  group_logic_->SetConversationObserver(observer);
  conversation_event_notifier_->SetConversationObserver(std::move(observer));
}

void ConversationManager::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  conversation_info_supplement_->SetBriefUserInfoProvider(provider);
}

void ConversationManager::SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) {
  conversation_info_supplement_->SetBriefGroupInfoProvider(provider);
}

void ConversationManager::SetMessageProvider(MessageProvider* provider) {
  conversation_info_supplement_->SetMessageProvider(provider);
}

void ConversationManager::Init() {
  if (initialized_) Uninit();
  initialized_ = true;
  conversation_storage_->Init();
  conversation_info_supplement_->Init();
  conversation_cache_->Init();
  conversation_query_->Init();
  conversation_event_notifier_->Init();
  list_synchronizer_->Init(conversation_cache_, conversation_query_, conversation_event_notifier_,
                           conversation_storage_);
  operator_->Init(conversation_cache_, conversation_event_notifier_, conversation_storage_);
  mark_list_synchronizer_->Init(conversation_cache_, conversation_event_notifier_, conversation_info_supplement_,
                                conversation_storage_);
  group_logic_->Init(conversation_cache_, conversation_event_notifier_, conversation_storage_);
  notify_handler_->Init(conversation_cache_, conversation_event_notifier_, conversation_storage_);
  group_at_handler_->Init(conversation_cache_, conversation_event_notifier_, conversation_storage_);
  unread_info_->Init();
  read_receipt_cache_->Init(conversation_cache_, conversation_event_notifier_, conversation_storage_);
  clear_unread_->Init(conversation_cache_, conversation_event_notifier_, conversation_info_supplement_,
                      conversation_storage_);
}

void ConversationManager::Uninit() {
  if (!initialized_) return;
  initialized_ = false;
  list_synchronizer_->Uninit();
  operator_->Uninit();
  mark_list_synchronizer_->Uninit();
  group_logic_->Uninit();
  notify_handler_->Uninit();
  group_at_handler_->Uninit();
  unread_info_->Uninit();
  read_receipt_cache_->Uninit();
  clear_unread_->Uninit();
  conversation_cache_->Uninit();
  conversation_query_->Uninit();
  conversation_event_notifier_->Uninit();
  conversation_info_supplement_->Uninit();
  conversation_storage_->Uninit();
}

void ConversationManager::SynchronizeConversationList(ResultCallback callback) {
  list_synchronizer_->SynchronizeConversationList(std::move(callback));
}

void ConversationManager::SynchronizeConversationMarkList() {
  mark_list_synchronizer_->SynchronizeConversationMarkList();
}

void ConversationManager::GetConversationList(
    const im::ConversationListFilter& filter,
    ModuleCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) {
  if (!callback) return;
  conversation_query_->GetConversationList(
      filter, base::BindOnce(
                  [](ModuleCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback,
                     int32_t code, const std::string& message,
                     std::vector<std::shared_ptr<im::Conversation>> list, uint64_t next_sequence, bool is_finished) {
                    std::move(callback).Run(code, message, CloneList(list), next_sequence, is_finished);
                  },
                  std::move(callback)));
}

void ConversationManager::GetConversationInfo(const im::ConversationKey& key, uint32_t flags,
                                              ConversationCallback callback) {
  auto cached = conversation_cache_->GetCachedConversationList({key});
  if (!cached.empty()) {
    if (callback) std::move(callback).Run(0, "", cached.begin()->second->Clone());
    return;
  }
  if (key.conversation_type == 2 && !unread_info_->IsGroupUnreadInfoReady()) flags = kSupplyAll;
  if (flags != kSupplyAll) {
    conversation_query_->GetConversationListByKeys(
        {key}, flags, true,
        base::BindOnce(
            [](ConversationCallback callback, int32_t code, const std::string& message,
               std::vector<std::shared_ptr<im::Conversation>> list) {
              if (!callback) return;
              if (code != 0) return std::move(callback).Run(code, message, nullptr);
              if (list.empty()) return std::move(callback).Run(kEmptyListCode, "conversation list is empty", nullptr);
              std::move(callback).Run(0, "", list.front()->Clone());
            },
            std::move(callback)));
    return;
  }
  // A key without a row loads as an empty conversation with code 0; a load
  // that failed or was refused (the cache's queue is bounded, a logout ends
  // it) is passed on, not answered as such an empty conversation.
  conversation_cache_->GetConversationList(
      {key}, base::BindOnce(
                 [](ConversationCallback callback, int32_t code, const std::string& message,
                    const std::vector<std::shared_ptr<im::Conversation>>& list) {
                   if (!callback) return;
                   if (code != 0) return std::move(callback).Run(code, message, nullptr);
                   if (list.empty()) {
                     return std::move(callback).Run(kEmptyListCode, "conversation list is empty", nullptr);
                   }
                   std::move(callback).Run(0, "", list.front()->Clone());
                 },
                 std::move(callback)));
}

void ConversationManager::AfterConversationUpdates(const im::ConversationKey& key, base::OnceClosure done) {
  // The notify handler takes a conversation's messages in their order:
  // |done| waits behind them there rather than in the cache's queue, which a
  // flood of messages would fill.
  notify_handler_->AfterLastMessageUpdates(key, std::move(done));
}

void ConversationManager::GetConversationInfoList(const std::vector<im::ConversationKey>& keys, uint32_t flags,
                                                  ConversationListCallback callback) {
  conversation_query_->GetConversationListByKeys(
      keys, flags, false,
      base::BindOnce(
          [](ConversationListCallback callback, int32_t code, const std::string& message,
             std::vector<std::shared_ptr<im::Conversation>> list) {
            if (callback) std::move(callback).Run(code, message, CloneList(list));
          },
          std::move(callback)));
}

void ConversationManager::ProcessGroupUnreadInfo(bool is_login_synchronization,
                                                 const std::vector<GroupUnreadInfo>& infos, ResultCallback callback) {
  unread_info_->ProcessGroupUnreadInfo(is_login_synchronization, infos, std::move(callback));
}

void ConversationManager::ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback) {
  unread_info_->ProcessC2CUnreadInfo(infos, std::move(callback));
  read_receipt_cache_->UpdateC2CReadTime(infos);
}

void ConversationManager::PinConversation(const im::ConversationKey& key, bool is_place_head,
                                          ResultCallback callback) {
  operator_->PinConversation(key, is_place_head, std::move(callback));
}

void ConversationManager::DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_message,
                                                 OperationResultCallback callback) {
  operator_->DeleteConversationList(keys, clear_message, std::move(callback));
}

void ConversationManager::SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                                          ResultCallback callback) {
  operator_->SetDraftMessage(key, std::move(draft), std::move(callback));
}

void ConversationManager::MarkConversation(const std::vector<im::ConversationKey>& keys,
                                           std::set<uint64_t> mark_types, bool enable_mark,
                                           OperationResultCallback callback) {
  operator_->MarkConversation(keys, mark_types, enable_mark, std::move(callback));
}

void ConversationManager::SetConversationCustomData(const std::vector<im::ConversationKey>& keys,
                                                    const std::string& custom_data,
                                                    OperationResultCallback callback) {
  operator_->SetConversationCustomData(keys, custom_data, std::move(callback));
}

void ConversationManager::CreateConversationGroup(const std::string& name,
                                                  const std::vector<im::ConversationKey>& keys,
                                                  OperationResultCallback callback) {
  group_logic_->CreateConversationGroup(name, keys, std::move(callback));
}

void ConversationManager::GetConversationGroupList(ModuleCallback<const std::vector<std::string>&> callback) {
  group_logic_->GetConversationGroupList(std::move(callback));
}

void ConversationManager::DeleteConversationGroup(const std::string& name, ModuleCallback<> callback) {
  group_logic_->DeleteConversationGroup(name, std::move(callback));
}

void ConversationManager::AddConversationsToGroup(const std::string& name,
                                                  const std::vector<im::ConversationKey>& keys,
                                                  OperationResultCallback callback) {
  group_logic_->AddConversationsToGroup(name, keys, std::move(callback));
}

void ConversationManager::DeleteConversationsFromGroup(const std::string& name,
                                                       const std::vector<im::ConversationKey>& keys,
                                                       OperationResultCallback callback) {
  group_logic_->DeleteConversationsFromGroup(name, keys, std::move(callback));
}

void ConversationManager::RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                                  ModuleCallback<> callback) {
  group_logic_->RenameConversationGroup(old_name, new_name, std::move(callback));
}

void ConversationManager::SetConversationGroupOrderData(const std::string& order_data, ModuleCallback<> callback) {
  group_logic_->SetConversationGroupOrderData(order_data, std::move(callback));
}

void ConversationManager::GetConversationGroupOrderData(ModuleCallback<const std::string&> callback) {
  group_logic_->GetConversationGroupOrderData(std::move(callback));
}

void ConversationManager::OnConversationGroupRenamed(const std::string& old_name, const std::string& new_name) {
  unread_info_->OnConversationGroupRenamed(old_name, new_name);
}

void ConversationManager::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                                ModuleCallback<const im::ConversationListFilter&, uint64_t> callback) {
  unread_info_->GetUnreadMessageCount(filter, std::move(callback));
}

void ConversationManager::SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  unread_info_->SubscribeUnreadMessageCount(filter);
}

void ConversationManager::UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  unread_info_->UnsubscribeUnreadMessageCount(filter);
}

std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> ConversationManager::GetCachedConversationList(
    const std::vector<im::ConversationKey>& keys) {
  return conversation_cache_->GetCachedConversationList(keys);
}

bool ConversationManager::GetC2CUnreadInfo(const std::string& user_id, C2CUnreadInfo* info) {
  return unread_info_->GetC2CUnreadInfo(user_id, info);
}

void ConversationManager::OnConversationUnreadChanged() { unread_info_->OnConversationListLoaded(); }

void ConversationManager::OnSynchronizeConversationList(
    const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  for (const auto& conversation : conversations) {
    if (conversation && conversation->conversation_type == 1) {
      read_receipt_cache_->UpdateConversationList({conversation});
    }
  }
}

void ConversationManager::OnSynchronizeConversationGroupList(const std::map<uint64_t, std::string>& groups) {
  // An empty list is a list too: groups deleted elsewhere leave the stored list.
  group_logic_->FreshConversationGroupList(groups);
}

void ConversationManager::OnConversationListLoaded(
    const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  unread_info_->OnConversationListLoaded();
  read_receipt_cache_->UpdateConversationList(conversations);
}

void ConversationManager::ClearAllUnreadMessage(bool clear_c2c, bool clear_group, ModuleCallback<> callback) {
  clear_unread_->ClearAllUnreadMessage(clear_c2c, clear_group, std::move(callback));
}

bool ConversationManager::IsMessageSelfRead(const im::MessageKey& key) {
  return read_receipt_cache_->IsMessageSelfRead(key);
}

bool ConversationManager::IsMessagePeerRead(const im::MessageKey& key) {
  return read_receipt_cache_->IsMessagePeerRead(key);
}

void ConversationManager::OnUnreadMessageCleared(const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  unread_info_->OnUnreadMessageCleared();
  read_receipt_cache_->UpdateConversationList(conversations);
}
