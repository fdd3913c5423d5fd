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
