// IMEngineImpl: Conversations (the conversation module). Each operation posts itself to the logic thread,
// runs the engine's checks and hands the request to its module.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/conversation_module.h"
#include "core/engine/module/message_module.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"

namespace {

// The information line of a conversation operation, written before the hand-over.
void LogConversationCall(const char* name, const std::string& line) {
  Logger::Log(kLogInfo, "im_engine_impl", name, __LINE__, line);
}

// Counts one call for the usage report: the API id's hundreds are its family.
void CountConversationApi(uint32_t api_id) { DataReport::GetInstance()->ReportAPICall(api_id, api_id / 100); }

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The keys' text forms joined by ", ".
std::string KeyListText(const std::vector<im::ConversationKey>& keys) {
  std::vector<std::string> texts;
  texts.reserve(keys.size());
  for (const im::ConversationKey& key : keys) texts.push_back(key.ToString());
  return CommonUtil::JoinString(texts, ", ");
}

// The information line of an operation on a conversation group and keys.
void LogGroupKeysCall(const char* name, const std::string& group_name, const std::vector<im::ConversationKey>& keys) {
  LogConversationCall(name, FormatString("conversation_group_name:%s|conversation_key_list:<%s>", group_name.c_str(),
                                         KeyListText(keys).c_str()));
}

}  // namespace

void IMEngineImpl::GetConversationList(
    const im::ConversationListFilter& filter,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetConversationList",
                      static_cast<void (IMEngineImpl::*)(
                          const im::ConversationListFilter&,
                          im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool>)>(
                          &IMEngineImpl::GetConversationList),
                      filter, std::move(callback));
    return;
  }
  if (!CheckInited("GetConversationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetConversationList(filter, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationInfoList(
    const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetConversationInfoList",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::ConversationKey>&,
                                           im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>>)>(
            &IMEngineImpl::GetConversationInfoList),
        keys, std::move(callback));
    return;
  }
  if (!CheckInited("GetConversationInfoList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetConversationInfoList(keys, ConversationProvider::kAllDetails, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationInfo(const im::ConversationKey& key,
                                       im::IMResultCallback<std::unique_ptr<im::Conversation>> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetConversationInfo",
                      static_cast<void (IMEngineImpl::*)(const im::ConversationKey&,
                                                         im::IMResultCallback<std::unique_ptr<im::Conversation>>)>(
                          &IMEngineImpl::GetConversationInfo),
                      key, std::move(callback));
    return;
  }
  if (!CheckInited("GetConversationInfo")) {
    // An empty conversation rather than none: callers may read it at once.
    if (callback) callback(kNotInitializedCode, "not initialized", std::make_unique<im::Conversation>());
    return;
  }
  conversation_->GetConversationInfo(key, ConversationProvider::kAllDetails, ToModule(std::move(callback)));
}

void IMEngineImpl::SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                                   im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetDraftMessage",
        static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, std::unique_ptr<im::DraftMessage>,
                                           im::IMResultCallback<>)>(&IMEngineImpl::SetDraftMessage),
        key, std::move(draft), std::move(callback));
    return;
  }
  if (!CheckInited("SetDraftMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetDraftMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("SetDraftMessage", FormatString("conversation_key:%s|%s", key.ToString().c_str(),
                                                      draft ? draft->ToString().c_str() : "null"));
  conversation_->SetDraftMessage(key, std::move(draft), ToModule(std::move(callback)));
}

void IMEngineImpl::PinConversation(const im::ConversationKey& key, bool place_head, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("PinConversation",
                      static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, bool, im::IMResultCallback<>)>(
                          &IMEngineImpl::PinConversation),
                      key, place_head, std::move(callback));
    return;
  }
  if (!CheckInited("PinConversation")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("PinConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("PinConversation", FormatString("conversation_key:%s|is_place_head:%s", key.ToString().c_str(),
                                                      BoolText(place_head)));
  conversation_->PinConversation(key, place_head, ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationList(
    const std::vector<im::ConversationKey>& keys, bool clear_messages,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteConversationList",
                      static_cast<void (IMEngineImpl::*)(
                          const std::vector<im::ConversationKey>&, bool,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::DeleteConversationList),
                      keys, clear_messages, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteConversationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationList")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("DeleteConversationList", FormatString("conversation_key_list:%s|clear_message:%s",
                                                             KeyListText(keys).c_str(), BoolText(clear_messages)));
  if (clear_messages) {
    // The local history goes with the conversation; the module clears the
    // server's.
    for (const im::ConversationKey& key : keys) {
      if (key.IsValid()) message_->ClearLocalHistoryMessage(key, 0, 0, /*release_space=*/false, ResultCallback());
    }
  }
  conversation_->DeleteConversationList(keys, clear_messages, ToModule(std::move(callback)));
}

void IMEngineImpl::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                         im::IMResultCallback<const im::ConversationListFilter&, uint64_t> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetUnreadMessageCount",
        static_cast<void (IMEngineImpl::*)(const im::ConversationListFilter&,
                                           im::IMResultCallback<const im::ConversationListFilter&, uint64_t>)>(
            &IMEngineImpl::GetUnreadMessageCount),
        filter, std::move(callback));
    return;
  }
  if (!CheckInited("GetUnreadMessageCount")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  LogConversationCall("GetUnreadMessageCount",
                      FormatString("Get unread message count by filter:%s", filter.ToString().c_str()));
  conversation_->GetUnreadMessageCount(filter, ToModule(std::move(callback)));
}

void IMEngineImpl::SetQormSaveRegionForConversation(const im::ConversationKey& key, const std::string& region,
                                                    im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetQormSaveRegionForConversation",
        static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::SetQormSaveRegionForConversation),
        key, region, std::move(callback));
    return;
  }
  if (!CheckInited("SetQormSaveRegionForConversation"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetQormSaveRegionForConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("SetQormSaveRegionForConversation",
                      FormatString("conversation_key:%s|save_region:%s", key.ToString().c_str(), region.c_str()));
  SystemConfig::GetInstance()->SetQormSaveRegionForConversation(key.conversation_type, key.conversation_id, region);
  AnswerWith(callback, 0, "OK");
}

void IMEngineImpl::ClearAllUnreadMessage(bool clear_c2c, bool clear_group, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "ClearAllUnreadMessage",
        static_cast<void (IMEngineImpl::*)(bool, bool, im::IMResultCallback<>)>(&IMEngineImpl::ClearAllUnreadMessage),
        clear_c2c, clear_group, std::move(callback));
    return;
  }
  if (!CheckInited("ClearAllUnreadMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ClearAllUnreadMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  Logger::Log(kLogInfo, __FILE__, "ClearAllUnreadMessage", __LINE__,
              FormatString("clear_c2c_unread_message:%s|clear_group_unread_message:%s", clear_c2c ? "true" : "false",
                           clear_group ? "true" : "false"));
  conversation_->ClearAllUnreadMessage(clear_c2c, clear_group, ToModule(std::move(callback)));
}

void IMEngineImpl::MarkConversation(
    const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types, bool enable_mark,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("MarkConversation",
                      static_cast<void (IMEngineImpl::*)(
                          const std::vector<im::ConversationKey>&, std::set<uint64_t>, bool,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::MarkConversation),
                      keys, std::move(mark_types), enable_mark, std::move(callback));
    return;
  }
  if (!CheckInited("MarkConversation")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("MarkConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(1901);
  std::vector<std::string> types;
  for (uint64_t type : mark_types) types.push_back(std::to_string(type));
  LogConversationCall("MarkConversation", FormatString("enable_mark:%s|conversation_key_list:<%s>|mark_type_list:<%s>",
                                                       BoolText(enable_mark), KeyListText(keys).c_str(),
                                                       CommonUtil::JoinString(types, ", ").c_str()));
  conversation_->MarkConversation(keys, std::move(mark_types), enable_mark, ToModule(std::move(callback)));
}

void IMEngineImpl::SetConversationCustomData(
    const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetConversationCustomData",
                      static_cast<void (IMEngineImpl::*)(
                          const std::vector<im::ConversationKey>&, const std::string&,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::SetConversationCustomData),
                      keys, custom_data, std::move(callback));
    return;
  }
  if (!CheckInited("SetConversationCustomData")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetConversationCustomData")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("SetConversationCustomData", FormatString("conversation_key_list:<%s>|custom_data size:%zu",
                                                                KeyListText(keys).c_str(), custom_data.size()));
  conversation_->SetConversationCustomData(keys, custom_data, ToModule(std::move(callback)));
}

void IMEngineImpl::CreateConversationGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("CreateConversationGroup",
                      static_cast<void (IMEngineImpl::*)(
                          const std::string&, const std::vector<im::ConversationKey>&,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::CreateConversationGroup),
                      name, keys, std::move(callback));
    return;
  }
  if (!CheckInited("CreateConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("CreateConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(2001);
  LogGroupKeysCall("CreateConversationGroup", name, keys);
  conversation_->CreateConversationGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationGroupList(im::IMResultCallback<const std::vector<std::string>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetConversationGroupList",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<std::string>&>)>(
                          &IMEngineImpl::GetConversationGroupList),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetConversationGroupList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetConversationGroupList")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(2002);
  conversation_->GetConversationGroupList(ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationGroup(const std::string& name, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteConversationGroup",
                      static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                          &IMEngineImpl::DeleteConversationGroup),
                      name, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(2003);
  LogConversationCall("DeleteConversationGroup", FormatString("conversation_group_name:%s", name.c_str()));
  conversation_->DeleteConversationGroup(name, ToModule(std::move(callback)));
}

void IMEngineImpl::RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                           im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "RenameConversationGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::RenameConversationGroup),
        old_name, new_name, std::move(callback));
    return;
  }
  if (!CheckInited("RenameConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RenameConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("RenameConversationGroup",
                      FormatString("old_name:%s|new_name:%s", old_name.c_str(), new_name.c_str()));
  CountConversationApi(2004);
  conversation_->RenameConversationGroup(old_name, new_name, ToModule(std::move(callback)));
}

void IMEngineImpl::AddConversationsToGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("AddConversationsToGroup",
                      static_cast<void (IMEngineImpl::*)(
                          const std::string&, const std::vector<im::ConversationKey>&,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::AddConversationsToGroup),
                      name, keys, std::move(callback));
    return;
  }
  if (!CheckInited("AddConversationsToGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddConversationsToGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(2005);
  LogGroupKeysCall("AddConversationsToGroup", name, keys);
  conversation_->AddConversationsToGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationsFromGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteConversationsFromGroup",
                      static_cast<void (IMEngineImpl::*)(
                          const std::string&, const std::vector<im::ConversationKey>&,
                          im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                          &IMEngineImpl::DeleteConversationsFromGroup),
                      name, keys, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteConversationsFromGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationsFromGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountConversationApi(2006);
  LogGroupKeysCall("DeleteConversationsFromGroup", name, keys);
  conversation_->DeleteConversationsFromGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::SetConversationGroupOrderData(const std::string& order_data, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetConversationGroupOrderData",
                      static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetConversationGroupOrderData),
                      order_data, std::move(callback));
    return;
  }
  if (!CheckInited("SetConversationGroupOrderData"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetConversationGroupOrderData")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogConversationCall("SetConversationGroupOrderData",
                      FormatString("conversation_group_order_data:%s", order_data.c_str()));
  conversation_->SetConversationGroupOrderData(order_data, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationGroupOrderData(im::IMResultCallback<const std::string&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetConversationGroupOrderData",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::string&>)>(
                          &IMEngineImpl::GetConversationGroupOrderData),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetConversationGroupOrderData"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetConversationGroupOrderData")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->GetConversationGroupOrderData(ToModule(std::move(callback)));
}

void IMEngineImpl::SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (!OnLogicThread()) {
    PostToLogicThread("SubscribeUnreadMessageCount", &IMEngineImpl::SubscribeUnreadMessageCount, filter);
    return;
  }
  LogConversationCall("SubscribeUnreadMessageCount",
                      FormatString("Subscribe unread message count by filter:%s", filter.ToString().c_str()));
  conversation_->SubscribeUnreadMessageCount(filter);
}

void IMEngineImpl::UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (!OnLogicThread()) {
    PostToLogicThread("UnsubscribeUnreadMessageCount", &IMEngineImpl::UnsubscribeUnreadMessageCount, filter);
    return;
  }
  LogConversationCall("UnsubscribeUnreadMessageCount",
                      FormatString("Unsubscribe unread message count by filter:%s", filter.ToString().c_str()));
  conversation_->UnsubscribeUnreadMessageCount(filter);
}
