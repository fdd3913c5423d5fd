// ConversationGroupLogic: the user's conversation groups: named folders with
// a server-assigned 64-bit ID into which the user puts conversations. It
// creates and deletes groups, adds conversations to a group and removes
// them, lists the group names, and brings the stored group list up to date
// with the one the list synchronisation receives.
//
// Local state follows the server: only the conversations the server
// accepted change their groups, and a deleted group is cleared locally only
// when the server deleted it.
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
#include "core/engine/module/module_callbacks.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationStorage;

class ConversationGroupLogic {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using ResultsCallback = ModuleCallback<const std::vector<im::ConversationOperationResult>&>;
  using NamesCallback = ModuleCallback<const std::vector<std::string>&>;

  static constexpr char kCreateCommand[] = "Recentcontact.CreateContactGroup_PB";
  static constexpr char kDeleteCommand[] = "Recentcontact.DelContactGroup_PB";
  static constexpr char kUpdateCommand[] = "Recentcontact.UpdateContactGroup_PB";
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kMissingCollaboratorCode = 7012;

  ConversationGroupLogic();
  ~ConversationGroupLogic();
  ConversationGroupLogic(const ConversationGroupLogic&) = delete;
  ConversationGroupLogic& operator=(const ConversationGroupLogic&) = delete;

  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  void Uninit() {}

  void GetConversationGroupList(NamesCallback callback);
  void CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               ResultsCallback callback);
  void DeleteConversationGroup(const std::string& name, ModuleCallback<> callback);
  void AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                               ResultsCallback callback);
  void DeleteConversationsFromGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                    ResultsCallback callback);
  // The server's group list from the list synchronisation.
  void FreshConversationGroupList(const std::map<uint64_t, std::string>& groups);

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

  void LoadAndSend(const std::vector<im::ConversationKey>& keys, RequestPtr request);
  void SendRequest(RequestPtr request, const ConversationList& conversations);
  void OnResponse(RequestPtr request, int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnDeleteConversationGroupResponse(std::string name, ModuleCallback<> callback, int32_t code,
                                         const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void InternalDeleteConversationGroup(uint64_t group_id, const std::string& name);
  void InternalUpdateConversationGroup(uint64_t group_id, const std::string& name, bool add,
                                       const ConversationList& conversations);

  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;

  base::WeakPtrFactory<ConversationGroupLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_LOGIC_H_
