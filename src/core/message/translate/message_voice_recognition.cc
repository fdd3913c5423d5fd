/*
 * Sends a voice URL to the server for recognition and hands back the text. The request passes
 * three gates in order, an empty URL, the host check and the encoding, and each answers the
 * callback itself and stops. The response handler then tests the connection's code before the
 * decoded one, so words reach the caller only when both are 0.
 */
#include "core/message/translate/message_voice_recognition.h"

#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/foundation/log/logger.h"
#include "core/message/media/message_element_download.h"
#include "core/message/translate/message_voice_recognition_codec.h"
#include "core/services/http/http_url.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kVoiceRecognitionInvalidParamCode = 6017;
constexpr int32_t kEncodeFailedCode = 6002;
constexpr uint32_t kVoiceRecognitionApiFamily = 12;

}  // namespace

void MessageVoiceRecognition::ConvertVoiceToText(const std::string& url, const std::string& language,
                                                 TextCallback callback) {
  if (url.empty()) return std::move(callback).Run(kVoiceRecognitionInvalidParamCode, "invalid param", std::string());
  // Read on each call, so a changed host list applies from the next request on.
  const std::string allowed =
      SystemConfig::GetInstance()->GetServerConfigString(MessageElementDownload::kAllowedHostsKey);
  // Must come before the encoding: past this point the URL goes to the server as it was given.
  if (!MessageElementDownload::IsAllowedUrl(url, allowed)) {
    // Logged in its ToLogText form and not as the raw URL.
    NEROVA_LOG(kLogError, "voice url refused, not an object-storage url|url:%s", HttpUrl::ToLogText(url).c_str());
    return std::move(callback).Run(kVoiceRecognitionInvalidParamCode, "voice url is not allowed", std::string());
  }
  auto body = MessageVoiceRecognitionCodec::EncodeVoiceRecognitionRequest(
      url, language, SystemConfig::GetInstance()->GetSDKAppID());
  // The encoder builds the body from two parts and gives null when either cannot be written or the
  // first is empty. Checked here so that a null body is not sent.
  if (body == nullptr) return std::move(callback).Run(kEncodeFailedCode, "encode request data failed", std::string());
  // The callback moves into the bound handler, so after this line the response is the one way left
  // to answer the caller.
  SendLongConnectionRequest(kRecognitionCommand, std::move(body),
                            base::BindOnce(&MessageVoiceRecognition::HandleVoiceRecognitionResponse,
                                           weak_factory_.GetWeakPtr(), std::move(callback)));
}

void MessageVoiceRecognition::HandleVoiceRecognitionResponse(TextCallback callback, int32_t code,
                                                             const std::string& message,
                                                             im::basic::NQCopyOnWriteBuffer body) {
  // A connection failure carries no reply worth decoding; its code and message pass on unchanged.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, std::string());
  }
  std::string text;
  // |text| is filled only when the server's code is absent or 0, and stays empty on a refusal or a
  // body that does not parse.
  const TranslateResult result = MessageVoiceRecognitionCodec::DecodeVoiceRecognitionResponse(body, &text);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return std::move(callback).Run(result.code, result.message, std::string());
  }
  // Reached only after both checks, so failed recognitions are not counted.
  DataReport::GetInstance()->ReportAPICall(kRecognitionApi, kVoiceRecognitionApiFamily);
  NEROVA_LOG(kLogInfo, "voice recognised|text bytes:%zu", text.size());
  // The message is the decoder's "OK", not the one that came with the connection's answer.
  std::move(callback).Run(0, result.message, text);
}
