// ConversationListSynchronizer: brings the local conversation list up to
// date with the server after every login, page by page through
// "Recentcontact.PageGet_PB" from the position saved after the last
// complete synchronisation: tiny IDs become user IDs, every server
// conversation is merged into the local one (table "session" and the
// cache), new and changed conversations are reported, local pins the server
// no longer lists are dropped, and the new position is saved.
//
// Pages are taken one after another: the next page is asked for once the
// current one is merged, so the saved position only ever follows a fully
// merged list. A synchronisation asked for while one runs joins it and is
// answered with its result. Server-driven paging is bounded (kMaxPages).
//
// Logic thread only. Owned by ConversationManager; its collaborators are
// weak references handed over at Init.
#ifndef NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_H_
#define NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/sync/conversation_list_synchronizer_codec.h"
#include "core/conversation/sync/conversation_list_synchronizer_delegate.h"
#include "core/engine/module/module_callbacks.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationQuery;
class ConversationStorage;

class ConversationListSynchronizer {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;

  static constexpr char kCommand[] = "Recentcontact.PageGet_PB";
  static constexpr char kLastTimestampKey[] = "conversation_last_timestamp";
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr int32_t kNotLoginCode = 6014;
  static constexpr int32_t kMissingCollaboratorCode = 7012;

  ConversationListSynchronizer();
  ~ConversationListSynchronizer();
  ConversationListSynchronizer(const ConversationListSynchronizer&) = delete;
  ConversationListSynchronizer& operator=(const ConversationListSynchronizer&) = delete;

  void SetDelegate(ConversationListSynchronizerDelegate* delegate) { delegate_ = delegate; }
  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationQuery> query,
            std::weak_ptr<ConversationEventNotifier> notifier, std::weak_ptr<ConversationStorage> storage);
  // Ends a running synchronisation silently: its callers are not answered.
  void Uninit();

  void SynchronizeConversationList(ResultCallback callback);
  bool is_running() const { return is_running_; }

 private:
  struct SynchronizeTask {
    uint64_t task_id = 0;
    uint32_t pages = 0;
    bool is_synchronize_complete = false;
    uint64_t received_count = 0;
    ConversationListPosition position;
    std::set<im::ConversationKey> remote_pin_keys;
  };
  using TaskPtr = std::shared_ptr<SynchronizeTask>;

  bool IsCurrent(const TaskPtr& task) const;
  // Event 10023: re-reads "support_unread_count_for_meeting".
  void UpdateServerConfig();
  void OnGetLastSynchronizeTimestamp(TaskPtr task, int32_t code, const std::string& message, uint64_t value);
  void RequestSynchronize(TaskPtr task);
  void HandleSynchronizeResponse(TaskPtr task, int32_t code, const std::string& message,
                                 im::basic::NQCopyOnWriteBuffer body);
  void OnConvertIDForLastMessage(TaskPtr task, ConversationList conversations);
  void OnConvertIDForC2CConversation(TaskPtr task, ConversationList conversations,
                                     const std::vector<std::shared_ptr<im::ConversationItem>>& items);
  void CheckExistenceOfRemoteConversation(TaskPtr task, ConversationList conversations);
  void OnGetExistenceOfRemoteConversation(TaskPtr task, ConversationList remote, int32_t code,
                                          const std::string& message, ConversationList local);
  void AfterPageMerged(TaskPtr task);
  void UpdateLocalPinConversationList(TaskPtr task);
  void OnGetPinConversationList(TaskPtr task, int32_t code, const std::string& message,
                                ConversationList local);
  void NotifySynchronizeResult(int32_t code, const std::string& message);

  ConversationListSynchronizerDelegate* delegate_ = nullptr;
  std::vector<ResultCallback> completions_;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationQuery> conversation_query_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool is_running_ = false;
  uint64_t task_id_ = 0;
  bool support_unread_count_for_meeting_ = false;
  bool listening_ = false;
  ConversationListSynchronizerCodec codec_;

  base::WeakPtrFactory<ConversationListSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_H_
