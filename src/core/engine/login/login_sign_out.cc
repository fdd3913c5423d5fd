// The Logout request of Login, the offline request (also the first step of
// a user switch) and the server's kick-out push.
#include <utility>

#include "core/engine/login/codec/kickout_notify_codec.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/login.h"
#include "core/engine/login/login_observer.h"
#include "core/engine/login/login_request_type.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"

using im::basic::NQCopyOnWriteBuffer;

void Login::LogoutInternal(LoginRequest* /*request*/) {
  switch (status_.load()) {
    case kStatusUnLogined:
      SetStatus(kStatusLogouting);
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      OnExecutionDone(0, "");
      return;
    case kStatusLogined:
      SetStatus(kStatusLogouting);
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      StopHeartbeat();
      reonline_retry_timer_.Stop();
      RequestOffline(/*switch_user=*/false);
      return;
    default:
      NEROVA_LOG(kLogError, "Unexpected!");
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      return;
  }
}

void Login::RequestOffline(bool switch_user) {
  bool kick_flag = false;
  uint64_t task_id = 0;
  if (current_request_) {
    kick_flag = current_request_->offline_by_kickout;
    task_id = current_request_->task_id;
  } else {
    NEROVA_LOG(kLogError, "invalid current_request_");
  }
  std::unique_ptr<NQCopyOnWriteBuffer> body = online_codec_->EncodeRequest(ticket_->tiny_id, false, kick_flag);
  NEROVA_LOG(kLogInfo, "send offline request, user_id:%s", ticket_->user_id.c_str());
  Send(kOnlineCommand, body ? std::move(*body) : NQCopyOnWriteBuffer(),
       base::BindOnce(&Login::HandleOfflineResponse, weak_factory_.GetWeakPtr(), task_id, switch_user));
}

void Login::HandleOfflineResponse(uint64_t task_id, bool switch_user, int32_t code, const std::string& message,
                                  NQCopyOnWriteBuffer /*body*/) {
  RuntimeInfoStore::GetInstance()->SetNumber(kServerTimeKey, 0);
  LoginRequest* request = CurrentRequestFor(task_id);
  if (request == nullptr) return;
  if (!switch_user) {
    NEROVA_LOG(kLogInfo, "receive offline response");
    OnExecutionDone(code, message);
    return;
  }
  // The old user is gone whatever the server answered; the new one must
  // not start out under the old user's ticket.
  NEROVA_LOG(kLogInfo, "receive offline response, switch another user");
  session_open_ = false;
  ClearTicket();
  if (observer_ != nullptr) observer_->OnLogout();
  request = CurrentRequestFor(task_id);
  if (request == nullptr) return;
  LoginWithUserSig(request);
  // Only now that the old user's modules have stopped: the database ends
  // their session (what it still has under way lands in the old user's
  // files) and opens the new user's. As at any login, the ticket exchange
  // went out first.
  if (current_request_.get() == request) OpenUserDatabase(request);
}

void Login::OnServerPush(const std::string& command, const NQCopyOnWriteBuffer& body) {
  if (command != kKickoutCommand) return;
  uint32_t field_1 = 0;
  uint32_t kick_offline_type = 0;
  uint32_t platform = 0;
  KickoutNotifyCodec::Decode(body, &field_1, &kick_offline_type, &platform);
  HandleKickoutNotify(field_1, kick_offline_type, platform);
}

void Login::HandleKickoutNotify(uint32_t field_1, uint32_t kick_offline_type, uint32_t platform) {
  NEROVA_LOG(kLogInfo, "login status:%s", LoginStatusToString(static_cast<int>(status_.load())).c_str());
  if (status_ == kStatusLogined) AddServerLogoutRequest(/*kick_flag=*/true, kick_offline_type, platform);
  std::unique_ptr<NQCopyOnWriteBuffer> ack = KickoutNotifyCodec::EncodeAck(field_1);
  Send(kKickoutCommand, ack ? std::move(*ack) : NQCopyOnWriteBuffer(), nullptr);
}

void Login::AddServerLogoutRequest(bool kick_flag, uint32_t kick_offline_type, uint32_t platform) {
  auto request = std::make_unique<LoginRequest>(kLoginRequestLogout);
  request->user_id = ticket_->user_id;
  request->user_sig = ticket_->user_sig;
  request->offline_by_kickout = kick_flag;
  request->callback =
      base::BindOnce(&Login::OnKickoutLogoutDone, weak_factory_.GetWeakPtr(), kick_offline_type, platform);
  AddRequest(std::move(request));
}

void Login::OnKickoutLogoutDone(uint32_t kick_offline_type, uint32_t platform, int32_t code,
                                const std::string& message) {
  NEROVA_LOG(kLogInfo, "kick-out logout done|error_code:%d|error_message:%s", code, message.c_str());
  // A logout that never ran (dropped from the full queue while the session
  // went on, or by Uninit) logged nobody out.
  if (!initialized_ || status_ != kStatusUnLogined) return;
  RuntimeInfoStore::GetInstance()->SetNumber(kServerTimeKey, 0);
  if (observer_ != nullptr) observer_->OnKickout(kick_offline_type, platform);
}
