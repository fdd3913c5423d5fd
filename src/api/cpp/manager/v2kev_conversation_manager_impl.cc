#include "api/cpp/manager/v2kev_conversation_manager_impl.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/engine/im_engine.h"

namespace {

constexpr char kConversationManagerImplFile[] = "V2KEVConversationManagerImpl.cpp";
constexpr int kInvalidParamCode = 6017;
// The engine answered success without the conversation the interface
// promises with every success.
constexpr int kNoConversationCode = 7012;

using OperationResultCallback = V2KEVValueCallback<NQV2KEVConversationOperationResultVector>;
using EngineOperationResults = im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>;
using EnginePage = im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool>;

// An argument error: reported at once on the calling thread, not logged.
template <typename Callback>
void Reject(Callback* callback, const char* text) {
  if (callback != nullptr) callback->OnError(kInvalidParamCode, text);
}

template <typename Callback>
void PostError(const v2kev::ObjectRef<Callback>& ref, int code, const std::string& message) {
  V2KEVString text = ConvertToV2KEVString(message);
  v2kev::PostToCallback(kConversationManagerImplFile, ref, [code, text](Callback* cb) { cb->OnError(code, text); });
}

template <typename T>
void PostValue(const v2kev::ObjectRef<V2KEVValueCallback<T>>& ref, T value) {
  v2kev::PostToCallback(kConversationManagerImplFile, ref, [value = std::move(value)](V2KEVValueCallback<T>* cb) { cb->OnSuccess(value); });
}

im::IMResultCallback<> PlainAnswer(V2KEVCallback* callback) {
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message) {
    if (code != 0) return PostError(ref, code, message);
    v2kev::PostToCallback(kConversationManagerImplFile, ref, [](V2KEVCallback* cb) { cb->OnSuccess(); });
  };
}

EngineOperationResults OperationResultsAnswer(OperationResultCallback* callback) {
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message, const std::vector<im::ConversationOperationResult>& results) {
    if (ref.object == nullptr) return;
    if (code != 0) return PostError(ref, code, message);
    PostValue(ref, ConvertToNQV2KEVConversationOperationResultVector(results));
  };
}

EnginePage PageAnswer(V2KEVValueCallback<V2KEVConversationResult>* callback) {
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Conversation>> list,
               uint64_t next_seq, bool finished) {
    if (ref.object == nullptr) return;
    if (code != 0) return PostError(ref, code, message);
    V2KEVConversationResult result;
    result.nextSeq = next_seq;
    result.isFinished = finished;
    result.conversationList = ConvertToNQV2KEVConversationVector(list);
    PostValue(ref, std::move(result));
  };
}

im::IMResultCallback<const im::ConversationListFilter&, uint64_t> CountAnswer(V2KEVValueCallback<uint64_t>* callback) {
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message, const im::ConversationListFilter&, uint64_t count) {
    if (code != 0) return PostError(ref, code, message);
    PostValue(ref, count);
  };
}

// Empty as the engine sees it: nothing that selects conversations is set.
bool IsEmptyFilter(const V2KEVConversationListFilter& filter) {
  return ConvertToIMConversationListFilter(filter).IsNull();
}

}  // namespace

V2KEVConversationManagerImpl::V2KEVConversationManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer)
    : observer_(observer) {}

V2KEVConversationManagerImpl::~V2KEVConversationManagerImpl() = default;

void V2KEVConversationManagerImpl::AddConversationListener(V2KEVConversationListener* listener) {
  if (auto observer = observer_.lock()) observer->AddConversationListener(listener);
}

void V2KEVConversationManagerImpl::RemoveConversationListener(V2KEVConversationListener* listener) {
  if (auto observer = observer_.lock()) observer->RemoveConversationListener(listener);
}

void V2KEVConversationManagerImpl::GetConversationList(uint64_t nextSeq, uint32_t count,
                                                       V2KEVValueCallback<V2KEVConversationResult>* callback) {
  if (count == 0) return Reject(callback, "invalid count");
  im::ConversationListFilter filter;
  filter.last_sequence = nextSeq;
  filter.count = count;
  im::IMEngine::GetInstance()->GetConversationList(filter, PageAnswer(callback));
}

void V2KEVConversationManagerImpl::GetConversation(const V2KEVString& conversationID,
                                                   V2KEVValueCallback<V2KEVConversation>* callback) {
  if (conversationID.Empty()) return Reject(callback, "invalid conversationID");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetConversationInfo(
      ConvertToIMConversationKey(conversationID),
      [ref](int32_t code, const std::string& message, std::unique_ptr<im::Conversation> conversation) {
        if (ref.object == nullptr) return;
        if (code != 0) return PostError(ref, code, message);
        if (!conversation) return PostError(ref, kNoConversationCode, "conversation not found");
        PostValue(ref, ConvertToV2KEVConversation(*conversation));
      });
}

void V2KEVConversationManagerImpl::GetConversationList(const NQV2KEVStringVector& conversationIDList,
                                                       V2KEVValueCallback<NQV2KEVConversationVector>* callback) {
  if (conversationIDList.Empty()) return Reject(callback, "conversationIDList cannot be empty");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetConversationInfoList(
      ConvertToIMConversationKeyList(conversationIDList),
      [ref](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Conversation>> list) {
        if (ref.object == nullptr) return;
        if (code != 0) return PostError(ref, code, message);
        PostValue(ref, ConvertToNQV2KEVConversationVector(list));
      });
}

void V2KEVConversationManagerImpl::GetConversationListByFilter(const V2KEVConversationListFilter& filter,
                                                               uint64_t nextSeq, uint32_t count,
                                                               V2KEVValueCallback<V2KEVConversationResult>* callback) {
  if (count == 0) return Reject(callback, "count cannot be 0");
  im::ConversationListFilter engine_filter = ConvertToIMConversationListFilter(filter);
  engine_filter.last_sequence = nextSeq;
  engine_filter.count = count;
  im::IMEngine::GetInstance()->GetConversationList(engine_filter, PageAnswer(callback));
}

void V2KEVConversationManagerImpl::DeleteConversation(const V2KEVString& conversationID, V2KEVCallback* callback) {
  if (conversationID.Empty()) return Reject(callback, "conversationID is empty");
  auto ref = v2kev::Capture(callback);
  // The conversation goes with its local messages; the one conversation's
  // own result decides the answer.
  im::IMEngine::GetInstance()->DeleteConversationList(
      {ConvertToIMConversationKey(conversationID)}, true,
      [ref](int32_t code, const std::string& message, const std::vector<im::ConversationOperationResult>& results) {
        if (code != 0) return PostError(ref, code, message);
        if (!results.empty() && results.front().result_code != 0) {
          return PostError(ref, static_cast<int>(results.front().result_code), results.front().result_info);
        }
        v2kev::PostToCallback(kConversationManagerImplFile, ref, [](V2KEVCallback* cb) { cb->OnSuccess(); });
      });
}

void V2KEVConversationManagerImpl::DeleteConversationList(const NQV2KEVStringVector& conversationIDList,
                                                          bool clearMessage, OperationResultCallback* callback) {
  im::IMEngine::GetInstance()->DeleteConversationList(ConvertToIMConversationKeyList(conversationIDList),
                                                      clearMessage, OperationResultsAnswer(callback));
}

void V2KEVConversationManagerImpl::SetConversationDraft(const V2KEVString& conversationID,
                                                        const V2KEVString& draftText, V2KEVCallback* callback) {
  if (conversationID.Empty()) return Reject(callback, "conversationID is empty");
  // No draft at all clears the conversation's draft.
  std::unique_ptr<im::DraftMessage> draft;
  if (!draftText.Empty()) {
    draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = ConvertToStdString(draftText);
  }
  im::IMEngine::GetInstance()->SetDraftMessage(ConvertToIMConversationKey(conversationID), std::move(draft),
                                               PlainAnswer(callback));
}

void V2KEVConversationManagerImpl::SetConversationCustomData(const NQV2KEVStringVector& conversationIDList,
                                                             const V2KEVBuffer& customData,
                                                             OperationResultCallback* callback) {
  if (conversationIDList.Empty()) return Reject(callback, "conversationIDList is invalid");
  im::IMEngine::GetInstance()->SetConversationCustomData(ConvertToIMConversationKeyList(conversationIDList),
                                                         ConvertToStdString(customData),
                                                         OperationResultsAnswer(callback));
}

void V2KEVConversationManagerImpl::PinConversation(const V2KEVString& conversationID, bool isPinned,
                                                   V2KEVCallback* callback) {
  if (conversationID.Empty()) return Reject(callback, "conversationID is empty");
  im::IMEngine::GetInstance()->PinConversation(ConvertToIMConversationKey(conversationID), isPinned,
                                               PlainAnswer(callback));
}

void V2KEVConversationManagerImpl::MarkConversation(const NQV2KEVStringVector& conversationIDList, uint64_t markType,
                                                    bool enableMark, OperationResultCallback* callback) {
  if (conversationIDList.Empty()) return Reject(callback, "conversationIDList is invalid");
  if (markType == 0) return Reject(callback, "markType can not be 0");
  // The engine checks the bits; the combination travels as one value.
  im::IMEngine::GetInstance()->MarkConversation(ConvertToIMConversationKeyList(conversationIDList),
                                                std::set<uint64_t>{markType}, enableMark,
                                                OperationResultsAnswer(callback));
}

void V2KEVConversationManagerImpl::GetTotalUnreadMessageCount(V2KEVValueCallback<uint64_t>* callback) {
  im::IMEngine::GetInstance()->GetUnreadMessageCount(im::ConversationListFilter(), CountAnswer(callback));
}

void V2KEVConversationManagerImpl::GetUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter,
                                                                 V2KEVValueCallback<uint64_t>* callback) {
  if (IsEmptyFilter(filter)) {
    return Reject(callback, "one of type, conversationGroup and markType fields of the filter must be set");
  }
  im::IMEngine::GetInstance()->GetUnreadMessageCount(ConvertToIMConversationListFilter(filter),
                                                     CountAnswer(callback));
}

void V2KEVConversationManagerImpl::SubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) {
  if (IsEmptyFilter(filter)) return;
  im::IMEngine::GetInstance()->SubscribeUnreadMessageCount(ConvertToIMConversationListFilter(filter));
}

void V2KEVConversationManagerImpl::UnsubscribeUnreadMessageCountByFilter(const V2KEVConversationListFilter& filter) {
  if (IsEmptyFilter(filter)) return;
  im::IMEngine::GetInstance()->UnsubscribeUnreadMessageCount(ConvertToIMConversationListFilter(filter));
}

void V2KEVConversationManagerImpl::CleanConversationUnreadMessageCount(const V2KEVString& conversationID,
                                                                       uint64_t cleanTimestamp,
                                                                       uint64_t cleanSequence,
                                                                       V2KEVCallback* callback) {
  const im::ConversationKey key = ConvertToIMConversationKey(conversationID);
  im::IMEngine* engine = im::IMEngine::GetInstance();
  switch (key.conversation_type) {
    case 3:  // the empty ID: every conversation
      return engine->ClearAllUnreadMessage(true, true, PlainAnswer(callback));
    case 1:
      if (key.conversation_id.empty()) return engine->ClearAllUnreadMessage(true, false, PlainAnswer(callback));
      return engine->SetC2CMessageRead(key.conversation_id, cleanTimestamp, PlainAnswer(callback));
    case 2:
      if (key.conversation_id.empty()) return engine->ClearAllUnreadMessage(false, true, PlainAnswer(callback));
      return engine->SetGroupMessageRead(key.conversation_id, cleanSequence, PlainAnswer(callback));
    default:
      v2kev::LogError(kConversationManagerImplFile, "CleanConversationUnreadMessageCount", __LINE__, "invalid conversationID");
      return Reject(callback, "invalid conversationID");
  }
}

void V2KEVConversationManagerImpl::CreateConversationGroup(const V2KEVString& groupName,
                                                           const NQV2KEVStringVector& conversationIDList,
                                                           OperationResultCallback* callback) {
  if (groupName.Empty()) return Reject(callback, "groupName is empty");
  im::IMEngine::GetInstance()->CreateConversationGroup(
      ConvertToStdString(groupName), ConvertToIMConversationKeyList(conversationIDList),
      OperationResultsAnswer(callback));
}

void V2KEVConversationManagerImpl::GetConversationGroupList(V2KEVValueCallback<NQV2KEVStringVector>* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetConversationGroupList(
      [ref](int32_t code, const std::string& message, const std::vector<std::string>& names) {
        if (ref.object == nullptr) return;
        if (code != 0) return PostError(ref, code, message);
        PostValue(ref, ConvertToNQV2KEVStringVector(names));
      });
}

void V2KEVConversationManagerImpl::DeleteConversationGroup(const V2KEVString& groupName, V2KEVCallback* callback) {
  if (groupName.Empty()) return Reject(callback, "groupName is empty");
  im::IMEngine::GetInstance()->DeleteConversationGroup(ConvertToStdString(groupName), PlainAnswer(callback));
}

void V2KEVConversationManagerImpl::RenameConversationGroup(const V2KEVString& oldName, const V2KEVString& newName,
                                                           V2KEVCallback* callback) {
  if (oldName.Empty()) return Reject(callback, "oldName is empty");
  if (newName.Empty()) return Reject(callback, "newName is empty");
  im::IMEngine::GetInstance()->RenameConversationGroup(ConvertToStdString(oldName), ConvertToStdString(newName),
                                                       PlainAnswer(callback));
}

void V2KEVConversationManagerImpl::AddConversationsToGroup(const V2KEVString& groupName,
                                                           const NQV2KEVStringVector& conversationIDList,
                                                           OperationResultCallback* callback) {
  if (groupName.Empty()) return Reject(callback, "groupName is empty");
  if (conversationIDList.Empty()) return Reject(callback, "conversationIDList is invalid");
  im::IMEngine::GetInstance()->AddConversationsToGroup(
      ConvertToStdString(groupName), ConvertToIMConversationKeyList(conversationIDList),
      OperationResultsAnswer(callback));
}

void V2KEVConversationManagerImpl::DeleteConversationsFromGroup(const V2KEVString& groupName,
                                                                const NQV2KEVStringVector& conversationIDList,
                                                                OperationResultCallback* callback) {
  if (groupName.Empty()) return Reject(callback, "groupName is empty");
  if (conversationIDList.Empty()) return Reject(callback, "conversationIDList is invalid");
  im::IMEngine::GetInstance()->DeleteConversationsFromGroup(
      ConvertToStdString(groupName), ConvertToIMConversationKeyList(conversationIDList),
      OperationResultsAnswer(callback));
}
