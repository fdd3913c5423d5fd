// ConversationGroupLogic: the user's conversation groups: named folders with
// a server-assigned 64-bit ID into which the user puts conversations. It
// creates, deletes and renames groups, adds conversations to a group and
// removes them, lists the group names, keeps the app's opaque order data
// (on the server, copied under "conversation_group_order_data"), applies the
// group notices the server pushes (event 10003, C2C sub-type 55, kinds 5 to
// 7) and reports them to the app's conversation observer, and brings the
// stored group list up to date with the one the list synchronisation
// receives.
//
// Local state follows the server: only the conversations the server
// accepted change their groups, and a deleted group is cleared locally only
// when the server deleted it. A deletion or rename reaches every member
// conversation, not one page of them.
//
// Logic thread only; callbacks handed on are bound to a weak reference.
// Owned by ConversationManager.
#ifndef NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_H_
#define NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/group/conversation_group_codec.h"
#include "core/conversation/group/conversation_group_logic_delegate.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/module/module_callbacks.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation_change/conversation_group.h"
#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/message/message.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationInfoSupplement;
class ConversationStorage;
class NotifyCenter;

class ConversationGroupLogic {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using ResultsCallback = ModuleCallback<const std::vector<im::ConversationOperationResult>&>;
  using NamesCallback = ModuleCallback<const std::vector<std::string>&>;

  static constexpr char kCreateCommand[] = "Recentcontact.CreateContactGroup_PB";
  static constexpr char kDeleteCommand[] = "Recentcontact.DelContactGroup_PB";
  static constexpr char kUpdateCommand[] = "Recentcontact.UpdateContactGroup_PB";
  static constexpr char kSetOrderDataCommand[] = "Recentcontact.SetCustomData_PB";
  static constexpr char kGetOrderDataCommand[] = "Recentcontact.GetCustomData_PB";
  static constexpr char kOrderDataKey[] = "conversation_group_order_data";
  static constexpr int32_t kNotifyMessageEvent = 10003;
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int32_t kDisconnectedCode = 9508;

  // |notify_center| null: the process-wide bus.
  explicit ConversationGroupLogic(NotifyCenter* notify_center = nullptr);
  ~ConversationGroupLogic();
  ConversationGroupLogic(const ConversationGroupLogic&) = delete;
  ConversationGroupLogic& operator=(const ConversationGroupLogic&) = delete;

  // Set once by the manager; the delegate is cleared to null before the
  // manager goes.
  void SetDelegate(ConversationGroupLogicDelegate* delegate) { delegate_ = delegate; }
  void SetConversationInfoSupplement(std::weak_ptr<ConversationInfoSupplement> supplement) {
    conversation_info_supplement_ = std::move(supplement);
  }
  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) { observer_ = std::move(observer); }
  // Stores the collaborators and listens to the server's notices (10003).
  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  // Stops listening; notices between logins are not seen.
  void Uninit();

  void GetConversationGroupList(NamesCallback callback);
  void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               ResultsCallback callback);
  void DeleteConversationGroup(const std::string& name, ModuleCallback<> callback);
  void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               ResultsCallback callback);
  void DeleteConversationsFromGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                    ResultsCallback callback);
  // A group the stored list does not hold changes nothing locally and is
  // still a success when the server renamed it.
  void RenameConversationGroup(const std::string& old_name, const std::string& new_name, ModuleCallback<> callback);
  // 9508 "network is disconnected" without a connection.
  void SetConversationGroupOrderData(const std::string& order_data, ModuleCallback<> callback);
  // From the server when connected, else from the local copy.
  void GetConversationGroupOrderData(ModuleCallback<const std::string&> callback);
  // The server's group list from the list synchronisation: known IDs with a
  // new name are renamed (their conversations follow), then the stored list
  // becomes the server's.
  void FreshConversationGroupList(const std::map<uint64_t, std::string>& groups);

  // Event 10003: the conversation-group notices (kinds 5, 6 and 7).
  void OnReceiveConversationNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  // One request on its way: the local conversations sent, by key, the
  // tiny-ID map and the local refusals.
  struct Request {
    std::string name;
    uint32_t operation = 0;  // 0 create, else ConversationGroupCodec::kAdd / kRemove
    std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> sent;
    std::map<uint64_t, std::string> user_ids_by_tiny_id;
    std::vector<im::ConversationOperationResult> results;
    ResultsCallback callback;
  };
  using RequestPtr = std::shared_ptr<Request>;

  // Sends |command| with |body| on the long connection.
  static void SendCommand(const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                          SsoResponseCallback callback);
  void LoadAndSend(const std::vector<im::ConversationKey>& keys, RequestPtr request);
  void SendRequest(RequestPtr request, const ConversationList& conversations);
  void OnResponse(RequestPtr request, int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnDeleteConversationGroupResponse(std::string name, ModuleCallback<> callback, int32_t code,
                                         const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void InternalDeleteConversationGroup(uint64_t group_id, const std::string& name);
  void OnGetConversationListForDeleteGroup(uint64_t group_id, const std::string& name,
                                           const ConversationList& conversations);
  void InternalUpdateConversationGroup(uint64_t group_id, const std::string& name, bool add,
                                       const ConversationList& conversations);
  void OnRenameConversationGroupResponse(std::string old_name, std::string new_name, ModuleCallback<> callback,
                                         int32_t code, const std::string& message,
                                         im::basic::NQCopyOnWriteBuffer body);
  // False when the stored list does not hold the group (nothing changes).
  bool InternalRenameConversationGroup(const std::string& old_name, const im::ConversationGroup& group);
  void OnGetConversationListForRenameGroup(const std::string& old_name, const std::string& new_name,
                                           const ConversationList& conversations);
  // Completes |conversations| (supply type 7) and reports the local ones as
  // changed.
  void SupplyConversationInfo(const ConversationList& conversations);
  void OnSetConversationGroupOrderDataResponse(std::string order_data, ModuleCallback<> callback, int32_t code,
                                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnGetConversationGroupOrderDataResponse(ModuleCallback<const std::string&> callback, int32_t code,
                                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void GetLocalConversationGroupOrderData(ModuleCallback<const std::string&> callback);

  // Notices.
  enum class NotifyOperation { kCreate, kAdd, kRemove };
  void OnConversationGroupNotify(const im::ConversationSystemElement& element);
  void ProcessConversationGroupCreateNotify(
      const std::map<im::ConversationGroup, std::vector<im::ConversationItem>>& created);
  void GetConversationListForServerNotify(const im::ConversationGroup& group,
                                          const std::vector<im::ConversationItem>& items, NotifyOperation operation);
  void OnGetConversationListForServerNotify(im::ConversationGroup group, std::vector<im::ConversationKey> keys,
                                            NotifyOperation operation, const ConversationList& conversations);

  NotifyCenter* const notify_center_;
  ConversationGroupLogicDelegate* delegate_ = nullptr;
  std::weak_ptr<im::IMConversationObserver> observer_;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationInfoSupplement> conversation_info_supplement_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool listening_ = false;

  base::WeakPtrFactory<ConversationGroupLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_H_
