// SignalingManager: the two time-out timers of an invitation and the result
// of a time-out step.
//
//   inviter: own invitation sent ──(timeout + 5 s)──> still open and still
//            the inviter? ──> action 5 listing the invitees that have not
//            answered, sent on the invitation's own message (no push info)
//   invitee: invitation received ──(timeout s)──> still open and still an
//            open invitee? ──> action 5 listing only the current user
#include <algorithm>
#include <utility>

#include "core/engine/signaling/signaling_manager.h"
#include "core/foundation/log/logger.h"
#include "core/model/element/custom_element.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"

namespace {

bool ListContains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool SignalingManager::PostTimer(const char* name, void (SignalingManager::*task)(const im::SignalingInfo&),
                                 const im::SignalingInfo& info, uint64_t seconds) {
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    NEROVA_LOG(kLogError, "Unexpected runner");
    return false;
  }
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      base::Location::FromName(name), base::BindOnce(task, weak_factory_.GetWeakPtr(), info),
      base::TimeDelta::FromSeconds(static_cast<int64_t>(seconds)));
  return true;
}

void SignalingManager::CheckInvitationTimeout(const im::SignalingInfo& info) {
  if (info.timeout == 0) {
    NEROVA_LOG(kLogInfo, "timeout is not set correctly, ignore");
    return;
  }
  // Bounded, and counted in 64 bits so that a large timeout cannot wrap
  // around to a short one.
  const uint64_t seconds = std::min(info.timeout, kMaxTimeoutSeconds) + uint64_t{kInviterGraceSeconds};
  PostTimer("CheckInvitationTimeout", &SignalingManager::HandleInvitationTimeout, info, seconds);
}

void SignalingManager::HandleInvitationTimeout(const im::SignalingInfo& timer_info) {
  auto it = invitations_.find(timer_info.invite_id);
  if (it == invitations_.end()) return;
  im::SignalingInfo info = it->second;
  const std::string self = SelfUserID();
  if (self.empty() || self != info.inviter) {
    NEROVA_LOG(kLogError, "current login user(%s) is not the inviter(%s), ignore", self.c_str(),
               info.inviter.c_str());
    return;
  }
  info.action_type = kActionTimeout;
  // The invitation's own message goes to the same peer or group with the
  // same online-only setting; only its content and push info change.
  std::unique_ptr<im::Message> message =
      info.message != nullptr ? info.message->Clone() : MakeSignalingMessage(info, std::string(), false);
  if (info.message == nullptr && info.group_id.empty() && !info.invitee_list.empty()) {
    message->receiver_user_id = info.invitee_list.front();
  }
  // A new message: the server numbers it again.
  message->server_time = 0;
  message->sequence = 0;
  message->has_offline_push_info = false;
  message->offline_push_info = im::MessageOfflinePushInfo();
  message->message_elements.clear();
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = EncodeSignalingInfo(info, message->IsOnlineOnly());
  message->message_elements.push_back(std::move(custom));
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInviter, Callback());
}

void SignalingManager::CheckSignalingTimeout(const im::SignalingInfo& info) {
  const std::string self = SelfUserID();
  if (self.empty()) {
    NEROVA_LOG(kLogError, "you are not login");
    return;
  }
  if (!ListContains(info.invitee_list, self)) {
    NEROVA_LOG(kLogWarn, "you are not in the invitee list");
    return;
  }
  if (info.timeout == 0) {
    NEROVA_LOG(kLogWarn, "timeout is not set correctly");
    return;
  }
  // A peer's payload decides this delay: bounded.
  PostTimer("CheckSignalingTimeout", &SignalingManager::HandleSignalingTimeout, info,
            std::min(info.timeout, kMaxTimeoutSeconds));
}

void SignalingManager::HandleSignalingTimeout(const im::SignalingInfo& timer_info) {
  auto it = invitations_.find(timer_info.invite_id);
  if (it == invitations_.end()) {
    NEROVA_LOG(kLogInfo, "invite_id is invalid, ignore");
    return;
  }
  const std::string self = SelfUserID();
  if (self.empty() || !ListContains(it->second.invitee_list, self)) {
    NEROVA_LOG(kLogInfo, "you are not in the invitee list, ignore");
    return;
  }
  im::SignalingInfo info;
  info.invite_id = timer_info.invite_id;
  info.group_id = timer_info.group_id;
  info.inviter = timer_info.inviter;
  info.data = timer_info.data;
  info.invitee_list = {self};
  info.action_type = kActionTimeout;
  info.timeout = 0;
  const bool online_only = timer_info.message != nullptr && timer_info.message->IsOnlineOnly();
  std::unique_ptr<im::Message> message = MakeSignalingMessage(info, info.inviter, online_only);
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInvitee, Callback());
}

void SignalingManager::HandleTimeoutResponse(const im::SignalingInfo& info, Side side, int32_t code,
                                             const std::string& text) {
  if (code == 0) {
    if (side == Side::kInvitee) {
      RemoveInvitee(info.invite_id, SelfUserID());
    } else {
      invitations_.erase(info.invite_id);
    }
  } else {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|inviteID:%s|actionType:%d", code, text.c_str(),
               info.invite_id.c_str(), info.action_type);
    // The inviter's view closes whatever the send did; an invitee's stays
    // open so that it may still answer.
    if (side == Side::kInviter || info.invitee_list.empty()) invitations_.erase(info.invite_id);
  }
  if (auto observer = signaling_observer_.lock()) observer->OnInvitationTimeout(info.invite_id, info.invitee_list);
  if (code == 0 && info.message != nullptr) NotifyNewMessage(info.message->Clone());
}
