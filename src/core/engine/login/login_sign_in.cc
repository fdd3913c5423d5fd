// The Login request of Login: the user's databases, the ticket exchange with
// its embedded online request, and the three ways in (nobody logged in, the
// same user again, another user).
#include <utility>

#include "core/engine/login/codec/login_answer_result.h"
#include "core/engine/login/codec/open_a2d2_online_codec.h"
#include "core/engine/login/codec/open_a2d2_packer.h"
#include "core/engine/login/login.h"
#include "core/engine/login/login_observer.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

using im::basic::NQCopyOnWriteBuffer;

namespace {

// The code and message of a login decoder's outcome dictionary.
int32_t SignInResultCode(const base::Value& result) {
  // The server's negative codes travel as their 32-bit pattern.
  return static_cast<int32_t>(result.FindUint32Key(LoginAnswerResult::kErrorCodeKey).value_or(0));
}

// A dictionary without a message gives an empty string, so callers can log and forward the result
// without a null test.
std::string SignInResultMessage(const base::Value& result) {
  const std::string* message = result.FindStringKey(LoginAnswerResult::kErrorMessageKey);
  return message != nullptr ? *message : std::string();
}

}  // namespace

// The answer comes back through OnDatabaseOpened with the task id bound in, so an opening that
// ends after its request is over can be told apart from the current one.
void Login::OpenUserDatabase(LoginRequest* request) {
  SystemConfig* config = SystemConfig::GetInstance();
  database_->Init(config->GetSDKInitPath(), config->GetSDKAppID(), request->user_id,
                  base::BindOnce(&Login::OnDatabaseOpened, weak_factory_.GetWeakPtr(), request->task_id));
}

// The database half of a login. An answer whose task is no longer current is dropped before it can
// mark another request as done.
void Login::OnDatabaseOpened(uint64_t task_id, int code, const std::string& message) {
  LoginRequest* request = CurrentRequestFor(task_id);
  if (request == nullptr) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "open database failed|task_id:%llu|error_code:%d|error_message:%s",
               static_cast<unsigned long long>(task_id), code, message.c_str());
  }
  // The login completes whatever the opening gave: the session does not
  // depend on the cache.
  request->database_done = true;
  // If the server's answer is still out, server_done is false and this call does nothing; the
  // login then completes from the server's side.
  CheckRequestComplete();
}

// Meeting point of the database and server halves, which may finish in either order. The observer
// hears of the login only when both flags are set, and then the next queued request may start.
void Login::CheckRequestComplete() {
  LoginRequest* request = current_request_.get();
  if (request == nullptr || !request->database_done || !request->server_done) return;
  // Copied out because the observer call below may end the request and leave the pointer dangling.
  const uint64_t task_id = request->task_id;
  if (observer_ != nullptr) {
    observer_->OnLoginComplete(request->result_code, request->result_message, request->same_user);
  }
  // The observer may have uninitialised the module.
  if (current_request_ && current_request_->task_id == task_id) DoNextRequest();
}

// A login starts only from the two settled states. The status moves to kStatusLogining before a
// way in is chosen, and RuntimeInfoStore gets its copy after SetStatus so that both hold the same
// value.
void Login::LoginInternal(LoginRequest* request) {
  switch (status_.load()) {
    case kStatusUnLogined:
      SetStatus(kStatusLogining);
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      LoginWithUserSig(request);
      return;
    case kStatusLogined:
      SetStatus(kStatusLogining);
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      // Must be compared before LoginWithUserSig writes the new user into the ticket. With "u1" in
      // the ticket, a request for "u1" sets same_user, which the observer later receives, while
      // one for "u2" goes through the offline request first.
      if (ticket_->user_id == request->user_id) {
        request->same_user = true;
        LoginSameUser(request);
      } else {
        LoginOtherUser(request);
      }
      return;
    default:
      NEROVA_LOG(kLogError, "Unexpected!");
      RuntimeInfoStore::GetInstance()->SetNumber(kStatusKey, status_.load());
      return;
  }
}

// The message is written only on failure; a caller's string stays as it was when both fields are
// filled.
bool Login::CheckLoginParam(const LoginRequest& request, std::string* message) const {
  if (request.user_id.empty() || request.user_sig.empty()) {
    *message = "empty userid or empty usersig";
    return false;
  }
  return true;
}

// The last step shared by all three ways in; for a user switch HandleOfflineResponse calls it
// after clearing the old ticket. The check comes before any write, so a refused request leaves the
// ticket untouched.
void Login::LoginWithUserSig(LoginRequest* request) {
  std::string message;
  if (!CheckLoginParam(*request, &message)) {
    OnExecutionDone(kInvalidParameterCode, message);
    return;
  }
  // RequestA2D2Online encodes from the ticket, not from the request, so these fields must be set
  // before it is called.
  ticket_->sdk_app_id = SystemConfig::GetInstance()->GetSDKAppID();
  ticket_->user_id = request->user_id;
  ticket_->user_sig = request->user_sig;
  RequestA2D2Online(request->task_id);
}

// No offline request is sent here. The tiny id and keys of the earlier login are still in the
// ticket when the new exchange goes out, and a successful answer overwrites them.
void Login::LoginSameUser(LoginRequest* request) {
  std::string message;
  if (!CheckLoginParam(*request, &message)) {
    OnExecutionDone(kInvalidParameterCode, message);
    return;
  }
  ticket_->user_sig = request->user_sig;
  LoginWithUserSig(request);
}

// The parameters are checked before the running session is disturbed: an empty user_sig stops no
// timer and sends nothing. Otherwise the login resumes in HandleOfflineResponse, which clears the
// ticket, starts the exchange and then opens the new user's database.
void Login::LoginOtherUser(LoginRequest* request) {
  std::string message;
  if (!CheckLoginParam(*request, &message)) {
    OnExecutionDone(kInvalidParameterCode, message);
    return;
  }
  // The session goes on until the offline request's answer ends it: the
  // database serves it until then, and opens for the new user after that.
  request->switching_user = true;
  // Heartbeat and re-online retry both work for the old user, so they stop before the offline
  // request is sent.
  StopHeartbeat();
  reonline_retry_timer_.Stop();
  RequestOffline(/*switch_user=*/true);
}

// Encodes the ticket's user and signature, packs the result and sends it. While the key agreement
// is pending it only parks the task id and returns, so the caller must not take a return as proof
// that something was sent.
void Login::RequestA2D2Online(uint64_t task_id) {
  if (agreement_pending_) {
    // Sent once the keys are back (OnKeyAgreed), or made here when they are
    // late; the database opens meanwhile.
    NEROVA_LOG(kLogInfo, "ticket exchange waits for the key agreement|task_id:%llu",
               static_cast<unsigned long long>(task_id));
    // There is one slot, so a later wait replaces the id. The timer is started only when idle,
    // which keeps the first deadline instead of pushing it back.
    waiting_task_id_ = task_id;
    if (!agreement_wait_timer_.IsRunning()) {
      agreement_wait_timer_.Start(FROM_HERE, base::Milliseconds(kKeyAgreementWaitMs),
                                  base::BindOnce(&Login::OnKeyAgreementLate, weak_factory_.GetWeakPtr()));
    }
    return;
  }
  std::unique_ptr<NQCopyOnWriteBuffer> body =
      ticket_codec_->EncodeRequest(ticket_->sdk_app_id, ticket_->user_id, ticket_->user_sig);
  // Stays empty when encoding gave no body, so the single test below covers a failure of either
  // step.
  NQCopyOnWriteBuffer package;
  if (body) package = packer_->Pack(*body);
  if (package.empty()) {
    // Nothing the server could read: no body, or no agreed key.
    NEROVA_LOG(kLogError, "pack ticket exchange failed|task_id:%llu", static_cast<unsigned long long>(task_id));
    OnExecutionDone(OpenA2D2Packer::kPackageError, "pack ticket exchange request failed");
    return;
  }
  NEROVA_LOG(kLogInfo, "send ticket exchange and online request|task_id:%llu|userid:%s",
             static_cast<unsigned long long>(task_id), ticket_->user_id.c_str());
  // Taken before the send and bound into the callback, so the cost logged later spans the whole
  // round trip.
  const uint64_t send_time_ms = GetSteadyClockMs();
  Send(kTicketExchangeCommand, std::move(package),
       base::BindOnce(&Login::HandleA2D2OnlineResponse, weak_factory_.GetWeakPtr(), task_id, send_time_ms));
}

// Peels the answer in layers: the transport code, the packed ticket part, then the ticket's own
// result code. A failure at one of them ends the request through OnExecutionDone, and the ticket
// is written only after all three have passed.
void Login::HandleA2D2OnlineResponse(uint64_t task_id, uint64_t send_time_ms, int32_t code,
                                     const std::string& message, NQCopyOnWriteBuffer body) {
  if (CurrentRequestFor(task_id) == nullptr) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "task_id:%llu|error_code:%d|error_message:%s", static_cast<unsigned long long>(task_id),
               code, message.c_str());
    OnExecutionDone(code, message);
    return;
  }
  NQCopyOnWriteBuffer transport_package;
  NQCopyOnWriteBuffer online_answer;
  // One body carries two answers. The transport package still has to go through Unpack, while the
  // online answer is kept aside for HandleOnlineResponse.
  ticket_codec_->DecodeResponse(body, &transport_package, &online_answer);

  NQCopyOnWriteBuffer plain;
  std::string pack_message;
  const int32_t rc = packer_->Unpack(transport_package, &plain, &pack_message);
  if (rc != 0) {
    NEROVA_LOG(kLogError, "task_id:%llu|error_code:%d|error_message:%s", static_cast<unsigned long long>(task_id), rc,
               pack_message.c_str());
    OnExecutionDone(rc, pack_message);
    return;
  }

  // Decoded into locals first, so a refused exchange cannot leave the ticket half overwritten.
  uint64_t tiny_id = 0;
  std::string a2;
  std::string d2;
  std::string d2_key;
  uint32_t encrypt_type = 0;
  const base::Value result = ticket_codec_->DecodeTicketResponse(plain, &tiny_id, &a2, &d2, &d2_key, &encrypt_type);
  const int32_t error_code = SignInResultCode(result);
  // Any non-zero code is a refusal, negative ones included: -10001 travels as 4294957295 and the
  // cast in SignInResultCode turns it back.
  if (error_code != 0) {
    const std::string error_message = SignInResultMessage(result);
    NEROVA_LOG(kLogError, "task_id:%llu|error_code:%d|error_message:%s", static_cast<unsigned long long>(task_id),
               error_code, error_message.c_str());
    OnExecutionDone(error_code, error_message);
    return;
  }

  // All five fields are replaced together, since they come from the same exchange; the order below
  // is fill, store in SystemConfig, then notify the connection. Notifying earlier would announce a
  // change while SystemConfig still held the former ticket.
  ticket_->tiny_id = tiny_id;
  ticket_->a2 = std::move(a2);
  ticket_->d2 = std::move(d2);
  ticket_->d2_key = std::move(d2_key);
  ticket_->encrypt_type = encrypt_type;
  SystemConfig::GetInstance()->SetLoginUserTicket(SystemConfig::CopyTicket(ticket_));
  connection_->NotifyTicketChange();
  const uint64_t cost_ms = GetSteadyClockElapsedMs(send_time_ms);
  current_request_->exchange_cost_ms = cost_ms;
  NEROVA_LOG(kLogInfo,
             "receive ticket exchange and online response|task_id:%llu|userid:%s|tinyid:%llu|encrypt_type:%s|cost "
             "time:%llums",
             static_cast<unsigned long long>(task_id), ticket_->user_id.c_str(),
             static_cast<unsigned long long>(ticket_->tiny_id),
             PacketEncryptTypeToString(static_cast<int>(ticket_->encrypt_type)).c_str(),
             static_cast<unsigned long long>(cost_ms));
  // The embedded answer goes to the online handler with code 0, because a transport failure has
  // already returned above. No separate online request is sent for this login.
  HandleOnlineResponse(task_id, 0, pack_message, std::move(online_answer));
}

// Folds four codes into one login failure code and passes the rest through. For example, -10003
// becomes kServerLoginFailureCode, while -10002 and 0 come back unchanged.
int32_t Login::MapLoginErrorCode(int32_t code) {
  switch (code) {
    case -10001:
    case -10003:
    case -10004:
    case 70001:
      return kServerLoginFailureCode;
    default:
      return code;
  }
}
