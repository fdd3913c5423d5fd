/*
 * Runs one transfer at a time through request_ and relays its progress and answer to the caller.
 * Get, Post, GetFile and Put share one path: Check claims the client by setting running_, the two
 * callbacks are stored, the time-out is set, and request_ gets callbacks bound to OnHttpProgress
 * and OnHttpResponse. A refused start goes through Refuse instead and stores nothing.
 * OnHttpResponse and Cancel both free the client again, but only OnHttpResponse runs the
 * completion.
 */
#include "core/services/http/http_client.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/services/http/http_url.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

std::atomic<uint32_t> g_last_client_id{0};

// A configured 0 yields |fallback|. Larger values are capped before the cast, which would
// otherwise wrap: 4294967296 would become a time-out of 0, and instead becomes 4294967295.
uint32_t ServerConfigMs(const char* key, uint32_t fallback) {
  uint64_t value = SystemConfig::GetInstance()->GetServerConfigUInt64(key);
  if (value == 0) return fallback;
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

im::basic::NQCopyOnWriteBuffer ClientTextBuffer(const std::string& text) {
  return im::basic::NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

// fetch_add returns the value before the addition, hence the + 1. request_ ends up non-null when
// |request| is null too, and the setters rely on that by using it unchecked.
HttpClient::HttpClient(std::shared_ptr<PlatformHttpRequest> request)
    : client_id_(g_last_client_id.fetch_add(1) + 1),
      request_(request ? std::move(request) : std::make_shared<CurlHttpRequest>()) {}

HttpClient::~HttpClient() {
  if (running_) request_->Cancel();
}

void HttpClient::SetTimeout(uint32_t timeout_ms) { timeout_ms_ = timeout_ms; }

void HttpClient::SetHeaders(const im::common::HttpHeaders& headers) { request_->SetHeaders(headers); }

void HttpClient::SetRequestFlag(bool flag) { request_->SetRequestFlag(flag); }

void HttpClient::SetStatisticsEnabled(bool enabled) { request_->SetStatisticsEnabled(enabled); }

HttpStatisticsInfo HttpClient::GetStatisticsInfo() const { return request_->GetStatisticsInfo(); }

// Static, so it cannot touch the client's state: a start refused because another request runs
// leaves that request's callbacks alone. A null |completion| is skipped.
void HttpClient::Refuse(CompletionCallback completion, int32_t code, const std::string& message) {
  if (completion) std::move(completion).Run(code, im::common::HttpHeaders(), ClientTextBuffer(message));
}

int32_t HttpClient::Check(const std::string& url, std::string* message) {
  int32_t code = 0;
  // The running test comes first, so a busy client answers 6015 even when the new URL is invalid
  // as well.
  if (running_) {
    code = kErrorClientRunning;
    *message = "current http client is running";
  } else if (!HttpUrl(url).IsValid()) {
    code = kErrorInvalidUrl;
    // The URL may carry a signature in its query: only its shape is told.
    *message = FormatString("http request url invalid!url:%s", HttpUrl::ToLogText(url).c_str());
  }
  if (code != 0) {
    NEROVA_LOG_LIMITED(kLogError, "check failed|error_message:%s", message->c_str());
    return code;
  }
  // Passing the check also claims the client. A caller that gives up after this point has to clear
  // running_ itself, as GetFile does.
  running_ = true;
  return 0;
}

PlatformHttpRequest::ProgressCallback HttpClient::BindProgress() {
  return base::BindRepeating(&HttpClient::OnHttpProgress, weak_factory_.GetWeakPtr());
}

PlatformHttpRequest::ResponseCallback HttpClient::BindResponse() {
  return base::BindOnce(&HttpClient::OnHttpResponse, weak_factory_.GetWeakPtr());
}

void HttpClient::Get(const std::string& url, ProgressCallback progress, CompletionCallback completion) {
  request_->SetMethod("GET");
  SendRequest(url, im::basic::NQCopyOnWriteBuffer(), std::move(progress), std::move(completion));
}

void HttpClient::Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
                      CompletionCallback completion) {
  request_->SetMethod("POST");
  SendRequest(url, body, std::move(progress), std::move(completion));
}

void HttpClient::SendRequest(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body,
                             ProgressCallback progress, CompletionCallback completion) {
  std::string message;
  // The callbacks are stored only after the check, because until then completion_ and progress_
  // may belong to a request that is still running.
  if (int32_t code = Check(url, &message); code != 0) return Refuse(std::move(completion), code, message);
  completion_ = std::move(completion);
  progress_ = std::move(progress);
  // 0 marks that nothing was reported yet, so this request's first progress report is not held
  // back by the one before it.
  last_progress_ms_ = 0;
  // request_ serves all four kinds of request, so this replaces the file time-out that an earlier
  // GetFile or Put set on it.
  request_->SetTimeout(timeout_ms_ != 0 ? timeout_ms_ : kDefaultTimeoutMs);
  request_->Request(url, body, BindProgress(), BindResponse());
}

void HttpClient::GetFile(const std::string& url, const std::string& path, ProgressCallback progress,
                         CompletionCallback completion) {
  request_->SetMethod("GET");
  std::string message;
  if (int32_t code = Check(url, &message); code != 0) return Refuse(std::move(completion), code, message);
  std::string directory = CommonUtil::GetDirectoryName(path);
  if (directory.empty() || !CommonUtil::CreateDirectory(directory)) {
    NEROVA_LOG(kLogError, "error_message:%s", "create file directory failed");
    // Check has already set running_. It is cleared before Refuse so that the completion can start
    // another request from inside its call.
    running_ = false;
    return Refuse(std::move(completion), kErrorLocalFile, "create file directory failed");
  }
  completion_ = std::move(completion);
  progress_ = std::move(progress);
  last_progress_ms_ = 0;
  // The setting is read at each start, so a changed server value applies from the next download
  // on.
  request_->SetTimeout(ServerConfigMs("http_file_download_timeout", kDefaultFileTimeoutMs));
  request_->Download(url, path, BindProgress(), BindResponse());
}

void HttpClient::Put(const std::string& url, const std::string& path, ProgressCallback progress,
                     CompletionCallback completion) {
  request_->SetMethod("PUT");
  std::string message;
  if (int32_t code = Check(url, &message); code != 0) return Refuse(std::move(completion), code, message);
  completion_ = std::move(completion);
  progress_ = std::move(progress);
  last_progress_ms_ = 0;
  request_->SetTimeout(ServerConfigMs("http_file_upload_timeout", kDefaultFileTimeoutMs));
  request_->Upload(url, path, BindProgress(), BindResponse());
}

void HttpClient::Cancel() {
  if (!running_) {
    NEROVA_LOG(kLogError, "current http client is not running");
    return;
  }
  // The transfer is stopped before its state is reset. The stored callbacks are then dropped
  // without being run.
  request_->Cancel();
  request_->Reset();
  running_ = false;
  completion_.Reset();
  progress_.Reset();
}

void HttpClient::OnHttpProgress(uint64_t done, uint64_t total) {
  uint64_t interval = SystemConfig::GetInstance()->GetServerConfigUInt64("http_progress_callback_interval");
  if (interval == 0) interval = kDefaultProgressIntervalMs;
  uint64_t now = GetSteadyClockMs();
  // The final report always passes; those between are thinned out.
  if (done != total && last_progress_ms_ != 0 && now - last_progress_ms_ < interval) return;
  last_progress_ms_ = now;
  if (progress_) progress_.Run(done, total);
}

void HttpClient::OnHttpResponse(int32_t code, const im::common::HttpHeaders& headers,
                                im::basic::NQCopyOnWriteBuffer body) {
  // The client is made idle and request_ is reset before the completion runs. A completion may set
  // headers and start the next request on this client; resetting afterwards would wipe what it had
  // just set up.
  running_ = false;
  request_->Reset();
  progress_.Reset();
  if (!CommonUtil::IsHttpSuccess(code)) {
    // The length is passed along with the pointer, so the text needs no closing NUL. A 5000-byte
    // body is cut to 1024 bytes.
    size_t shown = std::min(body.size(), kMaxLoggedBodyBytes);
    // Servers choose these answers: the site is rate-limited.
    NEROVA_LOG_LIMITED(kLogError, "code:%d desc:%s", code,
               std::string(reinterpret_cast<const char*>(body.cdata()), shown).c_str());
  }
  // Moved to a local first, so a new request started by the completion can fill completion_. No
  // member is touched after Run.
  CompletionCallback completion = std::move(completion_);
  if (completion) std::move(completion).Run(code, headers, body);
}
