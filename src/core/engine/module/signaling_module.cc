/*
 * Refuses signaling operations when no derived module overrides them: the callback runs with the
 * failure code before the call returns, and no invitation is sent or recorded.
 */
#include "core/engine/module/signaling_module.h"

#include <utility>

void SignalingModule::Invite(const std::string&, const std::string&, const std::string&, int32_t, bool,
                             const im::MessageOfflinePushInfo&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The flag comes before the timeout here, but after it in Invite. Both convert silently: passing
// 30, true in Invite's order would set the flag to true and the timeout to 1.
void SignalingModule::InviteInGroup(const std::string&, const std::string&, const std::vector<std::string>&,
                                    const std::string&, bool, int32_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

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

// The pointer is never read, so null is accepted here, and the record returned is a
// default-constructed one.
im::SignalingInfo SignalingModule::GetSignalingInfo(const im::Message*) const { return im::SignalingInfo(); }
