// IMEngineImpl: Conversations (the conversation module). Each operation posts itself to the logic thread,
// runs the engine's checks and hands the request to its module.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/conversation_module.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"

void IMEngineImpl::GetConversationList(
    const im::ConversationListFilter& filter,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) {
  if (PostToLogicThread("GetConversationList",
                        static_cast<void (IMEngineImpl::*)(
                            const im::ConversationListFilter&,
                            im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool>)>(
                            &IMEngineImpl::GetConversationList),
                        filter, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetConversationList(filter, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationInfoList(
    const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>> callback) {
  if (PostToLogicThread(
          "GetConversationInfoList",
          static_cast<void (IMEngineImpl::*)(const std::vector<im::ConversationKey>&,
                                             im::IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>>)>(
              &IMEngineImpl::GetConversationInfoList),
          keys, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationInfoList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetConversationInfoList(keys, ConversationProvider::kAllDetails, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationInfo(const im::ConversationKey& key,
                                       im::IMResultCallback<std::unique_ptr<im::Conversation>> callback) {
  if (PostToLogicThread("GetConversationInfo",
                        static_cast<void (IMEngineImpl::*)(const im::ConversationKey&,
                                                           im::IMResultCallback<std::unique_ptr<im::Conversation>>)>(
                            &IMEngineImpl::GetConversationInfo),
                        key, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetConversationInfo(key, ConversationProvider::kAllDetails, ToModule(std::move(callback)));
}

void IMEngineImpl::SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                                   im::IMResultCallback<> callback) {
  if (PostToLogicThread(
          "SetDraftMessage",
          static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, std::unique_ptr<im::DraftMessage>,
                                             im::IMResultCallback<>)>(&IMEngineImpl::SetDraftMessage),
          key, std::move(draft), std::move(callback))) {
    return;
  }
  if (!CheckInited("SetDraftMessage")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetDraftMessage")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->SetDraftMessage(key, std::move(draft), ToModule(std::move(callback)));
}

void IMEngineImpl::PinConversation(const im::ConversationKey& key, bool place_head, im::IMResultCallback<> callback) {
  if (PostToLogicThread("PinConversation",
                        static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, bool, im::IMResultCallback<>)>(
                            &IMEngineImpl::PinConversation),
                        key, place_head, std::move(callback))) {
    return;
  }
  if (!CheckInited("PinConversation")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("PinConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->PinConversation(key, place_head, ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationList(
    const std::vector<im::ConversationKey>& keys, bool clear_messages,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (PostToLogicThread("DeleteConversationList",
                        static_cast<void (IMEngineImpl::*)(
                            const std::vector<im::ConversationKey>&, bool,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::DeleteConversationList),
                        keys, clear_messages, std::move(callback))) {
    return;
  }
  if (!CheckInited("DeleteConversationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationList")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->DeleteConversationList(keys, clear_messages, ToModule(std::move(callback)));
}

void IMEngineImpl::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                         im::IMResultCallback<const im::ConversationListFilter&, uint64_t> callback) {
  if (PostToLogicThread(
          "GetUnreadMessageCount",
          static_cast<void (IMEngineImpl::*)(const im::ConversationListFilter&,
                                             im::IMResultCallback<const im::ConversationListFilter&, uint64_t>)>(
              &IMEngineImpl::GetUnreadMessageCount),
          filter, std::move(callback))) {
    return;
  }
  if (!CheckInited("GetUnreadMessageCount")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  conversation_->GetUnreadMessageCount(filter, ToModule(std::move(callback)));
}

void IMEngineImpl::SetQormSaveRegionForConversation(const im::ConversationKey& key, const std::string& region,
                                                    im::IMResultCallback<> callback) {
  if (PostToLogicThread(
          "SetQormSaveRegionForConversation",
          static_cast<void (IMEngineImpl::*)(const im::ConversationKey&, const std::string&, im::IMResultCallback<>)>(
              &IMEngineImpl::SetQormSaveRegionForConversation),
          key, region, std::move(callback))) {
    return;
  }
  if (!CheckInited("SetQormSaveRegionForConversation"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetQormSaveRegionForConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  SystemConfig::GetInstance()->SetQormSaveRegionForConversation(key.conversation_type, key.conversation_id, region);
  AnswerWith(callback, 0, "OK");
}

void IMEngineImpl::ClearAllUnreadMessage(bool clear_c2c, bool clear_group, im::IMResultCallback<> callback) {
  if (PostToLogicThread(
          "ClearAllUnreadMessage",
          static_cast<void (IMEngineImpl::*)(bool, bool, im::IMResultCallback<>)>(&IMEngineImpl::ClearAllUnreadMessage),
          clear_c2c, clear_group, std::move(callback))) {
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
  if (PostToLogicThread("MarkConversation",
                        static_cast<void (IMEngineImpl::*)(
                            const std::vector<im::ConversationKey>&, std::set<uint64_t>, bool,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::MarkConversation),
                        keys, std::move(mark_types), enable_mark, std::move(callback))) {
    return;
  }
  if (!CheckInited("MarkConversation")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("MarkConversation")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->MarkConversation(keys, std::move(mark_types), enable_mark, ToModule(std::move(callback)));
}

void IMEngineImpl::SetConversationCustomData(
    const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (PostToLogicThread("SetConversationCustomData",
                        static_cast<void (IMEngineImpl::*)(
                            const std::vector<im::ConversationKey>&, const std::string&,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::SetConversationCustomData),
                        keys, custom_data, std::move(callback))) {
    return;
  }
  if (!CheckInited("SetConversationCustomData")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetConversationCustomData")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->SetConversationCustomData(keys, custom_data, ToModule(std::move(callback)));
}

void IMEngineImpl::CreateConversationGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (PostToLogicThread("CreateConversationGroup",
                        static_cast<void (IMEngineImpl::*)(
                            const std::string&, const std::vector<im::ConversationKey>&,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::CreateConversationGroup),
                        name, keys, std::move(callback))) {
    return;
  }
  if (!CheckInited("CreateConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("CreateConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->CreateConversationGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationGroupList(im::IMResultCallback<const std::vector<std::string>&> callback) {
  if (PostToLogicThread("GetConversationGroupList",
                        static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<std::string>&>)>(
                            &IMEngineImpl::GetConversationGroupList),
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationGroupList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetConversationGroupList")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->GetConversationGroupList(ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationGroup(const std::string& name, im::IMResultCallback<> callback) {
  if (PostToLogicThread("DeleteConversationGroup",
                        static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                            &IMEngineImpl::DeleteConversationGroup),
                        name, std::move(callback))) {
    return;
  }
  if (!CheckInited("DeleteConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->DeleteConversationGroup(name, ToModule(std::move(callback)));
}

void IMEngineImpl::RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                           im::IMResultCallback<> callback) {
  if (PostToLogicThread(
          "RenameConversationGroup",
          static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
              &IMEngineImpl::RenameConversationGroup),
          old_name, new_name, std::move(callback))) {
    return;
  }
  if (!CheckInited("RenameConversationGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RenameConversationGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->RenameConversationGroup(old_name, new_name, ToModule(std::move(callback)));
}

void IMEngineImpl::AddConversationsToGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (PostToLogicThread("AddConversationsToGroup",
                        static_cast<void (IMEngineImpl::*)(
                            const std::string&, const std::vector<im::ConversationKey>&,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::AddConversationsToGroup),
                        name, keys, std::move(callback))) {
    return;
  }
  if (!CheckInited("AddConversationsToGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddConversationsToGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->AddConversationsToGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::DeleteConversationsFromGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    im::IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  if (PostToLogicThread("DeleteConversationsFromGroup",
                        static_cast<void (IMEngineImpl::*)(
                            const std::string&, const std::vector<im::ConversationKey>&,
                            im::IMResultCallback<const std::vector<im::ConversationOperationResult>&>)>(
                            &IMEngineImpl::DeleteConversationsFromGroup),
                        name, keys, std::move(callback))) {
    return;
  }
  if (!CheckInited("DeleteConversationsFromGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteConversationsFromGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->DeleteConversationsFromGroup(name, keys, ToModule(std::move(callback)));
}

void IMEngineImpl::SetConversationGroupOrderData(const std::string& order_data, im::IMResultCallback<> callback) {
  if (PostToLogicThread("SetConversationGroupOrderData",
                        static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(
                            &IMEngineImpl::SetConversationGroupOrderData),
                        order_data, std::move(callback))) {
    return;
  }
  if (!CheckInited("SetConversationGroupOrderData"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetConversationGroupOrderData")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->SetConversationGroupOrderData(order_data, ToModule(std::move(callback)));
}

void IMEngineImpl::GetConversationGroupOrderData(im::IMResultCallback<const std::string&> callback) {
  if (PostToLogicThread("GetConversationGroupOrderData",
                        static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::string&>)>(
                            &IMEngineImpl::GetConversationGroupOrderData),
                        std::move(callback))) {
    return;
  }
  if (!CheckInited("GetConversationGroupOrderData"))
    return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetConversationGroupOrderData")) return AnswerWith(callback, kNotLoginCode, "not login");
  conversation_->GetConversationGroupOrderData(ToModule(std::move(callback)));
}

void IMEngineImpl::SubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (PostToLogicThread("SubscribeUnreadMessageCount", &IMEngineImpl::SubscribeUnreadMessageCount, filter)) return;
  conversation_->SubscribeUnreadMessageCount(filter);
}

void IMEngineImpl::UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter) {
  if (PostToLogicThread("UnsubscribeUnreadMessageCount", &IMEngineImpl::UnsubscribeUnreadMessageCount, filter)) return;
  conversation_->UnsubscribeUnreadMessageCount(filter);
}
