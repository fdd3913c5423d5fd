#include "core/engine/module/conversation_module.h"

#include <utility>

void ConversationModule::SynchronizeConversationList(ResultCallback callback) {
  std::move(callback).Run(0, "OK");
}

void ConversationModule::GetConversationInfo(const im::ConversationKey&, uint32_t, ConversationCallback callback) {
  std::move(callback).Run(0, "OK", nullptr);
}

void ConversationModule::GetConversationInfoList(const std::vector<im::ConversationKey>&, uint32_t,
                                                 ConversationListCallback callback) {
  std::move(callback).Run(0, "OK", {});
}

void ConversationModule::ProcessGroupUnreadInfo(bool, const std::vector<GroupUnreadInfo>&, ResultCallback callback) {
  std::move(callback).Run(0, "OK");
}

void ConversationModule::ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>&, ResultCallback callback) {
  std::move(callback).Run(0, "OK");
}

void ConversationModule::GetConversationList(const im::ConversationListFilter&, ConversationPageCallback callback) {
  if (callback) std::move(callback).Run(0, "OK", {}, 0, true);
}

void ConversationModule::PinConversation(const im::ConversationKey&, bool, ResultCallback callback) {
  if (callback) std::move(callback).Run(0, "OK");
}

void ConversationModule::DeleteConversationList(const std::vector<im::ConversationKey>&, bool,
                                                OperationResultCallback callback) {
  if (callback) std::move(callback).Run(0, "OK", {});
}

void ConversationModule::SetDraftMessage(const im::ConversationKey&, std::unique_ptr<im::DraftMessage>,
                                         ResultCallback callback) {
  if (callback) std::move(callback).Run(0, "OK");
}

void ConversationModule::MarkConversation(const std::vector<im::ConversationKey>&, const std::set<uint64_t>&, bool,
                                          OperationResultCallback callback) {
  if (callback) std::move(callback).Run(0, "OK", {});
}

void ConversationModule::SetConversationCustomData(const std::vector<im::ConversationKey>&, const std::string&,
                                                   OperationResultCallback callback) {
  if (callback) std::move(callback).Run(0, "OK", {});
}

void ConversationModule::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                               UnreadCountCallback callback) {
  if (callback) std::move(callback).Run(0, "OK", filter, 0);
}
