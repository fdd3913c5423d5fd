#include "core/engine/module/message_module.h"

#include <utility>

#include "core/engine/module/module_callbacks.h"

namespace {
constexpr char kMissing[] = "invalid message_center";
}  // namespace

void MessageModule::SynchronizeC2CMessage(C2CUnreadInfoCallback callback) { std::move(callback).Run(0, "OK", {}); }

void MessageModule::SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing, std::move(message));
}

void MessageModule::ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing, std::move(message));
}

void MessageModule::GetC2CLastMessage(const std::string&, SharedMessageCallback callback) {
  std::move(callback).Run(0, "OK", nullptr);
}

void MessageModule::GetGroupLastMessage(const std::string&, SharedMessageCallback callback) {
  std::move(callback).Run(0, "OK", nullptr);
}

void MessageModule::GetLocalMessageList(const std::vector<im::MessageKey>&, LocalMessageListCallback callback) {
  std::move(callback).Run(0, "OK", {});
}
