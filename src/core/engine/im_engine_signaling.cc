// im::IMEngine: Signaling (the signaling module) and the custom data of the audio/video product (the misc module): each
// call passes on unchanged to the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

// Gives back a string at once, while the callback is a separate path that declares no value; a
// caller that needs the string must keep the return value.
std::string IMEngine::Invite(const std::string& invitee, const std::string& data, bool online_user_only,
                            const MessageOfflinePushInfo& push_info, int32_t timeout, IMResultCallback<> callback) {
  return impl_->Invite(invitee, data, online_user_only, push_info, timeout, std::move(callback));
}

// Differs from Invite in taking a group id and a list of invitees, and in having no push_info
// parameter, so offline push settings cannot be passed through this call.
std::string IMEngine::InviteInGroup(const std::string& group_id, const std::vector<std::string>& invitee_list,
                                   const std::string& data, bool online_user_only, int32_t timeout,
                                   IMResultCallback<> callback) {
  return impl_->InviteInGroup(group_id, invitee_list, data, online_user_only, timeout, std::move(callback));
}

// Ownership of the message moves in, so the caller's pointer is empty afterwards; read whatever is
// needed from the message first. The answer is the return value and there is no callback.
SignalingInfo IMEngine::GetSignalingInfo(std::unique_ptr<Message> message) {
  return impl_->GetSignalingInfo(std::move(message));
}

// Cancel, Accept, Reject and ModifyInvitation share one signature with two adjacent strings, so
// neither a swapped id and data nor a wrong target is caught by the compiler.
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
