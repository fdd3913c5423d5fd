// im::IMEngine: Signaling (the signaling module) and the custom data of the audio/video product (the misc module): each
// call passes on unchanged to the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

void IMEngine::Cancel(const std::string& invite_id, const std::string& data, IMResultCallback<> callback) {
  impl_->Cancel(invite_id, data, std::move(callback));
}

void IMEngine::Accept(const std::string& invite_id, const std::string& data, IMResultCallback<> callback) {
  impl_->Accept(invite_id, data, std::move(callback));
}

void IMEngine::Reject(const std::string& invite_id, const std::string& data, IMResultCallback<> callback) {
  impl_->Reject(invite_id, data, std::move(callback));
}

void IMEngine::AddInvitedSignaling(const im::SignalingInfo& info, IMResultCallback<> callback) {
  impl_->AddInvitedSignaling(info, std::move(callback));
}

void IMEngine::ModifyInvitation(const std::string& invite_id, const std::string& data, IMResultCallback<> callback) {
  impl_->ModifyInvitation(invite_id, data, std::move(callback));
}

void IMEngine::SendHalvoCustomData(const std::string& data, IMResultCallback<const std::string&> callback) {
  impl_->SendHalvoCustomData(data, std::move(callback));
}

}  // namespace im
