// The request driver of Login: admission, start, chaining, the single
// completion point and the two log lines of a request's life.
#include <utility>

#include "core/engine/login/login.h"
#include "core/engine/login/login_observer.h"
#include "core/engine/login/login_request_type.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kLoginEventType = 4;
constexpr uint32_t kLogoutEventType = 5;
constexpr uint32_t kReportLevel = 4;
constexpr int32_t kDriverNotInitCode = 6013;
constexpr int32_t kNotLoginCode = 6014;

}  // namespace

void Login::AddRequest(std::unique_ptr<LoginRequest> request) {
  request->create_time_ms = GetSteadyClockMs();
  LogRequestBegin(*request);
  if (!initialized_) {
    // Nothing would ever run it: no subscription, no key agreement.
    NEROVA_LOG(kLogError, "login module not initialized|task_id:%llu",
               static_cast<unsigned long long>(request->task_id));
    request->Finish(kDriverNotInitCode, "sdk not init");
    return;
  }
  if (!current_request_ && queue_.IsEmpty() && !next_request_timer_.IsRunning()) {
    current_request_ = std::move(request);
    RunRequest(current_request_.get());
    return;
  }
  queue_.Append(std::move(request));
}

void Login::RunRequest(LoginRequest* request) {
  request->start_time_ms = GetSteadyClockMs();
  switch (request->type) {
    case kLoginRequestLogin:
      // The request to the server goes out first, so that the database
      // opens during its round trip instead of ahead of it: its opening
      // takes a core for a millisecond or more, and the login answers
      // only once both are done. A callback of the login (a request
      // refused at once) may have ended the request; the database only
      // opens for a request still current. A switch to another user opens
      // it once the session before has ended (HandleOfflineResponse).
      LoginInternal(request);
      if (current_request_.get() == request && !request->switching_user) OpenUserDatabase(request);
      break;
    case kLoginRequestLogout:
      LogoutInternal(request);
      break;
    case kLoginRequestReOnline:
      reonline_task_id_ = request->task_id;
      // A re-online that waited behind a logout has no session to restore.
      if (status_ != kStatusLogined) {
        OnExecutionDone(kNotLoginCode, "not login");
        break;
      }
      RequestOnline(request->task_id);
      break;
    default:
      break;
  }
}

void Login::DoNextRequest() {
  const uint32_t delay_ms = queue_.DelayTimeMs();
  if (delay_ms == 0) {
    RunNextRequest();
    return;
  }
  // The finished request stays current (and so holds new arrivals in the
  // queue) until the throttle lets the next one start.
  next_request_timer_.Start(base::Location("DoNextRequest", __FILE__, __LINE__), base::Milliseconds(delay_ms),
                            base::BindOnce(&Login::RunNextRequest, weak_factory_.GetWeakPtr()));
}

void Login::RunNextRequest() {
  std::unique_ptr<LoginRequest> next;
  while (!next && !queue_.IsEmpty()) next = queue_.PopFront();
  // Replacing the finished request destroys it (it was answered already).
  current_request_ = std::move(next);
  if (current_request_) RunRequest(current_request_.get());
}

LoginRequest* Login::CurrentRequestFor(uint64_t task_id) {
  if (!current_request_ || current_request_->task_id != task_id) {
    NEROVA_LOG(kLogError, "invalid current_request_|task_id:%llu", static_cast<unsigned long long>(task_id));
    return nullptr;
  }
  return current_request_.get();
}

void Login::LogRequestBegin(const LoginRequest& request) {
  const std::string text =
      FormatString("%s %s|task_id:%llu|sdkappid:%d|userid:%s|is_auto_login:%s|current status:%s",
                   request.TypeText().c_str(), "begin", static_cast<unsigned long long>(request.task_id),
                   static_cast<int>(SystemConfig::GetInstance()->GetSDKAppID()), request.user_id.c_str(),
                   request.is_auto_login ? "yes" : "no", LoginStatusToString(static_cast<int>(status_.load())).c_str());
  NEROVA_LOG(kLogInfo, "%s", text.c_str());
  DataReport::GetInstance()->ReportLogEvent(kLogInfo, text);
}

void Login::LogRequestEnd(int32_t code, const std::string& message, const LoginRequest& request) {
  const uint64_t now = GetSteadyClockMs();
  const std::string text = FormatString(
      "%s %s|task_id:%llu|error_code:%d error_message:%s|sdkappid:%d|userid:%s tinyid: %llu|current "
      "status:%s|time cost:%dms(queue time cost:%dms)",
      request.TypeText().c_str(), code == 0 ? "success" : "failed", static_cast<unsigned long long>(request.task_id),
      code, message.c_str(), static_cast<int>(SystemConfig::GetInstance()->GetSDKAppID()), request.user_id.c_str(),
      static_cast<unsigned long long>(ticket_->tiny_id), LoginStatusToString(static_cast<int>(status_.load())).c_str(),
      static_cast<int>(now - request.start_time_ms), static_cast<int>(request.start_time_ms - request.create_time_ms));
  NEROVA_LOG(kLogInfo, "%s", text.c_str());
  DataReport::GetInstance()->ReportLogEvent(kLogInfo, text);
}

void Login::OnExecutionDone(int32_t code, const std::string& message) {
  LoginRequest* request = current_request_.get();
  if (request == nullptr) {
    NEROVA_LOG(kLogError, "current request is null");
    return;
  }
  if (request->server_done) {
    // A request ends once; a second end (a late answer) changes nothing.
    NEROVA_LOG(kLogError, "request already done|task_id:%llu", static_cast<unsigned long long>(request->task_id));
    return;
  }
  LogRequestEnd(code, message, *request);
  switch (request->type) {
    case kLoginRequestLogin:
      FinishLogin(request, code, message);
      break;
    case kLoginRequestLogout:
      FinishLogout(request, code, message);
      break;
    case kLoginRequestReOnline:
      request->server_done = true;
      request->Finish(code, message);
      DoNextRequest();
      break;
    default:
      NEROVA_LOG(kLogError, "unimpossible");
      request->server_done = true;
      DoNextRequest();
      break;
  }
}

void Login::FinishLogin(LoginRequest* request, int32_t code, const std::string& message) {
  code = MapLoginErrorCode(code);
  const uint32_t status = code != 0 ? kStatusUnLogined : kStatusLogined;
  SetStatus(status);
  SaveLoginResult(status, code, message);

  RuntimeInfoStore* store = RuntimeInfoStore::GetInstance().get();
  const std::string extra = FormatString(
      "ip source:%s|choose channel cost time:%lldms|connect cost time:%lldms|ping cost time:%lldms|exchange "
      "ticket online cost time:%llums",
      store->GetString(1001).c_str(), static_cast<long long>(store->GetNumber(1009)),
      static_cast<long long>(store->GetNumber(1010)), static_cast<long long>(store->GetNumber(1011)),
      static_cast<unsigned long long>(request->exchange_cost_ms));
  DataReport::GetInstance()->ReportIMEvent(kLoginEventType, code, message, extra,
                                           GetSteadyClockElapsedMs(request->create_time_ms), "",
                                           SystemConfig::GetInstance()->GetUIPlatformNumber(), kReportLevel);

  if (status == kStatusLogined) {
    session_open_ = true;
  } else {
    // Nothing may go on under the failed login's ticket, nor under the one
    // of a session this login replaced (a same-user re-login keeps the old
    // session's heartbeat until here).
    EndSession();
  }
  request->server_done = true;
  request->result_code = code;
  request->result_message = message;
  const uint64_t task_id = request->task_id;
  request->Finish(code, message);
  // The callback may have uninitialised the module.
  if (CurrentRequestFor(task_id) != nullptr) CheckRequestComplete();
}

void Login::FinishLogout(LoginRequest* request, int32_t code, const std::string& message) {
  SetStatus(kStatusUnLogined);
  SaveLoginResult(kStatusUnLogined, code, message);
  StopHeartbeat();
  reonline_retry_timer_.Stop();
  reonline_retries_ = 0;
  ClearTicket();
  DataReport::GetInstance()->ReportIMEvent(kLogoutEventType, code, message, "",
                                           GetSteadyClockElapsedMs(request->create_time_ms), "", 0, kReportLevel);
  session_open_ = false;
  request->server_done = true;
  const uint64_t task_id = request->task_id;
  if (observer_ != nullptr) observer_->OnLogout();
  if (CurrentRequestFor(task_id) == nullptr) return;
  request->Finish(code, message);
  if (CurrentRequestFor(task_id) == nullptr) return;
  DoNextRequest();
}

void Login::SaveLoginResult(uint32_t status, int32_t code, const std::string& message) {
  RuntimeInfoStore* store = RuntimeInfoStore::GetInstance().get();
  store->SetNumber(kStatusKey, status);
  store->SetString(kLoginResultKey, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

void Login::SetStatus(uint32_t status) { status_ = status; }
