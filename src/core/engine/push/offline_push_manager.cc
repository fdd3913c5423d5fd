/*
 * Sends the push commands over the long connection and reports the outcomes to the callers. Each
 * request method encodes its body, sends it and binds a handler, which decodes the answer, settles
 * on one result through Outcome and runs the caller's callback. Beside this the manager remembers
 * whether a token was set, whether the app is in the background and the last background report.
 * When the connection comes back, OnReconnect uses these to send that report again; this works
 * only between Init and Uninit.
 */
#include "core/engine/push/offline_push_manager.h"

#include <utility>

#include "core/engine/push/offline_push_codec.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kReportLevel = 4;

// Moves the callback out of the caller's variable, so it runs at most once. An empty callback is
// allowed; OnReconnect passes one.
void Answer(ResultCallback& callback, int32_t code, const std::string& message) {
  if (callback) std::move(callback).Run(code, message);
}

// The transport's failure, or the decoded answer's; logged when not 0.
OfflinePushResult Outcome(int32_t code, const std::string& message, const OfflinePushResult& decoded) {
  // A transport error wins over |decoded|. The handlers therefore pass a default result when
  // |code| is not 0 and leave the body unparsed.
  OfflinePushResult result = code != 0 ? OfflinePushResult{code, message} : decoded;
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", result.code, result.message.c_str());
  }
  return result;
}

}  // namespace

OfflinePushManager::OfflinePushManager(NotifyCenter* notify_center)
    : notify_center_(notify_center != nullptr ? notify_center : NotifyCenter::GetInstance()) {}

OfflinePushManager::~OfflinePushManager() {
  // Needed only when Uninit was not called after Init; the flag keeps the registration and its
  // removal paired.
  if (listening_) notify_center_->Unregister(kReconnectedEvent, this);
}

void OfflinePushManager::Init() {
  // A repeated Init must not register a second time, as Uninit removes the registration only once.
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kReconnectedEvent, this,
                           base::BindRepeating(&OfflinePushManager::OnReconnect, weak_factory_.GetWeakPtr()));
}

void OfflinePushManager::Uninit() {
  // Cleared ahead of the check below, so the token is forgotten even if Init never ran. The
  // background state is kept, but OnReconnect does nothing with it until SetToken gets a token
  // that is not empty.
  token_set_ = false;
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kReconnectedEvent, this);
}

void OfflinePushManager::SetToken(const im::OfflinePushToken& token, ResultCallback callback) {
  // The handler is bound to a weak pointer: if the manager is gone when the answer comes, the
  // handler is skipped and the caller's callback is destroyed unrun. The other requests work the
  // same way. The token is bound along because the success log describes it.
  SendLongConnectionRequest(
      kSetTokenCommand, OfflinePushCodec::EncodeSetTokenRequest(token, SystemConfig::GetInstance()->GetSDKAppID()),
      base::BindOnce(&OfflinePushManager::HandleSetTokenResponse, weak_factory_.GetWeakPtr(), token,
                     std::move(callback)));
  // Follows the request, not its answer: the flag is set even if the server later refuses the
  // token, and an empty token clears it at once.
  token_set_ = !token.device_token.empty();
}

void OfflinePushManager::SetConfig(const im::OfflinePushConfig& config, ResultCallback callback) {
  SendLongConnectionRequest(
      kSetConfigCommand, OfflinePushCodec::EncodeSetConfigRequest(config, SystemConfig::GetInstance()->GetPlatform()),
      base::BindOnce(&OfflinePushManager::HandleSetConfigResponse, weak_factory_.GetWeakPtr(), std::move(callback)));
}

void OfflinePushManager::GetConfig(OfflinePushConfigCallback callback) {
  // The running session's own ticket only: never a stored one of another
  // account.
  base::scoped_refptr<LoginUserTicket> ticket = GetSelfLoginTicket();
  // Without a ticket the ID is 0, and the encoder then leaves the field out of the request.
  const uint64_t tiny_id = ticket ? ticket->tiny_id : 0;
  SendLongConnectionRequest(
      kGetConfigCommand, OfflinePushCodec::EncodeGetConfigRequest(tiny_id, SystemConfig::GetInstance()->GetPlatform()),
      base::BindOnce(&OfflinePushManager::HandleGetConfigResponse, weak_factory_.GetWeakPtr(), std::move(callback)));
}

void OfflinePushManager::EnterBackground(const im::EnterBackgroundParam& param, ResultCallback callback) {
  SendLongConnectionRequest(kBackgroundCommand, OfflinePushCodec::EncodeEnterBackgroundRequest(param),
                            base::BindOnce(&OfflinePushManager::HandleEnterBackgroundResponse,
                                           weak_factory_.GetWeakPtr(), std::move(callback)));
  // Recorded without waiting for the answer, so a report that failed is still repeated after a
  // reconnect. When OnReconnect calls, |param| is last_background_ itself and the assignment
  // changes nothing.
  in_background_ = true;
  last_background_ = param;
}

void OfflinePushManager::EnterForeground(const im::EnterForegroundParam& param, ResultCallback callback) {
  SendLongConnectionRequest(kForegroundCommand, OfflinePushCodec::EncodeEnterForegroundRequest(param),
                            base::BindOnce(&OfflinePushManager::HandleEnterForegroundResponse,
                                           weak_factory_.GetWeakPtr(), std::move(callback)));
  // Stops the repeats after a reconnect. last_background_ may stay as it is, since it is read only
  // while in_background_ is true, and EnterBackground sets both together.
  in_background_ = false;
}

void OfflinePushManager::OnReconnect() {
  // Both conditions are needed. After SetToken with "abc" and EnterBackground with 5 unread
  // messages, a reconnect sends the background command again, still with 5; after EnterForeground
  // or with an empty token it sends nothing.
  if (!token_set_ || !in_background_) return;
  EnterBackground(last_background_, ResultCallback());
}

void OfflinePushManager::HandleSetTokenResponse(im::OfflinePushToken token, ResultCallback callback, int32_t code,
                                                const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  const OfflinePushResult result =
      Outcome(code, message, code == 0 ? OfflinePushCodec::DecodeSetTokenResponse(body) : OfflinePushResult());
  // On failure the callback gets the code and text here, and the success line below is neither
  // logged nor reported.
  if (result.code != 0) return Answer(callback, result.code, result.message);
  // The text form names the token's size, never its bytes.
  const std::string line = FormatString("Set offline push token successfully|%s", token.ToString().c_str());
  // Passed as an argument to "%s" so that a percent sign in the text is not taken as a format
  // directive.
  NEROVA_LOG(kLogInfo, "%s", line.c_str());
  DataReport::GetInstance()->ReportLogEvent(kReportLevel, line);
  Answer(callback, 0, "OK");
}

void OfflinePushManager::HandleSetConfigResponse(ResultCallback callback, int32_t code, const std::string& message,
                                                 im::basic::NQCopyOnWriteBuffer body) {
  // This answer has only a head to read, so the token answer's decoder serves here too.
  const OfflinePushResult result =
      Outcome(code, message, code == 0 ? OfflinePushCodec::DecodeSetTokenResponse(body) : OfflinePushResult());
  Answer(callback, result.code, result.code == 0 ? std::string("OK") : result.message);
}

void OfflinePushManager::HandleGetConfigResponse(OfflinePushConfigCallback callback, int32_t code,
                                                 const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  // Filled by the decoder only when the answer is good and carries a configuration; a good answer
  // without one hands the caller these defaults with code 0.
  im::OfflinePushConfig config;
  const OfflinePushResult result =
      Outcome(code, message, code == 0 ? OfflinePushCodec::DecodeGetConfigResponse(body, &config) : OfflinePushResult());
  // Checked after Outcome, so a failure is logged even when nobody waits for the answer.
  if (!callback) return;
  if (result.code != 0) return std::move(callback).Run(result.code, result.message, im::OfflinePushConfig());
  std::move(callback).Run(0, "OK", config);
}

void OfflinePushManager::HandleEnterBackgroundResponse(ResultCallback callback, int32_t code,
                                                       const std::string& message,
                                                       im::basic::NQCopyOnWriteBuffer body) {
  // For a report repeated by OnReconnect the callback is empty, so the log in Outcome is the only
  // trace of a failure. in_background_ is not touched by the result.
  const OfflinePushResult result =
      Outcome(code, message, code == 0 ? OfflinePushCodec::DecodeEnterBackgroundResponse(body) : OfflinePushResult());
  Answer(callback, result.code, result.code == 0 ? std::string("OK") : result.message);
}

void OfflinePushManager::HandleEnterForegroundResponse(ResultCallback callback, int32_t code,
                                                       const std::string& message,
                                                       im::basic::NQCopyOnWriteBuffer body) {
  // A failed answer does not put the manager back into the background state; EnterForeground has
  // already cleared the flag.
  const OfflinePushResult result =
      Outcome(code, message, code == 0 ? OfflinePushCodec::DecodeEnterForegroundResponse(body) : OfflinePushResult());
  Answer(callback, result.code, result.code == 0 ? std::string("OK") : result.message);
}
