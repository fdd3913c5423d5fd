// ConversationManager: the root of the conversation module and the engine's
// ConversationModule. It owns the conversation components, wires them to
// one another and to itself, initialises them when a login completes and
// tears them down at logout and engine shutdown, forwards each operation of
// the engine to the one component that implements it, and answers the
// components' cross-component questions through their delegate interfaces.
// It holds no conversation data and sends no request itself.
//
// Init and Uninit are paired: a second Init without an Uninit between them
// tears the components down first, so a user who logs out and in again
// always gets initialised components.
//
// Logic thread only. Owned by the engine (IMEngineImpl) for the life of the
// process.
#ifndef NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MANAGER_H_
#define NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache_delegate.h"
#include "core/conversation/group/conversation_group_logic.h"
#include "core/conversation/group/conversation_group_logic_delegate.h"
#include "core/conversation/notify/conversation_notify_handler_delegate.h"
#include "core/conversation/operation/conversation_operator.h"
#include "core/conversation/query/conversation_query.h"
#include "core/conversation/query/conversation_query_cache_delegate.h"
#include "core/conversation/query/conversation_query_delegate.h"
#include "core/conversation/sync/conversation_list_synchronizer_delegate.h"
#include "core/conversation/unread/clear_unread_message_delegate.h"
#include "core/conversation/unread/conversation_unread_info.h"
#include "core/engine/module/conversation_module.h"
#include "platform/base/weak_ptr.h"

class C2CReadReceiptCache;
class ClearUnreadMessage;
class ConversationCache;
class ConversationEventNotifier;
class ConversationGroupAtHandler;
class ConversationInfoSupplement;
class ConversationListSynchronizer;
class ConversationMarkListSynchronizer;
class ConversationNotifyHandler;
class ConversationStorage;
class ConversationUnreadInfo;

class ConversationManager : public ConversationModule,
                            public ConversationQueryCacheDelegate,
                            public ConversationNotifyHandlerDelegate,
                            public ConversationListSynchronizerDelegate,
                            public ConversationCacheDelegate,
                            public ConversationQueryDelegate,
                            public ClearUnreadMessageDelegate,
                            public ConversationGroupLogicDelegate {
 public:
  using FilterCallback = ConversationQuery::FilterCallback;
  using OperationResultCallback = ModuleCallback<const std::vector<im::ConversationOperationResult>&>;

  static constexpr int32_t kEmptyListCode = 7012;

  ConversationManager();
  ~ConversationManager() override;
  ConversationManager(const ConversationManager&) = delete;
  ConversationManager& operator=(const ConversationManager&) = delete;

  // ConversationModule:
  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) override;
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) override;
  void SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) override;
  void SetMessageProvider(MessageProvider* provider) override;
  void Init() override;
  void Uninit() override;
  void SynchronizeConversationList(ResultCallback callback) override;
  void SynchronizeConversationMarkList() override;
  // Cache first; else through the cache (supply type 7) or the query.
  // The answer is a clone, never the shared object.
  void GetConversationInfo(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) override;
  void GetConversationInfoList(const std::vector<im::ConversationKey>& keys, uint32_t flags,
                               ConversationListCallback callback) override;
  // Answered by the notify handler once it has handled the conversation's
  // messages (events 10004) heard before: their conversation is stored.
  // Other conversations (a new one waiting for its profile) do not hold it
  // back.
  void AfterConversationUpdates(const im::ConversationKey& key, base::OnceClosure done) override;
  void ProcessGroupUnreadInfo(bool is_login_synchronization, const std::vector<GroupUnreadInfo>& infos,
                              ResultCallback callback) override;
  void ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback) override;

  // The app's filtered, paged list (ConversationQuery), as clones.
  void GetConversationList(
      const im::ConversationListFilter& filter,
      ModuleCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) override;

  // Operations on existing conversations (ConversationOperator).
  void PinConversation(const im::ConversationKey& key, bool is_place_head, ModuleCallback<> callback) override;
  void DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_message,
                              OperationResultCallback callback) override;
  void SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                       ModuleCallback<> callback) override;
  void MarkConversation(const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types, bool enable_mark,
                        OperationResultCallback callback) override;
  void SetConversationCustomData(const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
                                 OperationResultCallback callback) override;

  // Conversation groups (ConversationGroupLogic).
  void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               OperationResultCallback callback) override;
  void GetConversationGroupList(ModuleCallback<const std::vector<std::string>&> callback) override;
  void DeleteConversationGroup(const std::string& name, ModuleCallback<> callback) override;
  void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               OperationResultCallback callback) override;
  void DeleteConversationsFromGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                    OperationResultCallback callback) override;
  void RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                               ModuleCallback<> callback) override;
  void SetConversationGroupOrderData(const std::string& order_data, ModuleCallback<> callback) override;
  void GetConversationGroupOrderData(ModuleCallback<const std::string&> callback) override;

  // Total unread counts by filter (ConversationUnreadInfo).
  void GetUnreadMessageCount(const im::ConversationListFilter& filter,
                             ModuleCallback<const im::ConversationListFilter&, uint64_t> callback) override;
  void SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) override;
  void UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) override;
  // Clearing every unread conversation (ClearUnreadMessage).
  void ClearAllUnreadMessage(bool clear_c2c, bool clear_group, ModuleCallback<> callback) override;
  // Any thread: the read-receipt cache answers under its own lock.
  bool IsMessageSelfRead(const im::MessageKey& key) override;
  bool IsMessagePeerRead(const im::MessageKey& key) override;

  // ConversationQueryCacheDelegate:
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> GetCachedConversationList(
      const std::vector<im::ConversationKey>& keys) override;
  // ConversationNotifyHandlerDelegate:
  bool GetC2CUnreadInfo(const std::string& user_id, C2CUnreadInfo* info) override;
  void OnConversationUnreadChanged() override;
  // ConversationListSynchronizerDelegate:
  void OnSynchronizeConversationList(const std::vector<std::shared_ptr<im::Conversation>>& conversations) override;
  void OnSynchronizeConversationGroupList(const std::map<uint64_t, std::string>& groups) override;
  // ConversationCacheDelegate and ConversationQueryDelegate:
  void OnConversationListLoaded(const std::vector<std::shared_ptr<im::Conversation>>& conversations) override;
  // ClearUnreadMessageDelegate:
  void OnUnreadMessageCleared(const std::vector<std::shared_ptr<im::Conversation>>& conversations) override;
  // ConversationGroupLogicDelegate:
  void OnConversationGroupRenamed(const std::string& old_name, const std::string& new_name) override;

  // For tests of the module through the engine.
  std::shared_ptr<ConversationCache> cache() const { return conversation_cache_; }
  std::shared_ptr<ConversationStorage> storage() const { return conversation_storage_; }
  bool is_initialized() const { return initialized_; }
  ConversationUnreadInfo* unread_info() const { return unread_info_.get(); }
  C2CReadReceiptCache* read_receipt_cache() const { return read_receipt_cache_.get(); }
  ConversationMarkListSynchronizer* mark_list_synchronizer() const { return mark_list_synchronizer_.get(); }

 private:
  std::unique_ptr<ConversationListSynchronizer> list_synchronizer_;
  std::unique_ptr<ConversationOperator> operator_;
  std::unique_ptr<ConversationMarkListSynchronizer> mark_list_synchronizer_;
  std::unique_ptr<ConversationGroupLogic> group_logic_;
  std::unique_ptr<ConversationNotifyHandler> notify_handler_;
  std::unique_ptr<ConversationGroupAtHandler> group_at_handler_;
  std::unique_ptr<ConversationUnreadInfo> unread_info_;
  std::unique_ptr<C2CReadReceiptCache> read_receipt_cache_;
  std::unique_ptr<ClearUnreadMessage> clear_unread_;
  std::shared_ptr<ConversationCache> conversation_cache_;
  std::shared_ptr<ConversationQuery> conversation_query_;
  std::shared_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::shared_ptr<ConversationInfoSupplement> conversation_info_supplement_;
  std::shared_ptr<ConversationStorage> conversation_storage_;
  bool initialized_ = false;

  base::WeakPtrFactory<ConversationManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MANAGER_H_
