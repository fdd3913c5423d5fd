// IMEngineImpl: Signaling (the signaling module) and the custom data of the audio/video product (the misc module). Each
// operation posts itself to the logic thread, runs the engine's checks and hands the request to its module.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/misc_module.h"
#include "core/engine/module/signaling_module.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"

// Carries signaling and custom-data calls from the app's thread to the modules on the logic
// thread. A call made elsewhere posts the same method with the same arguments and returns; the
// second run finds itself on the logic thread and goes on to the checks. Failed checks answer the
// callback there, so the app hears of them later and not through a return value. Requests that
// pass are wrapped by ToModule, which leaves the answer to the module. GetSignalingInfo is the
// exception: it works directly on the caller's thread.
std::string IMEngineImpl::Invite(const std::string& invitee, const std::string& data, bool online_user_only,
                                 const im::MessageOfflinePushInfo& push_info, int32_t timeout,
                                 im::IMResultCallback<> callback) {
  // The ID is made on the caller's thread, before any check, because it must be returned at once
  // while the request may still be queued. Getting an ID therefore does not mean the invitation
  // was sent: without a login the caller still receives one, and the callback then reports "not
  // login".
  std::string invite_id = CommonUtil::GenerateRandomString(GetLoginUserID());
  InternalInvite(invite_id, invitee, data, online_user_only, push_info, timeout, std::move(callback));
  return invite_id;
}

// Follows the same path as Invite but takes no push info. The invitee list is not checked here, so
// an empty one reaches the module as it is.
std::string IMEngineImpl::InviteInGroup(const std::string& group_id, const std::vector<std::string>& invitee_list,
                                        const std::string& data, bool online_user_only, int32_t timeout,
                                        im::IMResultCallback<> callback) {
  std::string invite_id = CommonUtil::GenerateRandomString(GetLoginUserID());
  InternalInviteInGroup(invite_id, group_id, invitee_list, data, online_user_only, timeout, std::move(callback));
  return invite_id;
}

// Takes the ID as an argument instead of making it, so the posted second run uses the very ID that
// Invite has already returned.
void IMEngineImpl::InternalInvite(const std::string& invite_id, const std::string& invitee, const std::string& data,
                                  bool online_user_only, const im::MessageOfflinePushInfo& push_info, int32_t timeout,
                                  im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("Invite", &IMEngineImpl::InternalInvite, invite_id, invitee, data, online_user_only,
                      push_info, timeout, std::move(callback));
    // The callback has been moved into the posted task, so going on from here would work with a
    // moved-from callback and handle the request twice.
    return;
  }
  // Initialisation is tested before login, so an engine that is neither initialised nor logged in
  // answers "not initialized". Both failures use the callback before it is moved into ToModule
  // below.
  if (!CheckInited("Invite")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("Invite")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The module takes the timeout before online_user_only here, but after it in InviteInGroup. C++
  // converts between bool and integers silently, so swapped arguments could still compile: timeout
  // 30 with false would turn into timeout 0 with true.
  signaling_->Invite(invite_id, invitee, data, timeout, online_user_only, push_info, ToModule(std::move(callback)));
}

void IMEngineImpl::InternalInviteInGroup(const std::string& invite_id, const std::string& group_id,
                                         const std::vector<std::string>& invitee_list, const std::string& data,
                                         bool online_user_only, int32_t timeout, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("InviteInGroup", &IMEngineImpl::InternalInviteInGroup, invite_id, group_id, invitee_list,
                      data, online_user_only, timeout, std::move(callback));
    return;
  }
  if (!CheckInited("InviteInGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("InviteInGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  signaling_->InviteInGroup(invite_id, group_id, invitee_list, data, online_user_only, timeout,
                            ToModule(std::move(callback)));
}

// Returns its result directly, so it cannot post itself and wait for a callback. It needs an
// initialised engine but no login, and gives a default SignalingInfo otherwise. The message is
// owned by this call and destroyed when it ends; the module only gets a raw pointer, which is null
// if the caller passed null.
im::SignalingInfo IMEngineImpl::GetSignalingInfo(std::unique_ptr<im::Message> message) {
  if (!inited_.load()) {
    NEROVA_LOG(kLogError, "SDK is not initialized");
    return im::SignalingInfo();
  }
  return signaling_->GetSignalingInfo(message.get());
}

void IMEngineImpl::Cancel(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "Cancel",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::Cancel),
        invite_id, data, std::move(callback));
    return;
  }
  if (!CheckInited("Cancel")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("Cancel")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Neither invite_id nor data is examined on the way, so an unknown or empty ID is left for the
  // module to answer.
  signaling_->Cancel(invite_id, data, ToModule(std::move(callback)));
}

void IMEngineImpl::Accept(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "Accept",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::Accept),
        invite_id, data, std::move(callback));
    return;
  }
  if (!CheckInited("Accept")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("Accept")) return AnswerWith(callback, kNotLoginCode, "not login");
  signaling_->Accept(invite_id, data, ToModule(std::move(callback)));
}

void IMEngineImpl::Reject(const std::string& invite_id, const std::string& data, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "Reject",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::Reject),
        invite_id, data, std::move(callback));
    return;
  }
  if (!CheckInited("Reject")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("Reject")) return AnswerWith(callback, kNotLoginCode, "not login");
  signaling_->Reject(invite_id, data, ToModule(std::move(callback)));
}

// Takes a whole SignalingInfo where Cancel, Accept and Reject take an invitation ID; its fields
// are passed on unread.
void IMEngineImpl::AddInvitedSignaling(const im::SignalingInfo& info, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("AddInvitedSignaling",
                      static_cast<void (IMEngineImpl::*)(const im::SignalingInfo&, im::IMResultCallback<>)>(
                          &IMEngineImpl::AddInvitedSignaling),
                      info, std::move(callback));
    return;
  }
  if (!CheckInited("AddInvitedSignaling")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddInvitedSignaling")) return AnswerWith(callback, kNotLoginCode, "not login");
  signaling_->AddInvitedSignaling(info, ToModule(std::move(callback)));
}

void IMEngineImpl::ModifyInvitation(const std::string& invite_id, const std::string& data,
                                    im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "ModifyInvitation",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::ModifyInvitation),
        invite_id, data, std::move(callback));
    return;
  }
  if (!CheckInited("ModifyInvitation")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ModifyInvitation")) return AnswerWith(callback, kNotLoginCode, "not login");
  signaling_->ModifyInvitation(invite_id, data, ToModule(std::move(callback)));
}

void IMEngineImpl::SendHalvoCustomData(const std::string& data, im::IMResultCallback<const std::string&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SendHalvoCustomData",
        static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<const std::string&>)>(
            &IMEngineImpl::SendHalvoCustomData),
        data, std::move(callback));
    return;
  }
  if (!CheckInited("SendHalvoCustomData")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SendHalvoCustomData")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Tested last, so empty data sent without a login answers "not login", not "data is empty".
  // AnswerWith fills the string result with an empty string on each of these failures.
  if (data.empty()) return AnswerWith(callback, kInvalidParameterCode, "data is empty");
  misc_->SendHalvoCustomData(data, ToModule(std::move(callback)));
}
