// IMEngineImpl: Messages (the message center). Each operation posts itself to the logic thread,
// runs the engine's checks and hands the request to its module.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/conversation_module.h"
#include "core/engine/module/message_module.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/services/report/data_report.h"

namespace {

// Carries the engine's public message calls from whichever thread makes them to the message
// module. A call made off the logic thread queues the same method with its arguments and returns;
// the queued run enters the method again, now on the logic thread, and goes on to the body. There
// the state and argument checks answer the callback with an error code and stop, or the callback
// is wrapped by ToModule and passed with the request to message_. The order matters: the checks
// and log lines need the callback and the message still in hand, and the handover moves both away.
// The two read-state queries differ, since they return a bool straight from conversation_.
constexpr char kNoCommunityMessageReceipt[] = "The community group does not support message read receipt";
// Used by GetGroupMessageReceipts, while the text above serves SendMessageReceipts and
// GetGroupMessageReadMembers. Each text goes both to the log and into the callback's answer, so
// the log and the caller see the same wording.
constexpr char kNoCommunityGroupReceipt[] = "The community group does not support group read receipt";

// The key text of an owned message for the argument log lines; the empty
// text when the caller passed none.
std::string KeyText(const std::unique_ptr<im::Message>& message) {
  // The null test lets callers log before they know whether a message was given; a null message
  // yields "message_key:" followed by nothing instead of a null dereference.
  return message != nullptr ? message->GetMessageKey().ToString() : std::string();
}

// "conversation_key:<first key's conversation>|message_id_list:,<id>,<id>..."
// (empty for no keys): the messages of a reaction lookup, for its log line.
std::string MessageIDListText(const std::vector<im::MessageKey>& keys) {
  // This guard must come first, because front() on an empty vector is undefined behaviour.
  if (keys.empty()) return std::string();
  // Only the first key's conversation is named, so the text reads correctly when all keys belong
  // to one conversation. Two keys with the IDs a and b give
  // "conversation_key:K|message_id_list:,a,b", where K is the first key's conversation text; the
  // comma comes before each ID, so the list starts with one.
  std::string text = "conversation_key:" + GetConversationKeyOfMessageKey(keys.front()).ToString() + "|message_id_list:";
  // Appended piece by piece: a literal put before a temporary string
  // ("," + id) makes GCC 12 warn of an overlapping copy at -O3.
  for (const im::MessageKey& key : keys) {
    text += ',';
    text += key.GetMessageUniqueID();
  }
  return text;
}

}  // namespace

// Shows the pattern that most methods below follow: hop to the logic thread, check init, check
// login, log, hand over. The result reaches the caller only through the callback, since the method
// itself returns void.
void IMEngineImpl::RevokeMessage(const im::MessageKey& key, const std::string& reason,
                                 im::IMResultCallback<> callback) {
  // False on the second entry, when the queued task runs on the logic thread, so a call is posted
  // at most once. A caller already on the logic thread skips the queue, and its request runs
  // inside its own call.
  if (!OnLogicThread()) {
    // The cast spells out the full signature, which picks one function should the name have
    // several overloads. It has to be kept in step with the declaration: a changed parameter type
    // needs the same change here, or the code stops compiling.
    PostToLogicThread(
        "RevokeMessage",
        static_cast<void (IMEngineImpl::*)(const im::MessageKey&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::RevokeMessage),
        key, reason, std::move(callback));
    // Needed because the callback has just been moved into the task. Falling through would run the
    // checks on the wrong thread with an emptied callback and start the request a second time.
    return;
  }
  // Init is tested before login, so a caller who has done neither hears "not initialized" first.
  // AnswerWith yields void, which lets one return statement both answer the callback and leave the
  // method.
  if (!CheckInited("RevokeMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RevokeMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "message_key:%s|reason:%s", key.ToString().c_str(), reason.c_str());
  // ToModule turns the public callback into the form the module takes and consumes it, so no
  // AnswerWith on this callback may follow. From here on, answering is the module's task.
  message_->RevokeMessage(key, reason, ToModule(std::move(callback)));
}

// Takes ownership of the message and passes it on through both stages: first into the posted task,
// then into the module. The caller's pointer is empty after the call, and the modified message
// comes back as a new owned pointer in the callback.
void IMEngineImpl::ModifyMessage(std::unique_ptr<im::Message> message,
                                 im::IMResultCallback<std::unique_ptr<im::Message>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("ModifyMessage",
                      static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>,
                                                         im::IMResultCallback<std::unique_ptr<im::Message>>)>(
                          &IMEngineImpl::ModifyMessage),
                      std::move(message), std::move(callback));
    return;
  }
  if (!CheckInited("ModifyMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ModifyMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Reached only after both checks pass, so refused calls are not reported. The report is made
  // before the module has worked on the request and so says nothing about its outcome.
  DataReport::GetInstance()->ReportAPICall(1202, 12);
  // The key has to be read before the move below empties the pointer. A null message merely skips
  // the log line here and still goes on to the module, which has to deal with it.
  if (message) NEROVA_LOG(kLogInfo, "%s", message->GetMessageKey().ToString().c_str());
  message_->ModifyMessage(std::move(message), ToModule(std::move(callback)));
}

// The read position in a one-to-one chat is given as a time, whereas SetGroupMessageRead takes a
// sequence number. Both are uint64_t, so the compiler will not notice if one is passed for the
// other.
void IMEngineImpl::SetC2CMessageRead(const std::string& user_id, uint64_t read_time, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetC2CMessageRead",
                      static_cast<void (IMEngineImpl::*)(const std::string&, uint64_t, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetC2CMessageRead),
                      user_id, read_time, std::move(callback));
    return;
  }
  if (!CheckInited("SetC2CMessageRead")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetC2CMessageRead")) return AnswerWith(callback, kNotLoginCode, "not login");
  message_->SetC2CMessageRead(user_id, read_time, ToModule(std::move(callback)));
}

// The position is a message sequence in the group, not a time. It is passed on unchecked, zero
// included, so its meaning at the edges is settled by the module.
void IMEngineImpl::SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence,
                                       im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetGroupMessageRead",
                      static_cast<void (IMEngineImpl::*)(const std::string&, uint64_t, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetGroupMessageRead),
                      group_id, read_sequence, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupMessageRead")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupMessageRead")) return AnswerWith(callback, kNotLoginCode, "not login");
  message_->SetGroupMessageRead(group_id, read_sequence, ToModule(std::move(callback)));
}

// Only the init check stands before the module, so a call made before login still gets through.
// The callback receives owned messages, which makes the receiver responsible for their lifetime.
void IMEngineImpl::GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                            im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetC2CHistoryMessageList",
        static_cast<void (IMEngineImpl::*)(const std::string&, const im::MessageListGetOption&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::GetC2CHistoryMessageList),
        user_id, option, std::move(callback));
    return;
  }
  if (!CheckInited("GetC2CHistoryMessageList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  // The option goes through untouched; limits and defaults for the listing are not applied at this
  // level.
  message_->GetC2CHistoryMessageList(user_id, option, ToModule(std::move(callback)));
}

// Works as GetC2CHistoryMessageList does, also without a login check, but addresses the history by
// group ID. Changes to the rules of one usually belong in the other as well.
void IMEngineImpl::GetGroupHistoryMessageList(
    const std::string& group_id, const im::MessageListGetOption& option,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupHistoryMessageList",
        static_cast<void (IMEngineImpl::*)(const std::string&, const im::MessageListGetOption&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::GetGroupHistoryMessageList),
        group_id, option, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupHistoryMessageList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  message_->GetGroupHistoryMessageList(group_id, option, ToModule(std::move(callback)));
}

// Looks messages up by full key; the two queries that follow do the same by ID and by locator. An
// empty key list is not stopped here and reaches the module as it is.
void IMEngineImpl::QueryLocalMessageByMessageKey(
    const std::vector<im::MessageKey>& keys, im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "QueryLocalMessageByMessageKey",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageKey>&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::QueryLocalMessageByMessageKey),
        keys, std::move(callback));
    return;
  }
  // Init is the sole condition, so the lookup is passed on even when no user is logged in.
  if (!CheckInited("QueryLocalMessageByMessageKey"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  message_->QueryLocalMessageByMessageKey(keys, ToModule(std::move(callback)));
}

// Takes bare ID strings, which carry no conversation with them, unlike the keys of
// QueryLocalMessageByMessageKey. The strings are not checked for being empty or repeated before
// they reach the module.
void IMEngineImpl::QueryLocalMessageByMessageID(
    const std::vector<std::string>& message_ids,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "QueryLocalMessageByMessageID",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::QueryLocalMessageByMessageID),
        message_ids, std::move(callback));
    return;
  }
  if (!CheckInited("QueryLocalMessageByMessageID")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  message_->QueryLocalMessageByMessageID(message_ids, ToModule(std::move(callback)));
}

// Takes locators in place of keys or IDs and delivers its result in the same form as the other two
// queries, a vector of owned messages.
void IMEngineImpl::QueryLocalMessageByMessageLocator(
    const std::vector<im::MessageLocator>& locators,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "QueryLocalMessageByMessageLocator",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageLocator>&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::QueryLocalMessageByMessageLocator),
        locators, std::move(callback));
    return;
  }
  message_->QueryLocalMessageByMessageLocator(locators, ToModule(std::move(callback)));
}

// Answers with a uint32_t and a list of result items. The items arrive by const reference, so a
// receiver that needs them after the callback has returned must copy them.
void IMEngineImpl::SearchLocalMessage(
    const im::MessageSearchParam& param,
    im::IMResultCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SearchLocalMessage",
                      static_cast<void (IMEngineImpl::*)(
                          const im::MessageSearchParam&,
                          im::IMResultCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&>)>(
                          &IMEngineImpl::SearchLocalMessage),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("SearchLocalMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  message_->SearchLocalMessage(param, ToModule(std::move(callback)));
  // The report follows the handover here, while the other reporting methods make it first. It does
  // not wait for the search result, and neither order affects the request, because the report uses
  // none of the moved values.
  DataReport::GetInstance()->ReportAPICall(1101, 11);
}

// Shares its parameter type with SearchLocalMessage, but the callback has an additional string
// between the number and the items. The two callback types are therefore not interchangeable, and
// the cast below must list all three values.
void IMEngineImpl::SearchCloudMessage(
    const im::MessageSearchParam& param,
    im::IMResultCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SearchCloudMessage",
        static_cast<void (IMEngineImpl::*)(
            const im::MessageSearchParam&,
            im::IMResultCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&>)>(
            &IMEngineImpl::SearchCloudMessage),
        param, std::move(callback));
    return;
  }
  if (!CheckInited("SearchCloudMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  message_->SearchCloudMessage(param, ToModule(std::move(callback)));
}

// Consumes the message and answers with success or failure only; unlike ModifyMessage it does not
// give a message back through the callback.
void IMEngineImpl::UpdateLocalMessageContent(std::unique_ptr<im::Message> message, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("UpdateLocalMessageContent",
                      static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, im::IMResultCallback<>)>(
                          &IMEngineImpl::UpdateLocalMessageContent),
                      std::move(message), std::move(callback));
    return;
  }
  if (!CheckInited("UpdateLocalMessageContent")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("UpdateLocalMessageContent")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Guards only the logging, which reads three fields of the message. A null message is still
  // passed to the module, and the block must stay above the move that empties the pointer.
  if (message) {
    NEROVA_LOG(kLogInfo, "local_custom_number:%d|local_custom_string:%s|cloud_custom_string:%s",
               message->local_custom_number, message->local_custom_string.c_str(),
               message->cloud_custom_data.c_str());
  }
  message_->UpdateLocalMessageContent(std::move(message), ToModule(std::move(callback)));
}

// Removes a single message named by its key, so no message object has to be loaded or given up for
// it. The counterpart DeleteCloudMessageList takes a whole list of keys.
void IMEngineImpl::DeleteLocalMessage(const im::MessageKey& key, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteLocalMessage",
                      static_cast<void (IMEngineImpl::*)(const im::MessageKey&, im::IMResultCallback<>)>(
                          &IMEngineImpl::DeleteLocalMessage),
                      key, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteLocalMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteLocalMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "message_key:%s", key.ToString().c_str());
  message_->DeleteLocalMessage(key, ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteCloudMessageList",
                      static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageKey>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::DeleteCloudMessageList),
                      keys, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteCloudMessageList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteCloudMessageList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Writes one log line per key, so three keys give three lines, and an empty list gives none. The
  // empty list is not refused here; the module receives it.
  for (const im::MessageKey& key : keys) NEROVA_LOG(kLogInfo, "message_key:%s", key.ToString().c_str());
  message_->DeleteCloudMessageList(keys, ToModule(std::move(callback)));
}

// Limits the clearing to a time span within one conversation. The two bounds share a type and sit
// side by side, so a swapped pair compiles; their order is not compared here either.
void IMEngineImpl::ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                            im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "ClearLocalHistoryMessage",
        static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, uint64_t, uint64_t, im::IMResultCallback<>)>(
            &IMEngineImpl::ClearLocalHistoryMessage),
        key, begin_time, end_time, std::move(callback));
    return;
  }
  if (!CheckInited("ClearLocalHistoryMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ClearLocalHistoryMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The casts match the arguments to %llu. On some 64-bit platforms uint64_t is unsigned long, a
  // different type from unsigned long long, and a variadic format call needs the exact type.
  NEROVA_LOG(kLogInfo, "conversation_key:%s|begin_timestamp:%llu|end_timestamp:%llu", key.ToString().c_str(),
             static_cast<unsigned long long>(begin_time), static_cast<unsigned long long>(end_time));
  message_->ClearLocalHistoryMessage(key, begin_time, end_time, ToModule(std::move(callback)));
}

// Names the conversation by user ID alone and takes no time span, in contrast to
// ClearLocalHistoryMessage. The group version below is the same apart from the kind of ID.
void IMEngineImpl::ClearC2CCloudMessage(const std::string& user_id, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("ClearC2CCloudMessage",
                      static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                          &IMEngineImpl::ClearC2CCloudMessage),
                      user_id, std::move(callback));
    return;
  }
  if (!CheckInited("ClearC2CCloudMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ClearC2CCloudMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "user_id:%s", user_id.c_str());
  message_->ClearC2CCloudMessage(user_id, ToModule(std::move(callback)));
}

// Has the same signature as ClearC2CCloudMessage, so a user ID passed here by mistake compiles.
// The ID is logged before the request leaves, which shows afterwards which group was addressed.
void IMEngineImpl::ClearGroupCloudMessage(const std::string& group_id, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("ClearGroupCloudMessage",
                      static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                          &IMEngineImpl::ClearGroupCloudMessage),
                      group_id, std::move(callback));
    return;
  }
  if (!CheckInited("ClearGroupCloudMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ClearGroupCloudMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "group_id:%s", group_id.c_str());
  message_->ClearGroupCloudMessage(group_id, ToModule(std::move(callback)));
}

// Takes one message and answers with a list, the messages obtained for it. The given message is
// consumed, so a caller that still needs it has to keep a copy of its own.
void IMEngineImpl::DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                            im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DownloadRelayMessageList",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>)>(
            &IMEngineImpl::DownloadRelayMessageList),
        std::move(message), std::move(callback));
    return;
  }
  if (!CheckInited("DownloadRelayMessageList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DownloadRelayMessageList")) return AnswerWith(callback, kNotLoginCode, "not login");
  message_->DownloadRelayMessageList(std::move(message), ToModule(std::move(callback)));
}

// Handles receipts for both group and one-to-one messages. The first key decides which kind the
// list is treated as, so callers should pass keys of one conversation.
void IMEngineImpl::SendMessageReceipts(const std::vector<im::MessageKey>& keys, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SendMessageReceipts",
                      static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageKey>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SendMessageReceipts),
                      keys, std::move(callback));
    return;
  }
  if (!CheckInited("SendMessageReceipts")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SendMessageReceipts")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Has to precede the tests below, which read keys.front(). The caller gets
  // kInvalidParameterCode, and nothing is reported or sent to the module.
  if (keys.empty()) {
    NEROVA_LOG(kLogError, "Invalid messages");
    return AnswerWith(callback, kInvalidParameterCode, "invalid messages");
  }
  // An empty group ID marks a one-to-one message here, so the community test applies only when
  // there is a group ID to look at.
  if (!keys.front().group_id.empty() && IsCommunityGroupID(keys.front().group_id)) {
    NEROVA_LOG(kLogError, "%s", kNoCommunityMessageReceipt);
    return AnswerWith(callback, kInvalidParameterCode, kNoCommunityMessageReceipt);
  }
  // The first key selects the report number: an empty group ID gives 1304 and a filled one 1303.
  // Community groups never get this far, since they were refused above.
  DataReport::GetInstance()->ReportAPICall(keys.front().group_id.empty() ? 1304 : 1303, 13);
  message_->SendMessageReceipts(keys, ToModule(std::move(callback)));
}

void IMEngineImpl::GetGroupMessageReceipts(
    const std::vector<im::MessageKey>& keys,
    im::IMResultCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupMessageReceipts",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageKey>&,
                                           im::IMResultCallback<const std::vector<im::GroupMessageReceiptInfo>&>)>(
            &IMEngineImpl::GetGroupMessageReceipts),
        keys, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupMessageReceipts")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupMessageReceipts")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Looks at the keys in order and refuses the whole request at the first community group. With an
  // ordinary group first and a community group second, the second pass answers the error and
  // neither key reaches the module. An empty list skips the loop and is handed on.
  for (const im::MessageKey& key : keys) {
    if (!IsCommunityGroupID(key.group_id)) continue;
    NEROVA_LOG(kLogError, "%s", kNoCommunityGroupReceipt);
    return AnswerWith(callback, kInvalidParameterCode, kNoCommunityGroupReceipt);
  }
  DataReport::GetInstance()->ReportAPICall(1305, 13);
  message_->GetGroupMessageReceipts(keys, ToModule(std::move(callback)));
}

// Reads members a page at a time: the caller states where to start and how many it wants. The
// filter and both paging values are passed on unchecked; only the message is examined here.
void IMEngineImpl::GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter,
                                              uint64_t next_sequence, uint32_t count,
                                              im::IMResultCallback<const im::GroupMessageReadMembers&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetGroupMessageReadMembers",
                      static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, uint32_t, uint64_t, uint32_t,
                                                         im::IMResultCallback<const im::GroupMessageReadMembers&>)>(
                          &IMEngineImpl::GetGroupMessageReadMembers),
                      std::move(message), filter, next_sequence, count, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupMessageReadMembers")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupMessageReadMembers")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Here a null message is refused outright, because the next test reads its group ID. The order
  // of these two tests must be kept.
  if (message == nullptr) return AnswerWith(callback, kInvalidParameterCode, "invalid message");
  if (IsCommunityGroupID(message->group_id)) {
    NEROVA_LOG(kLogError, "%s", kNoCommunityMessageReceipt);
    return AnswerWith(callback, kInvalidParameterCode, kNoCommunityMessageReceipt);
  }
  DataReport::GetInstance()->ReportAPICall(1401, 14);
  message_->GetGroupMessageReadMembers(std::move(message), filter, next_sequence, count, ToModule(std::move(callback)));
}

// The extension list is read twice, once to build the log text and once for the module, so it must
// stay intact until the last line. The callback returns a list of result items, which leaves room
// for a separate outcome per extension.
void IMEngineImpl::SetMessageExtensions(
    std::unique_ptr<im::Message> message, const std::vector<im::MessageExtensionItem>& extensions,
    im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetMessageExtensions",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, const std::vector<im::MessageExtensionItem>&,
                                           im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&>)>(
            &IMEngineImpl::SetMessageExtensions),
        std::move(message), extensions, std::move(callback));
    return;
  }
  if (!CheckInited("SetMessageExtensions")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetMessageExtensions")) return AnswerWith(callback, kNotLoginCode, "not login");
  std::string item_list;
  // Wraps every item in angle brackets so that the borders between items stay visible in the log.
  // Items with the texts A and B give "<A><B>", and an empty list gives an empty text.
  for (const im::MessageExtensionItem& item : extensions) {
    item_list += '<';
    item_list += item.ToString();
    item_list += '>';
  }
  NEROVA_LOG(kLogInfo, "message_key:%s|extension_item_list:%s", KeyText(message).c_str(), item_list.c_str());
  DataReport::GetInstance()->ReportAPICall(2101, 21);
  message_->SetMessageExtensions(std::move(message), extensions, ToModule(std::move(callback)));
}

// Needs init but not login, in contrast to the set and delete calls, which demand both. A null
// message is logged with an empty key and then passed on.
void IMEngineImpl::GetMessageExtensions(std::unique_ptr<im::Message> message,
                                        im::IMResultCallback<const std::vector<im::MessageExtensionItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetMessageExtensions",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>,
                                           im::IMResultCallback<const std::vector<im::MessageExtensionItem>&>)>(
            &IMEngineImpl::GetMessageExtensions),
        std::move(message), std::move(callback));
    return;
  }
  if (!CheckInited("GetMessageExtensions")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  NEROVA_LOG(kLogInfo, "message_key:%s", KeyText(message).c_str());
  DataReport::GetInstance()->ReportAPICall(2102, 21);
  message_->GetMessageExtensions(std::move(message), ToModule(std::move(callback)));
}

// Needs just the names of the extensions to delete, hence plain strings in place of extension
// items. The callback has the same type as in SetMessageExtensions, so one handler can serve both.
void IMEngineImpl::DeleteMessageExtensions(
    std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
    im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteMessageExtensions",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&>)>(
            &IMEngineImpl::DeleteMessageExtensions),
        std::move(message), keys, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteMessageExtensions")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteMessageExtensions")) return AnswerWith(callback, kNotLoginCode, "not login");
  std::string key_list;
  // Uses the same bracket form as SetMessageExtensions; the keys a and b become "<a><b>".
  for (const std::string& key : keys) key_list += "<" + key + ">";
  NEROVA_LOG(kLogInfo, "message_key:%s|extension_key_list:%s", KeyText(message).c_str(), key_list.c_str());
  DataReport::GetInstance()->ReportAPICall(2103, 21);
  message_->DeleteMessageExtensions(std::move(message), keys, ToModule(std::move(callback)));
}

// Adding and removing a reaction take the same arguments and run through the same steps; they
// differ in the report number, 2501 here and 2502 there, and in the module call.
void IMEngineImpl::AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                      im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "AddMessageReaction",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::AddMessageReaction),
        std::move(message), reaction_id, std::move(callback));
    return;
  }
  if (!CheckInited("AddMessageReaction")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddMessageReaction")) return AnswerWith(callback, kNotLoginCode, "not login");
  // KeyText reads the message while this method still owns it. Moved below the handover, the line
  // would log an empty key, since a moved-from unique_ptr is null.
  NEROVA_LOG(kLogInfo, "message_key:%s|reaction_id:%s", KeyText(message).c_str(), reaction_id.c_str());
  DataReport::GetInstance()->ReportAPICall(2501, 25);
  message_->AddMessageReaction(std::move(message), reaction_id, ToModule(std::move(callback)));
}

// Refers to the reaction by the ID it was added with. Whether such a reaction exists on the
// message is not looked into here, so a missing one is for the module to answer.
void IMEngineImpl::RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                         im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "RemoveMessageReaction",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::RemoveMessageReaction),
        std::move(message), reaction_id, std::move(callback));
    return;
  }
  if (!CheckInited("RemoveMessageReaction")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RemoveMessageReaction")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "message_key:%s|reaction_id:%s", KeyText(message).c_str(), reaction_id.c_str());
  DataReport::GetInstance()->ReportAPICall(2502, 25);
  message_->RemoveMessageReaction(std::move(message), reaction_id, ToModule(std::move(callback)));
}

// Works on many messages at once and so takes keys, whereas the single-message reaction calls take
// an owned message. The user limit applies to each reaction, as the log text says, and is passed
// on without a range check.
void IMEngineImpl::GetMessageReactions(
    const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
    im::IMResultCallback<const std::vector<im::MessageReactionResultItem>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetMessageReactions",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::MessageKey>&, uint32_t,
                                           im::IMResultCallback<const std::vector<im::MessageReactionResultItem>&>)>(
            &IMEngineImpl::GetMessageReactions),
        keys, max_user_count, std::move(callback));
    return;
  }
  if (!CheckInited("GetMessageReactions")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetMessageReactions")) return AnswerWith(callback, kNotLoginCode, "not login");
  // With no keys the list text is empty, so the line starts directly with
  // "|max_user_count_per_reaction:". The empty request is still reported and handed over.
  NEROVA_LOG(kLogInfo, "%s|max_user_count_per_reaction:%u", MessageIDListText(keys).c_str(), max_user_count);
  DataReport::GetInstance()->ReportAPICall(2503, 25);
  message_->GetMessageReactions(keys, max_user_count, ToModule(std::move(callback)));
}

// Pages through the users behind one reaction. The callback delivers the users, a uint32_t and a
// bool. Note that the start position is 32 bits wide here but 64 bits in
// GetGroupMessageReadMembers.
void IMEngineImpl::GetMessageReactionUserList(
    std::unique_ptr<im::Message> message, const std::string& reaction_id, uint32_t next_sequence, uint32_t count,
    im::IMResultCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetMessageReactionUserList",
        static_cast<void (IMEngineImpl::*)(std::unique_ptr<im::Message>, const std::string&, uint32_t, uint32_t,
                                           im::IMResultCallback<const std::vector<im::UserInfo>&, uint32_t, bool>)>(
            &IMEngineImpl::GetMessageReactionUserList),
        std::move(message), reaction_id, next_sequence, count, std::move(callback));
    return;
  }
  if (!CheckInited("GetMessageReactionUserList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetMessageReactionUserList")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "message_key:%s|reaction_id:%s|sequence:%u|count:%u", KeyText(message).c_str(),
             reaction_id.c_str(), next_sequence, count);
  DataReport::GetInstance()->ReportAPICall(2504, 25);
  message_->GetMessageReactionUserList(std::move(message), reaction_id, next_sequence, count,
                                       ToModule(std::move(callback)));
}

// Answers with a string-to-string map in place of a list, so results are found by key and not by
// position in the input. The source and target languages are adjacent strings, which makes a
// swapped pair easy to miss.
void IMEngineImpl::TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                                 const std::string& target_language,
                                 im::IMResultCallback<const std::map<std::string, std::string>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "TranslateText",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, const std::string&, const std::string&,
                                           im::IMResultCallback<const std::map<std::string, std::string>&>)>(
            &IMEngineImpl::TranslateText),
        texts, source_language, target_language, std::move(callback));
    return;
  }
  if (!CheckInited("TranslateText")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("TranslateText")) return AnswerWith(callback, kNotLoginCode, "not login");
  message_->TranslateText(texts, source_language, target_language, ToModule(std::move(callback)));
}

// Takes the recording as a URL, not as a message, and answers with one string. Neither argument is
// checked for being empty before it goes to the module.
void IMEngineImpl::ConvertVoiceToText(const std::string& url, const std::string& language,
                                      im::IMResultCallback<const std::string&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("ConvertVoiceToText",
                      static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&,
                                                         im::IMResultCallback<const std::string&>)>(
                          &IMEngineImpl::ConvertVoiceToText),
                      url, language, std::move(callback));
    return;
  }
  if (!CheckInited("ConvertVoiceToText")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ConvertVoiceToText")) return AnswerWith(callback, kNotLoginCode, "not login");
  message_->ConvertVoiceToText(url, language, ToModule(std::move(callback)));
}

// The answer is the return value, so the call cannot be put off to another thread the way the
// callback methods are. Read state comes from the conversation module, not from message_.
bool IMEngineImpl::IsMessageSelfRead(const im::MessageKey& key) { return conversation_->IsMessageSelfRead(key); }

// Asks whether the other side has read the message, where IsMessageSelfRead asks about the user's
// own side. Both give a plain bool, so an error cannot be told apart from an ordinary answer.
bool IMEngineImpl::IsMessagePeerRead(const im::MessageKey& key) { return conversation_->IsMessagePeerRead(key); }

// The one method here with two callbacks: progress may run many times or be left out, while
// callback takes the final answer. Failed checks are answered through callback alone.
void IMEngineImpl::DownloadMessageElement(const im::DownloadParam& param,
                                          im::IMResultCallback<uint32_t, uint32_t> progress, im::IMCallback callback) {
  if (!OnLogicThread()) {
    // Passes the member pointer without a cast, which works only while the name has a single
    // overload. Adding a second one would make this line ambiguous and call for the cast used in
    // the other methods.
    PostToLogicThread("DownloadMessageElement", &IMEngineImpl::DownloadMessageElement, param, std::move(progress),
                      std::move(callback));
    return;
  }
  if (!CheckInited("DownloadMessageElement")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DownloadMessageElement")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Stays empty when the caller gave no progress callback, so the module receives an empty
  // callback and not a wrapper around nothing.
  DownloadProgressCallback module_progress;
  if (progress) {
    // Binds the caller's callback as the first argument, leaving a callback that takes code,
    // message, current and total and passes them on unchanged: 30 of 100 arrives as current 30 and
    // total 100. It has to be a repeating binding because progress is reported more than once, and
    // the binding owns the callback it was given.
    module_progress = base::BindRepeating(
        [](const im::IMResultCallback<uint32_t, uint32_t>& progress, int32_t code, const std::string& message,
           uint32_t current, uint32_t total) { progress(code, message, current, total); },
        std::move(progress));
  }
  // Both callbacks are given up here, each prepared in its own way: progress by the binding above
  // and the final one by ToModule.
  message_->DownloadMessageElement(param, std::move(module_progress), ToModule(std::move(callback)));
}
