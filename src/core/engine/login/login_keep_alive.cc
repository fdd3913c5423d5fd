// Keeping the session online: the online request and its answer, the
// heartbeat at the server's interval, and going online again after the
// network returns (with a bounded back-off when that fails).
#include <utility>

#include "core/engine/login/codec/heartbeat_codec.h"
#include "core/engine/login/codec/login_answer_result.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/login.h"
#include "core/engine/login/login_observer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/server_value.h"
#include "core/services/report/data_report.h"
#include "platform/base/bind.h"

using im::basic::NQCopyOnWriteBuffer;

namespace {

int32_t ResultCode(const base::Value& result) {
  return static_cast<int32_t>(result.FindUint32Key(LoginAnswerResult::kErrorCodeKey).value_or(0));
}

std::string ResultMessage(const base::Value& result) {
  const std::string* message = result.FindStringKey(LoginAnswerResult::kErrorMessageKey);
  return message != nullptr ? *message : std::string();
}

// The heartbeat interval of an online or heartbeat answer, in seconds,
// within [kMinHeartbeatIntervalS, kMaxHeartbeatIntervalS] (an absent field
// reads 0 and becomes the minimum).
uint32_t HeartbeatInterval(uint32_t server_value) {
  return static_cast<uint32_t>(ClampServerValue("heartbeat interval", server_value, Login::kMinHeartbeatIntervalS,
                                                Login::kMaxHeartbeatIntervalS));
}

}  // namespace

void Login::RequestOnline(uint64_t task_id) {
  std::unique_ptr<NQCopyOnWriteBuffer> body = online_codec_->EncodeRequest(ticket_->tiny_id, true, false);
  if (!body) {
    OnExecutionDone(6002, "encode online request failed");
    return;
  }
  NEROVA_LOG(kLogInfo, "send online request|task_id:%llu|userid:%s", static_cast<unsigned long long>(task_id),
             ticket_->user_id.c_str());
  Send(kOnlineCommand, std::move(*body),
       base::BindOnce(&Login::HandleOnlineResponse, weak_factory_.GetWeakPtr(), task_id));
}

void Login::HandleOnlineResponse(uint64_t task_id, int32_t code, const std::string& message,
                                 NQCopyOnWriteBuffer body) {
  if (CurrentRequestFor(task_id) == nullptr) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "task_id:%llu|error_code:%d|error_message:%s", static_cast<unsigned long long>(task_id),
               code, message.c_str());
    OnExecutionDone(code, message);
    return;
  }
  uint32_t server_time = 0;
  uint32_t interval = 0;
  std::string client_ip;
  uint32_t client_port = 0;
  std::string custom_status;
  const base::Value result =
      online_codec_->Decode(body, &server_time, &interval, &client_ip, &client_port, &custom_status);
  const int32_t error_code = ResultCode(result);
  if (error_code != 0) {
    const std::string error_message = ResultMessage(result);
    NEROVA_LOG(kLogError, "task_id:%llu|error_code:%d|error_message:%s", static_cast<unsigned long long>(task_id),
               error_code, error_message.c_str());
    OnExecutionDone(error_code, error_message);
    return;
  }
  if (server_time != 0) {
    SetServerTimeOffset(static_cast<int64_t>(server_time) - static_cast<int64_t>(GetSystemClockMs() / 1000));
  } else {
    // Taken as a time, the missing field would put the server clock near
    // 1970 and stamp new messages so until the next answer.
    NEROVA_LOG(kLogWarn, "online answer without server time, server time offset kept|task_id:%llu|offset:%lld",
               static_cast<unsigned long long>(task_id), static_cast<long long>(GetServerTimeOffset()));
  }
  interval = HeartbeatInterval(interval);
  heartbeat_interval_s_ = interval;
  RuntimeInfoStore* store = RuntimeInfoStore::GetInstance().get();
  store->SetNumber(kHeartbeatIntervalKey, interval);
  store->SetString(kClientIPKey, client_ip);
  store->SetNumber(kClientPortKey, client_port);
  store->SetNumber(kServerTimeKey, GetServerTimeSeconds());
  store->SetString(kCustomStatusKey, custom_status);
  NEROVA_LOG(kLogInfo, "process online response|task_id:%llu|server_time:%u|client address:%s:%u|custom_status:%s",
             static_cast<unsigned long long>(task_id), server_time, client_ip.c_str(), client_port,
             custom_status.c_str());
  StartHeartbeat(interval);
  OnExecutionDone(0, message);
}

void Login::StartHeartbeat(uint32_t interval_s) {
  NEROVA_LOG(kLogInfo, "start heartbeat with interval %us", interval_s);
  heartbeat_timer_.Stop();
  heartbeat_timer_.Start(base::Location("StartHeartbeat", __FILE__, __LINE__), base::Seconds(interval_s),
                         base::BindRepeating(&Login::RequestHeartbeat, weak_factory_.GetWeakPtr()));
}

void Login::StopHeartbeat() {
  NEROVA_LOG(kLogInfo, "stop heartbeat");
  heartbeat_timer_.Stop();
}

void Login::RequestHeartbeat() {
  std::unique_ptr<NQCopyOnWriteBuffer> body = heartbeat_codec_->EncodeRequest();
  if (!body) {
    NEROVA_LOG(kLogError, "encode heartbeat request failed");
    return;
  }
  NEROVA_LOG(kLogInfo, "send heartbeat request");
  Send(kHeartbeatCommand, std::move(*body),
       base::BindOnce(&Login::HandleHeartbeatResponse, weak_factory_.GetWeakPtr()));
}

void Login::HandleHeartbeatResponse(int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  uint32_t interval = 0;
  std::string client_ip;
  uint32_t client_port = 0;
  const base::Value result = heartbeat_codec_->Decode(body, &interval, &client_ip, &client_port);
  const int32_t error_code = ResultCode(result);
  if (error_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", error_code, ResultMessage(result).c_str());
    return;
  }
  interval = HeartbeatInterval(interval);
  // An answer that comes after the heartbeat was stopped (logout, network
  // down) must not start it again.
  if (interval != heartbeat_interval_s_ && heartbeat_timer_.IsRunning()) StartHeartbeat(interval);
  heartbeat_interval_s_ = interval;
  RuntimeInfoStore* store = RuntimeInfoStore::GetInstance().get();
  store->SetNumber(kHeartbeatIntervalKey, interval);
  store->SetString(kClientIPKey, client_ip);
  store->SetNumber(kClientPortKey, client_port);
  NEROVA_LOG(kLogInfo, "receive heartbeat response|client_address:%s:%u|heartbeat_interval:%u", client_ip.c_str(),
             client_port, interval);
}

void Login::OnNetworkChanged(bool connected) {
  network_connected_ = connected;
  if (status_ != kStatusLogined) return;
  if (!connected) {
    StopHeartbeat();
    reonline_retry_timer_.Stop();
    return;
  }
  reonline_retries_ = 0;
  reonline_retry_timer_.Stop();
  AddReOnlineRequest();
}

void Login::OnReOnlineDone(uint64_t task_id, int32_t code, const std::string& message) {
  // A re-online replaced in the queue, or dropped by Uninit, never ran.
  if (task_id != reonline_task_id_) return;
  if (code == 0) {
    reonline_retries_ = 0;
    if (observer_ != nullptr) observer_->OnReconnect();
    return;
  }
  const std::string text =
      FormatString("re-online failed|task_id:%llu|error_code:%d|error_message:%s|retry:%u",
                   static_cast<unsigned long long>(task_id), code, message.c_str(), reonline_retries_);
  NEROVA_LOG(kLogWarn, "%s", text.c_str());
  DataReport::GetInstance()->ReportLogEvent(kLogWarn, text);
  if (status_ != kStatusLogined) return;
  // The connection went away while the re-online waited: its failure says
  // nothing about the session. Retrying now would only use up the retries
  // and end the session over an outage; the connection's return starts a
  // new re-online.
  if (!network_connected_) return;
  if (reonline_retries_ < kMaxReOnlineRetries) {
    // The server did not take the session back: try again a little later
    // rather than leave the app logged in but offline until the network
    // changes again.
    const uint32_t delay_s = kReOnlineRetryFirstDelayS << reonline_retries_;
    ++reonline_retries_;
    reonline_retry_timer_.Start(FROM_HERE, base::Seconds(delay_s),
                                base::BindOnce(&Login::OnReOnlineRetryTimer, weak_factory_.GetWeakPtr()));
    return;
  }
  // Every try failed: the session is lost. The user is logged out and the
  // app hears it as a kick-out, so it does not go on believing it is online.
  NEROVA_LOG(kLogError, "re-online retries exhausted, session lost|error_code:%d", code);
  DataReport::GetInstance()->ReportLogEvent(kLogError, "re-online retries exhausted, session lost");
  reonline_retries_ = 0;
  AddServerLogoutRequest(code == kKickedByOtherCode, 0, 0);
}

void Login::OnReOnlineRetryTimer() {
  if (status_ != kStatusLogined) return;
  AddReOnlineRequest();
}
