// ConversationModule: the engine's view of the conversation module: its
// wiring, its start at login and stop at logout, the conversation-list,
// unread and mark steps of the synchronisation after login, and what the
// conversation provider forwards to it.
//
// The bodies here are the stand-in the engine runs while no conversation
// module is installed (EngineModuleFactory): the steps answer success with
// nothing synchronised, the queries answer empty. Logic thread only; owned by
// the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "core/model/enums/friend_type.h"
#include "core/model/enums/message_receive_option.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/friend_request/friend_response.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_application.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "core/model/group_result/group_topic_info.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "core/model/group_search/group_member_search_param.h"
#include "core/model/group_search/group_search_param.h"
#include "core/model/history/download_param.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"
#include "core/model/message/message_result.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "core/model/signaling/signaling_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_status.h"

// The setters below pass these types by pointer, so their names are enough here. A module that
// calls through one of the pointers has to include that provider's own header.
class BriefGroupInfoProvider;
class BriefUserInfoProvider;
class MessageProvider;

// Methods are virtual and come with a body, so an implementation overrides what it supports and
// inherits an answer for the rest. An override that takes a callback has to run it exactly once on
// failure as well as on success, because the caller continues from there.
class ConversationModule {
 public:
  // Virtual because the factory hands the module out as a unique_ptr to this base, so a derived
  // module is destroyed through it.
  virtual ~ConversationModule() = default;

  // The weak pointer does not keep the observer alive. An override that stores it must lock it
  // before each use and skip the call when the lock gives null.
  virtual void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  // A raw pointer gives no sign that its target is gone, so the provider must outlive its use here
  // or be detached with null first.
  virtual void SetBriefGroupInfoProvider(BriefGroupInfoProvider* /*provider*/) {}
  virtual void SetMessageProvider(MessageProvider* /*provider*/) {}
  // Init and Uninit follow login and logout, not construction and destruction. Two sessions in a
  // row give Init, Uninit, Init, Uninit on one object, so Uninit must leave it ready to start
  // again without the previous session's state.
  virtual void Init() {}
  virtual void Uninit() {}

  virtual void SynchronizeConversationList(ResultCallback callback);
  // The key is passed by reference. An override that answers later must copy it, since the
  // caller's object may be gone by then.
  virtual void GetConversationInfo(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback);
  virtual void GetConversationInfoList(const std::vector<im::ConversationKey>& keys, uint32_t flags,
                                       ConversationListCallback callback);
  // The records have the type GroupModule posts with event 10008 when a read position moves, so
  // one record can carry just a group id and a read sequence rather than a full login batch.
  virtual void ProcessGroupUnreadInfo(bool is_login_synchronization, const std::vector<GroupUnreadInfo>& infos,
                                      ResultCallback callback);
  // Unlike the group variant this one has no login flag, so an override cannot tell a login batch
  // from a later update by its arguments.
  virtual void ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback);
  // Takes no callback, so a caller cannot wait for the marks or learn that fetching them failed.
  virtual void SynchronizeConversationMarkList() {}
  // ConversationProvider::AfterConversationUpdates; the stand-in runs
  // |done| at once.
  virtual void AfterConversationUpdates(const im::ConversationKey& /*key*/, base::OnceClosure done) {
    // Running a OnceClosure consumes it, hence the move. An override that delays it must still run
    // it in the end, or whatever the caller put behind it never happens.
    std::move(done).Run();
  }

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  virtual void GetConversationList(
      const im::ConversationListFilter& filter,
      ModuleCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback);
  // The draft is handed over: the module owns it from the call on, also when the operation fails.
  virtual void SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                               ModuleCallback<> callback);
  virtual void PinConversation(const im::ConversationKey& key, bool place_head, ModuleCallback<> callback);
  // The callback gets a result list beside the overall code, which leaves room to report single
  // conversations separately.
  virtual void DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_messages,
                                      ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  // The filter comes back with the count, so a caller with several requests open can match each
  // answer to its question.
  virtual void GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                     ModuleCallback<const im::ConversationListFilter&, uint64_t> callback);
  virtual void ClearAllUnreadMessage(bool clear_c2c, bool clear_group, ModuleCallback<> callback);
  // The marks are a set taken by value, so duplicates collapse and the module may keep or move it:
  // 4, 1, 4 arrives as 1, 4. One enable_mark applies to the whole batch, so setting some marks and
  // clearing others takes two calls.
  virtual void MarkConversation(const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types,
                                bool enable_mark,
                                ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  virtual void SetConversationCustomData(const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
                                         ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  virtual void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                       ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  virtual void GetConversationGroupList(ModuleCallback<const std::vector<std::string>&> callback);
  virtual void DeleteConversationGroup(const std::string& name, ModuleCallback<> callback);
  // Both names are plain strings, so swapping them still compiles; the old name comes first.
  virtual void RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                       ModuleCallback<> callback);
  virtual void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                       ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  virtual void DeleteConversationsFromGroup(
      const std::string& name, const std::vector<im::ConversationKey>& keys,
      ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback);
  virtual void SetConversationGroupOrderData(const std::string& order_data, ModuleCallback<> callback);
  // The string is passed by reference and should be copied if it is needed after the callback
  // returns.
  virtual void GetConversationGroupOrderData(ModuleCallback<const std::string&> callback);
  // No handle is returned, so the filter is what identifies a subscription: Unsubscribe has to be
  // given a filter that matches the one used here.
  virtual void SubscribeUnreadMessageCount(const im::ConversationListFilter& /*filter*/) {}
  virtual void UnsubscribeUnreadMessageCount(const im::ConversationListFilter& /*filter*/) {}
  // Called on any thread (the read-receipt cache has a mutex of its own).
  virtual bool IsMessageSelfRead(const im::MessageKey& /*key*/) { return false; }
  // Bound by the same threading rule as IsMessageSelfRead: an override may not read logic-thread
  // state here without a lock. The fixed false means a caller sees the message as not yet read by
  // the peer.
  virtual bool IsMessagePeerRead(const im::MessageKey& /*key*/) { return false; }
};

#endif  // NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_
