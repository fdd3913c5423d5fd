#include "core/engine/module/signaling_module.h"

#include <utility>

void SignalingModule::Cancel(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void SignalingModule::Accept(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void SignalingModule::Reject(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void SignalingModule::AddInvitedSignaling(const im::SignalingInfo&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void SignalingModule::ModifyInvitation(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}
