// IMEngineImpl: the conversation operations of the facade. Each moves to the
// logic thread, refuses the call before Init (6013) or, where the operation
// needs a user, without a login (6014), logs the call and hands it to the
// conversation module. Draft text and custom data are never logged: their
// lengths are.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/answer_once.h"
#include "core/engine/core/im_engine_impl.h"
#include "core/engine/module/conversation_module.h"
#include "core/foundation/log/logger.h"
#include "core/services/report/data_report.h"

namespace {

constexpr uint32_t kMarkApiID = 1901;
constexpr uint32_t kMarkApiFamily = 19;

using ConversationList = std::vector<std::unique_ptr<im::Conversation>>;
using ResultList = std::vector<im::ConversationOperationResult>;

std::string JoinKeys(const std::vector<im::ConversationKey>& keys) {
  std::string text;
  for (const auto& key : keys) {
    if (!text.empty()) text += ", ";
    text += key.ToString();
  }
  return text;
}

std::string JoinNumbers(const std::set<uint64_t>& numbers) {
  std::string text;
  for (uint64_t number : numbers) {
    if (!text.empty()) text += ", ";
    text += std::to_string(number);
  }
  return text;
}

ConversationModule::OperationResultCallback WrapResults(im::IMValueCallback<ResultList> callback) {
  return base::BindOnce(
      [](AnswerOnce<ResultList> answer, int32_t code, const std::string& message, const ResultList& results) {
        answer.Run(code, message, results);
      },
      AnswerOnce<ResultList>(std::move(callback)));
}

ResultCallback WrapDone(im::IMCallback callback) {
  return base::BindOnce([](AnswerOnce<> answer, int32_t code, const std::string& message) { answer.Run(code, message); },
                        AnswerOnce<>(std::move(callback)));
}

}  // namespace

void IMEngineImpl::GetConversationList(const im::ConversationListFilter& filter,
                                       im::IMConversationPageCallback callback) {
  if (PostToLogicThread("GetConversationList", &IMEngineImpl::GetConversationList, filter, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationList")) {
    if (callback) callback(kNotInitializedCode, "not initialized", {}, 0, false);
    return;
  }
  if (!callback) return;
  conversation_->GetConversationList(
      filter, base::BindOnce(
                  [](im::IMConversationPageCallback callback, int32_t code, const std::string& message,
                     ConversationList conversations, uint64_t next_sequence, bool is_finished) {
                    callback(code, message, conversations, next_sequence, is_finished);
                  },
                  std::move(callback)));
}

void IMEngineImpl::PinConversation(const im::ConversationKey& key, bool is_place_head, im::IMCallback callback) {
  if (PostToLogicThread("PinConversation", &IMEngineImpl::PinConversation, key, is_place_head, std::move(callback))) {
    return;
  }
  if (!CheckInited("PinConversation")) {
    if (callback) callback(kNotInitializedCode, "not initialized");
    return;
  }
  if (!CheckLogin("PinConversation")) {
    if (callback) callback(kNotLoginCode, "not login");
    return;
  }
  NEROVA_LOG(kLogInfo, "conversation_key:%s|is_place_head:%s", key.ToString().c_str(),
             is_place_head ? "true" : "false");
  conversation_->PinConversation(key, is_place_head, WrapDone(std::move(callback)));
}

void IMEngineImpl::DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_message,
                                          im::IMValueCallback<ResultList> callback) {
  if (PostToLogicThread("DeleteConversationList", &IMEngineImpl::DeleteConversationList, keys, clear_message,
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("DeleteConversationList")) {
    if (callback) callback(kNotInitializedCode, "not initialized", {});
    return;
  }
  if (!CheckLogin("DeleteConversationList")) {
    if (callback) callback(kNotLoginCode, "not login", {});
    return;
  }
  NEROVA_LOG(kLogInfo, "conversation_key_list:%s|clear_message:%s", JoinKeys(keys).c_str(),
             clear_message ? "true" : "false");
  conversation_->DeleteConversationList(keys, clear_message, WrapResults(std::move(callback)));
}

void IMEngineImpl::SetDraftMessage(const im::ConversationKey& key, std::shared_ptr<im::DraftMessage> draft,
                                   im::IMCallback callback) {
  if (PostToLogicThread("SetDraftMessage", &IMEngineImpl::SetDraftMessage, key, std::move(draft),
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("SetDraftMessage")) {
    if (callback) callback(kNotInitializedCode, "not initialized");
    return;
  }
  if (!CheckLogin("SetDraftMessage")) {
    if (callback) callback(kNotLoginCode, "not login");
    return;
  }
  // The draft's text stays out of the log.
  NEROVA_LOG(kLogInfo, "conversation_key:%s|draft custom_info size:%zu", key.ToString().c_str(),
             draft ? draft->custom_info.size() : size_t{0});
  conversation_->SetDraftMessage(key, draft ? draft->Clone() : nullptr, WrapDone(std::move(callback)));
}

void IMEngineImpl::MarkConversation(const std::vector<im::ConversationKey>& keys, const std::set<uint64_t>& mark_types,
                                    bool enable_mark, im::IMValueCallback<ResultList> callback) {
  if (PostToLogicThread("MarkConversation", &IMEngineImpl::MarkConversation, keys, mark_types, enable_mark,
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("MarkConversation")) {
    if (callback) callback(kNotInitializedCode, "not initialized", {});
    return;
  }
  if (!CheckLogin("MarkConversation")) {
    if (callback) callback(kNotLoginCode, "not login", {});
    return;
  }
  DataReport::GetInstance()->ReportAPICall(kMarkApiID, kMarkApiFamily);
  NEROVA_LOG(kLogInfo, "enable_mark:%s|conversation_key_list:<%s>|mark_type_list:<%s>", enable_mark ? "true" : "false",
             JoinKeys(keys).c_str(), JoinNumbers(mark_types).c_str());
  conversation_->MarkConversation(keys, mark_types, enable_mark, WrapResults(std::move(callback)));
}

void IMEngineImpl::SetConversationCustomData(const std::vector<im::ConversationKey>& keys,
                                             const std::string& custom_data,
                                             im::IMValueCallback<ResultList> callback) {
  if (PostToLogicThread("SetConversationCustomData", &IMEngineImpl::SetConversationCustomData, keys, custom_data,
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("SetConversationCustomData")) {
    if (callback) callback(kNotInitializedCode, "not initialized", {});
    return;
  }
  if (!CheckLogin("SetConversationCustomData")) {
    if (callback) callback(kNotLoginCode, "not login", {});
    return;
  }
  NEROVA_LOG(kLogInfo, "conversation_key_list:<%s>|custom_data size:%zu", JoinKeys(keys).c_str(), custom_data.size());
  conversation_->SetConversationCustomData(keys, custom_data, WrapResults(std::move(callback)));
}

void IMEngineImpl::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                         im::IMUnreadCountCallback callback) {
  if (PostToLogicThread("GetUnreadMessageCount", &IMEngineImpl::GetUnreadMessageCount, filter, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetUnreadMessageCount")) {
    // The failure carries a default filter, not the caller's.
    if (callback) callback(kNotInitializedCode, "not initialized", im::ConversationListFilter(), 0);
    return;
  }
  NEROVA_LOG(kLogInfo, "Get unread message count by filter:%s", filter.ToString().c_str());
  if (!callback) return;
  conversation_->GetUnreadMessageCount(
      filter, base::BindOnce(
                  [](im::IMUnreadCountCallback callback, int32_t code, const std::string& message,
                     const im::ConversationListFilter& filter, uint64_t count) {
                    callback(code, message, filter, count);
                  },
                  std::move(callback)));
}

void IMEngineImpl::SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (PostToLogicThread("SubscribeUnreadMessageCount", &IMEngineImpl::SubscribeUnreadMessageCount, filter)) return;
  NEROVA_LOG(kLogInfo, "Subscribe unread message count by filter:%s", filter.ToString().c_str());
  conversation_->SubscribeUnreadMessageCount(filter);
}

void IMEngineImpl::UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (PostToLogicThread("UnsubscribeUnreadMessageCount", &IMEngineImpl::UnsubscribeUnreadMessageCount, filter)) {
    return;
  }
  NEROVA_LOG(kLogInfo, "Unsubscribe unread message count by filter:%s", filter.ToString().c_str());
  conversation_->UnsubscribeUnreadMessageCount(filter);
}
