// ConversationOperator: the operations a user applies to existing
// conversations: pin and unpin ("Recentcontact.Top_PB"), delete a list
// ("Recentcontact.BatchDelete_PB"), marks and custom data
// ("Recentcontact.MarkContact_PB"), and the draft (local only). Each loads
// its conversations through the cache, changes the cache's own objects,
// writes the changed "session" columns and reports the change.
//
// What the server decides is applied only once it has answered, and only
// for what it accepted: marks and custom data change for the conversations
// whose result is 0, and deleted conversations leave the table, the cache
// and the app's list only for the keys the server deleted.
//
// Draft text is never logged. Logic thread only; every callback handed to
// the cache, the ID converter or the long connection is bound to a weak
// reference. Owned by ConversationManager.
#ifndef NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_H_
#define NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/operation/conversation_operator_codec.h"
#include "core/engine/module/module_callbacks.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/draft_message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationStorage;

class ConversationOperator {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using OperationCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                    const std::vector<im::ConversationOperationResult>& results)>;

  static constexpr char kPinCommand[] = "Recentcontact.Top_PB";
  static constexpr char kDeleteCommand[] = "Recentcontact.BatchDelete_PB";
  static constexpr char kMarkCommand[] = "Recentcontact.MarkContact_PB";
  static constexpr int32_t kNotExistsCode = 6004;
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kMissingCollaboratorCode = 7012;

  ConversationOperator();
  ~ConversationOperator();
  ConversationOperator(const ConversationOperator&) = delete;
  ConversationOperator& operator=(const ConversationOperator&) = delete;

  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  void Uninit() {}

  void PinConversation(const im::ConversationKey& key, bool is_place_head, ResultCallback callback);
  void DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_message,
                              OperationCallback callback);
  void SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                       ResultCallback callback);
  void MarkConversation(const std::vector<im::ConversationKey>& keys, const std::set<uint64_t>& mark_types,
                        bool enable_mark, OperationCallback callback);
  void SetConversationCustomData(const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
                                 OperationCallback callback);

 private:
  // What a mark or custom-data request changes on success.
  struct MarkRequest {
    bool is_custom_data = false;
    uint64_t mark = 0;
    bool enable_mark = false;
    std::string custom_data;
    ConversationList conversations;  // the local ones sent
    std::map<uint64_t, std::string> user_ids_by_tiny_id;
    std::vector<im::ConversationOperationResult> results;  // local refusals
    OperationCallback callback;
  };
  using MarkRequestPtr = std::shared_ptr<MarkRequest>;

  void SendPinConversationRequest(bool is_place_head, ResultCallback callback,
                                  const std::shared_ptr<im::Conversation>& conversation);
  void OnPinConversationResponse(bool is_place_head, ResultCallback callback,
                                 std::shared_ptr<im::Conversation> conversation, int32_t code,
                                 const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleDeleteConversationList(std::set<std::string> user_ids, std::set<std::string> group_ids,
                                    bool clear_message, OperationCallback callback,
                                    const std::map<std::string, uint64_t>& tiny_ids);
  void OnDeleteConversationListResponse(std::map<uint64_t, std::string> user_ids_by_tiny_id,
                                        std::vector<im::ConversationOperationResult> results,
                                        OperationCallback callback, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body);
  void InternalMark(const std::vector<im::ConversationKey>& keys, MarkRequestPtr request);
  void SendMarkRequest(MarkRequestPtr request, int32_t code, const std::string& message,
                       const ConversationList& conversations);
  void OnMarkResponse(MarkRequestPtr request, int32_t code, const std::string& message,
                      im::basic::NQCopyOnWriteBuffer body);
  void StoreDraft(const std::shared_ptr<im::Conversation>& conversation, bool existed);

  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;

  base::WeakPtrFactory<ConversationOperator> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_H_
