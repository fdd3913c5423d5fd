// ConversationMarkListSynchronizer: after every login (the last step of
// the synchronisation, once the conversation list has succeeded) brings the
// marks, custom data and conversation-group membership of the conversations
// up to date with the server. It pages through "Recentcontact.GetContactGroup_PB"
// from the time stamp of the last complete run, converts the peers' tiny IDs,
// merges each page into the stored conversations (stored rows are updated,
// rows that hold only server data are inserted), refreshes the cache and
// reports the changed conversations.
//
// Pages are merged one after the other, and the time stamp
// ("conversation_group_last_timestamp") is saved only once the last page
// has been merged: a run that fails or is cut short saves nothing and the
// next run starts again from the stored time stamp. A start while a run is
// under way joins that run. At most kMaxRequestCount pages per run.
//
// Logic thread only; every continuation is bound to a weak reference and
// to the run's number, so an answer of a run that Uninit ended is dropped.
// Owned by ConversationManager.
#ifndef NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_SYNCHRONIZER_H_
#define NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_SYNCHRONIZER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/sync/conversation_mark_list_codec.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation_change/conversation_item.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationInfoSupplement;
class ConversationStorage;

class ConversationMarkListSynchronizer {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;

  static constexpr char kCommand[] = "Recentcontact.GetContactGroup_PB";
  static constexpr char kLastTimestampKey[] = "conversation_group_last_timestamp";
  static constexpr uint32_t kMaxRequestCount = 11;

  ConversationMarkListSynchronizer();
  virtual ~ConversationMarkListSynchronizer();
  ConversationMarkListSynchronizer(const ConversationMarkListSynchronizer&) = delete;
  ConversationMarkListSynchronizer& operator=(const ConversationMarkListSynchronizer&) = delete;

  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationInfoSupplement> supplement, std::weak_ptr<ConversationStorage> storage);
  // Ends the run under way; its answers are dropped.
  void Uninit();

  void SynchronizeConversationMarkList();
  bool is_running() const { return is_running_; }

 private:
  using ItemMap = std::map<im::ConversationKey, im::ConversationItem>;

  void OnGetLastTimestamp(uint64_t run, int32_t code, const std::string& message, uint64_t value);
  void SendSynchronizeConversationMarkListRequest(uint64_t run, uint64_t cursor);
  void HandeSynchronizeConversationMarkListResponse(uint64_t run, int32_t code, const std::string& message,
                                                    im::basic::NQCopyOnWriteBuffer body);
  void ProcessConversationItemList(uint64_t run, ConversationMarkListPage page);
  void OnConvertConversationItemTinyID(uint64_t run, ConversationMarkListPage page,
                                       const std::map<uint64_t, std::string>& user_ids);
  void OnGetLocalConversationList(uint64_t run, ConversationMarkListPage page, ItemMap items, int32_t code,
                                  const std::string& message, ConversationList conversations);
  void SupplyConversationInfo(const ConversationList& conversations);
  void OnSupplyConversationInfo(int32_t code, const std::string& message, ConversationList conversations);
  // The page in hand is merged: the next page, or the end of the run.
  void OnPageMerged(uint64_t run, const ConversationMarkListPage& page);
  void EndRun();

  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationInfoSupplement> conversation_supplement_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool is_running_ = false;
  uint64_t run_ = 0;
  uint64_t last_timestamp_ = 0;
  uint32_t request_count_ = 0;

  base::WeakPtrFactory<ConversationMarkListSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_MARK_LIST_SYNCHRONIZER_H_
