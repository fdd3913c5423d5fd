// V2KEVConversationManager: the conversation list of the exported C++
// interface: paged and filtered lists, lookups by conversation ID, deleting
// conversations, drafts, custom data, pins, marks, unread totals with their
// subscriptions, clearing unread counts, and conversation groups (named
// groupings of conversations). The app takes the one instance from
// V2KEVManager::GetConversationManager().
//
// Conversation IDs are "c2c_" followed by the peer's user ID or "group_"
// followed by the group ID.
//
// Threads: every method may be called on any thread and returns at once.
// Results reach the callback on the main queue, never inside the call; an
// argument error found by the manager itself is reported at once, on the
// calling thread, with code 6017. A null callback receives nothing. Errors of
// the engine (6013 before InitSDK, 6014 before login for the operations that
// need a login, the server's codes) reach OnError unchanged. The reads of the
// stored conversations and unread counts need no login: before one they
// answer 7010, the user's database not being open.
//
// The list and the server: the lists and unread counts are those this
// device has stored. After every login the library synchronises them with
// the server (V2KEVConversationListener::OnSyncServerStart, then
// OnSyncServerFinish or OnSyncServerFailed); what the synchronisation adds
// or changes is reported through OnNewConversation and
// OnConversationChanged. A question asked before OnSyncServerFinish, even
// from the login's callback, answers what the device held then: on a new
// device, an empty list and no unread messages. An app that shows the whole
// list asks for it on OnSyncServerFinish, or keeps it current from those
// events.
//
// Ownership: the manager lives until the process ends; listeners and
// callbacks stay the app's (see V2KEVCallback.h for their lifetime rules).
#ifndef NEROVA_V2KEV_CONVERSATION_MANAGER_H_
#define NEROVA_V2KEV_CONVERSATION_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVConversationListener.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVConversationManager {
 public:
  virtual ~V2KEVConversationManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing. V2KEVManager::UnInitSDK removes every listener.
  virtual void AddConversationListener(V2KEVConversationListener* listener) = 0;
  virtual void RemoveConversationListener(V2KEVConversationListener* listener) = 0;

  // One page of the whole list, in the library's order (pinned conversations
  // first, then by latest activity): |nextSeq| 0 for the first page, then the
  // nextSeq of the previous result, until isFinished. 6017 "invalid count"
  // for |count| 0. Complete once the synchronisation after login has
  // finished (OnSyncServerFinish; see "The list and the server" above).
  virtual void GetConversationList(uint64_t nextSeq, uint32_t count,
                                   V2KEVValueCallback<V2KEVConversationResult>* callback) = 0;
  // 6017 "invalid conversationID" for an empty ID.
  virtual void GetConversation(const V2KEVString& conversationID,
                               V2KEVValueCallback<V2KEVConversation>* callback) = 0;
  // The conversations found, in the library's order; unknown IDs are missing.
  // 6017 "conversationIDList cannot be empty".
  virtual void GetConversationList(const NQV2KEVStringVector& conversationIDList,
                                   V2KEVValueCallback<NQV2KEVConversationVector>* callback) = 0;
  // As the page form, for the conversations |filter| selects. 6017 "count
  // cannot be 0".
  virtual void GetConversationListByFilter(const V2KEVConversationListFilter& filter, uint64_t nextSeq,
                                           uint32_t count, V2KEVValueCallback<V2KEVConversationResult>* callback) = 0;
  // Deletes the conversation and its local messages; the first
  // per-conversation error becomes OnError. 6017 "conversationID is empty".
  virtual void DeleteConversation(const V2KEVString& conversationID, V2KEVCallback* callback) = 0;
  // One result per conversation; the call succeeds as a whole even when an
  // entry carries an error. |clearMessage|: clear the local messages too.
  virtual void DeleteConversationList(const NQV2KEVStringVector& conversationIDList, bool clearMessage,
                                      V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
  // An empty |draftText| clears the draft. 6017 "conversationID is empty".
  virtual void SetConversationDraft(const V2KEVString& conversationID, const V2KEVString& draftText,
                                    V2KEVCallback* callback) = 0;
  // 6017 "conversationIDList is invalid" for an empty list.
  virtual void SetConversationCustomData(const NQV2KEVStringVector& conversationIDList,
                                         const V2KEVBuffer& customData,
                                         V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
  // 6017 "conversationID is empty".
  virtual void PinConversation(const V2KEVString& conversationID, bool isPinned, V2KEVCallback* callback) = 0;
  // Sets (|enableMark| true) or clears the mark bits of |markType| (a
  // combination of the four lowest bits). 6017 "conversationIDList is
  // invalid", then "markType can not be 0".
  virtual void MarkConversation(const NQV2KEVStringVector& conversationIDList, uint64_t markType, bool enableMark,
                                V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
  // The unread total of every conversation. The first call after a login
  // also starts the reports of its changes
  // (V2KEVConversationListener::OnTotalUnreadMessageCountChanged).
  //
  // Unread totals (this call and GetUnreadMessageCountByFilter) are counted
  // once for every question and subscription together, after a short
  // coalescing delay that lets a burst of changes settle (at most about a
  // second): the first question after a login, or after a change, answers
  // only then. A question within a second of a count that nothing has
  // changed since is answered from it at once. Like the list, the totals
  // include what the server holds once OnSyncServerFinish was reported.
  virtual void GetTotalUnreadMessageCount(V2KEVValueCallback<uint64_t>* callback) = 0;
  // The unread total of the conversations |filter| selects, counted as
  // above. 6017 "one of type, conversationGroup and markType fields of the
  // filter must be set" for an empty filter.
  virtual void GetUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter,
                                             V2KEVValueCallback<uint64_t>* callback) = 0;
  // Changes of the filter's total reach
  // V2KEVConversationListener::OnUnreadMessageCountChangedByFilter. An empty
  // filter is ignored.
  virtual void SubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) = 0;
  virtual void UnsubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) = 0;
  // "c2c_<user>": read up to |cleanTimestamp|; "group_<group>": read up to
  // |cleanSequence|; "c2c" or "c2c_": every one-to-one conversation; "group"
  // or "group_": every group conversation; the empty ID: every conversation
  // (refused while an earlier clear-all runs, and within a second of the
  // last one). Anything else: 6017 "invalid conversationID".
  virtual void CleanConversationUnreadMessageCount(const V2KEVString& conversationID, uint64_t cleanTimestamp,
                                                   uint64_t cleanSequence, V2KEVCallback* callback) = 0;
  // 6017 "groupName is empty".
  virtual void CreateConversationGroup(const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
                                       V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
  virtual void GetConversationGroupList(V2KEVValueCallback<NQV2KEVStringVector>* callback) = 0;
  // 6017 "groupName is empty".
  virtual void DeleteConversationGroup(const V2KEVString& groupName, V2KEVCallback* callback) = 0;
  // 6017 "oldName is empty", then "newName is empty".
  virtual void RenameConversationGroup(const V2KEVString& oldName, const V2KEVString& newName,
                                       V2KEVCallback* callback) = 0;
  // 6017 "groupName is empty", then "conversationIDList is invalid".
  virtual void AddConversationsToGroup(const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
                                       V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
  virtual void DeleteConversationsFromGroup(
      const V2KEVString& groupName, const NQV2KEVStringVector& conversationIDList,
      V2KEVValueCallback<NQV2KEVConversationOperationResultVector>* callback) = 0;
};

#endif  // NEROVA_V2KEV_CONVERSATION_MANAGER_H_
