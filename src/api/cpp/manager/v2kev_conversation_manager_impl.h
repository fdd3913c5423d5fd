// V2KEVConversationManagerImpl: the conversation manager of the C++
// interface. It owns no conversation state: each method checks its
// arguments (failing at once with 6017 on the calling thread), turns IDs,
// filters and texts into engine form, calls one im::IMEngine operation and
// posts the converted answer to the main queue, where the app's callback is
// called only if it still exists. The conversation records live in the
// engine's conversation module.
//
// Threads: methods on any thread; answers are converted on the engine's
// logic thread. Owned by V2KEVManagerImpl; keeps the engine observer weakly,
// for the listener registrations only.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_CONVERSATION_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_CONVERSATION_MANAGER_IMPL_H_

#include <memory>

#include "nerova/V2KEVConversationManager.h"

class V2KEVEngineObserver;

class V2KEVConversationManagerImpl : public V2KEVConversationManager {
 public:
  explicit V2KEVConversationManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVConversationManagerImpl() override;

  void AddConversationListener(V2KEVConversationListener* listener) override;
  void RemoveConversationListener(V2KEVConversationListener* listener) override;
  void GetConversationList(uint64_t nextSeq, uint32_t count,
                           V2KEVValueCallback<V2KEVConversationResult>* callback) override;
  void GetConversation(const V2KEVString& conversationID, V2KEVValueCallback<V2KEVConversation>* callback) override;
  void GetConversationList(const NQV2KEVStringVector& conversationIDList,
                           V2KEVValueCallback<NQV2KEVConversationVector>* callback) override;
  void GetConversationListByFilter(const V2KEVConversationListFilter& filter, uint64_t nextSeq, uint32_t count,
                                   V2KEVValueCallback<V2KEVConversationResult>* callback) override;
  void DeleteConversation(const V2KEVString& conversationID, V2KEVCallback* callback) override;
  void DeleteConversationList(const NQV2KEVStringVector& conversationIDList, bool clearMessage,
                              V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;
  void SetConversationDraft(const V2KEVString& conversationID, const V2KEVString& draftText,
                            V2KEVCallback* callback) override;
  void SetConversationCustomData(const NQV2KEVStringVector& conversationIDList, const V2KEVBuffer& customData,
                                 V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;
  void PinConversation(const V2KEVString& conversationID, bool isPinned, V2KEVCallback* callback) override;
  void MarkConversation(const NQV2KEVStringVector& conversationIDList, uint64_t markType, bool enableMark,
                        V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;
  void GetTotalUnreadMessageCount(V2KEVValueCallback<uint64_t>* callback) override;
  void GetUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter,
                                     V2KEVValueCallback<uint64_t>* callback) override;
  void SubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) override;
  void UnsubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) override;
  void CleanConversationUnreadMessageCount(const V2KEVString& conversationID, uint64_t cleanTimestamp,
                                           uint64_t cleanSequence, V2KEVCallback* callback) override;
  void CreateConversationGroup(const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
                               V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;
  void GetConversationGroupList(V2KEVValueCallback<NQV2KEVStringVector>* callback) override;
  void DeleteConversationGroup(const V2KEVString& groupName, V2KEVCallback* callback) override;
  void RenameConversationGroup(const V2KEVString& oldName, const V2KEVString& newName,
                               V2KEVCallback* callback) override;
  void AddConversationsToGroup(const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
                               V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;
  void DeleteConversationsFromGroup(const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
                                    V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) override;

 private:
  std::weak_ptr<V2KEVEngineObserver> observer_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_CONVERSATION_MANAGER_IMPL_H_
