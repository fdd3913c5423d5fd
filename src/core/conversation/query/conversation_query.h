// ConversationQuery: the three list reads of the conversation module: the
// app's filtered and paged list, conversations by key, and the pinned
// conversations. Each takes rows from ConversationStorage, completes them
// through ConversationInfoSupplement and, for the filtered list, lays the
// in-memory cache's newer copies over them (re-sorting and taking the
// cursor again when any was laid over). Overlapping identical filter reads
// share one task; every waiting caller gets its own copies.
//
// A failing table read is passed on with its code: it is never answered as
// an empty list with code 0.
//
// Logic thread only; callbacks handed to other components are bound to a
// weak reference. Owned (shared) by ConversationManager, whose delegates
// outlive it.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/query/conversation_list_by_filter_task.h"
#include "core/conversation/query/conversation_list_by_keys_task.h"
#include "core/conversation/query/conversation_query_cache_delegate.h"
#include "core/conversation/query/conversation_query_delegate.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "platform/base/weak_ptr.h"

class ConversationInfoSupplement;
class ConversationStorage;

class ConversationQuery {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using FilterCallback = ConversationListByFilterTask::Callback;
  using ListCallback = ConversationListByKeysTask::Callback;

  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int32_t kInterruptedCode = 7009;

  ConversationQuery();
  virtual ~ConversationQuery();
  ConversationQuery(const ConversationQuery&) = delete;
  ConversationQuery& operator=(const ConversationQuery&) = delete;

  void SetDelegate(ConversationQueryCacheDelegate* delegate) { delegate_ = delegate; }
  void SetQueryResultDelegate(ConversationQueryDelegate* delegate) { result_delegate_ = delegate; }
  void SetConversationInfoSupplement(std::weak_ptr<ConversationInfoSupplement> supplement) {
    conversation_info_supplement_ = std::move(supplement);
  }
  void SetConversationStorage(std::weak_ptr<ConversationStorage> storage) {
    conversation_storage_ = std::move(storage);
  }

  void Init() {}
  // Ends every running filter task with 7009 "interrupt by uninit".
  void Uninit();

  // One page by |filter|; a count of 0 answers (0, "OK", none, 0, true) at
  // once, a page without rows (0, "no conversation"). Without a callback
  // nothing happens.
  void GetConversationList(const im::ConversationListFilter& filter, FilterCallback callback);
  // The stored conversations of |keys| (with |create_if_missing| an empty
  // one for each key the table lacks), supplied by |supply_conversation_type|;
  // the callback gets the shared objects themselves and may be empty.
  void GetConversationListByKeys(const std::vector<im::ConversationKey>& keys, uint32_t supply_conversation_type,
                                 bool create_if_missing, ListCallback callback);
  // The pinned conversations, supplied, in the table's order.
  void GetPinConversationList(ListCallback callback);

 private:
  using FilterTaskPtr = std::shared_ptr<ConversationListByFilterTask>;
  using KeysTaskPtr = std::shared_ptr<ConversationListByKeysTask>;

  bool IsRunning(const FilterTaskPtr& task) const;
  void OnGetConversationGroupID(FilterTaskPtr task, int32_t code, const std::string& message, int64_t group_id);
  void ReadTable(const FilterTaskPtr& task, const im::ConversationListFilter& filter);
  void OnGetConversationListByFilter(FilterTaskPtr task, int32_t code, const std::string& message,
                                     ConversationList conversations, uint64_t next_sequence, bool is_finished);
  void OnSupplyFilterTask(FilterTaskPtr task, int32_t code, const std::string& message,
                          ConversationList conversations);
  void EndFilterTask(const FilterTaskPtr& task, int32_t code, const std::string& message);
  void FinishFilterTask(const FilterTaskPtr& task);
  // Removes |task| from the running tasks, if it is still the one listed.
  void EraseFilterTask(const FilterTaskPtr& task);

  void OnGetConversationListByKeys(KeysTaskPtr task, int32_t code, const std::string& message,
                                   ConversationList conversations);
  void OnSupplyKeysTask(KeysTaskPtr task, int32_t code, const std::string& message, ConversationList conversations);
  void EndKeysTask(const KeysTaskPtr& task, int32_t code, const std::string& message);

  void OnGetPinConversationList(ListCallback callback, int32_t code, const std::string& message,
                                ConversationList conversations);
  void OnSupplyPinned(ListCallback callback, int32_t code, const std::string& message,
                      ConversationList conversations);
  void EndPinned(ListCallback callback, int32_t code, const std::string& message, ConversationList conversations);

  // Lays the cache's objects over |list|; true when any was laid over.
  bool OverlayCache(ConversationList* list);

  ConversationQueryCacheDelegate* delegate_ = nullptr;
  ConversationQueryDelegate* result_delegate_ = nullptr;
  std::weak_ptr<ConversationInfoSupplement> conversation_info_supplement_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  std::map<im::ConversationListFilter, FilterTaskPtr> filter_tasks_;

  base::WeakPtrFactory<ConversationQuery> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_QUERY_H_
