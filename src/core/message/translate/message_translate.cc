/*
 * Checks a batch, sends it as one request and turns the answer into a map from source text to
 * translation. The source texts travel with the bound response handler, because the answer is
 * matched to them by position alone. Failures of the connection, the decoding or the server pass
 * through one error path, and a separate count check guards the matching.
 */
#include "core/message/translate/message_translate.h"

#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/translate/message_translate_codec.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kInvalidParamCode = 6017;
constexpr int32_t kTranslateFailedCode = 7012;
constexpr uint32_t kApiFamily = 12;

}  // namespace

void MessageTranslate::TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                                     const std::string& target_language, TranslateCallback callback) {
  // Refusals run the callback before TranslateText returns, so a caller must be ready for an
  // answer during the call.
  if (texts.empty() || target_language.empty()) return std::move(callback).Run(kInvalidParamCode, "invalid param", {});
  size_t total = 0;
  for (const std::string& text : texts) total += text.size();
  // The sum is of bytes, and exactly kMaxTotalBytes passes. In UTF-8 a Chinese character usually
  // takes three bytes, so about 5,333 of them fill a batch.
  if (total > kMaxTotalBytes) {
    return std::move(callback).Run(kInvalidParamCode,
                                   "The total number of characters in source text list exceeds max limit", {});
  }
  NEROVA_LOG(kLogInfo, "translate|texts:%zu|bytes:%zu|source:%s|target:%s", texts.size(), total,
             source_language.c_str(), target_language.c_str());
  auto body = MessageTranslateCodec::EncodeBatchTranslateRequest(
      texts, source_language, target_language, SystemConfig::GetInstance()->GetSDKAppID(), GetSelfTinyID());
  SendLongConnectionRequest(kTranslateCommand, std::move(body),
                            base::BindOnce(&MessageTranslate::HandleBatchTranslateResponse,
                                           weak_factory_.GetWeakPtr(), texts, std::move(callback)));
}

void MessageTranslate::HandleBatchTranslateResponse(std::vector<std::string> texts, TranslateCallback callback,
                                                    int32_t code, const std::string& message,
                                                    im::basic::NQCopyOnWriteBuffer body) {
  std::vector<std::string> translations;
  TranslateResult result{code, message};
  // The body is read only when the connection reported success; otherwise its own code and message
  // go to the caller.
  if (code == 0) result = MessageTranslateCodec::DecodeBatchTranslateResponse(body, &translations);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return std::move(callback).Run(result.code, result.message, {});
  }
  // Counted once the server has accepted the request, so a batch that then fails the count check
  // below is reported too.
  DataReport::GetInstance()->ReportAPICall(kTranslateApi, kApiFamily);
  // Equal counts are what makes index i mean the same text on both sides. The decoder leaves out
  // empty translations, so three texts with one empty translation arrive as two, and the whole
  // batch fails instead of pairing words with the wrong text.
  if (translations.size() != texts.size()) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", kTranslateFailedCode, "translate text failed");
    return std::move(callback).Run(kTranslateFailedCode, "translate text failed", {});
  }
  std::map<std::string, std::string> translated;
  for (size_t i = 0; i < texts.size(); ++i) {
    // emplace does not overwrite, so a repeated text adds nothing and the map can be smaller than
    // the batch.
    if (!texts[i].empty() && !translations[i].empty()) translated.emplace(texts[i], translations[i]);
  }
  std::move(callback).Run(0, "OK", translated);
}
