/*
 * Downloads one file, first renewing the URL's signature when it looks out of date, and falling
 * back once to a recommended IP when an answer seems not to come from the storage service. Run
 * picks the first step, and each later step starts from the callback of the one before: signing,
 * transfer, IP lookup, second transfer. Every path that is not cancelled ends in Deliver, normally
 * after Report. Callbacks are bound to weak pointers, so Cancel can cut the chain at any point.
 */
#include "core/services/qorm/file_downloader.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/network/connection/long_connection.h"
#include "core/services/http/http_url.h"
#include "core/services/qorm/transfer_speed.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

// These step numbers tell the report where a run ended or failed.
constexpr uint32_t kStepResign = 1;
constexpr uint32_t kStepDownload = 2;
constexpr uint32_t kStepRecommendIP = 3;
// Fills the report's status field when signing fails, as no download answer exists then.
constexpr uint32_t kResignStatus = 9999;
constexpr char kRequestIdHeader[] = "x-qorm-request-id";

// Decimal digits only; anything else (a sign, "0x", a space) gives 0, which
// counts as expired and leads to a fresh signature rather than a guess.
uint64_t ReadDecimal(const std::string& text) {
  // 20 digits is the longest a 64-bit value can have; a larger 20-digit number is capped by
  // strtoull at the maximum instead of wrapping.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtoull(text.c_str(), nullptr, 10);
}

std::string BodyText(const im::basic::NQCopyOnWriteBuffer& body) {
  return std::string(reinterpret_cast<const char*>(body.cdata()), body.size());
}

}  // namespace

// signature_ is built from connection_, not from the parameter, so it also gets the shared
// connection when null is passed; connection_ must stay declared before signature_.
FileDownloader::FileDownloader(LongConnection* connection)
    : connection_(connection != nullptr ? connection : LongConnection::GetInstance()), signature_(connection_) {
  http_client_.SetTimeout(5000);
}

FileDownloader::~FileDownloader() { Cancel(); }

// Checks two query fields, and either one can force a new signature. A URL with neither field is
// used as it is.
bool FileDownloader::NeedsResign(const std::string& url, uint64_t server_time_seconds) {
  std::map<std::string, std::string> query = HttpUrl::ParseQuery(HttpUrl(url).GetQuery());
  auto expired = query.find("im-time-expired");
  if (expired != query.end()) {
    uint64_t expired_time = ReadDecimal(expired->second);
    // The margin makes a URL count as expired early, so it does not run out just after the check.
    // Server time plus margin equal to the expiry still passes; one second more does not.
    if (server_time_seconds + kExpiryMarginSeconds > expired_time) {
      NEROVA_LOG(kLogInfo, "url is expired, to request a new one|current_timestamp%llu|expired_time_field:%llu",
                 static_cast<unsigned long long>(server_time_seconds), static_cast<unsigned long long>(expired_time));
      return true;
    }
  }
  auto extension = query.find("extension");
  if (extension != query.end()) {
    std::string current = QormSignature::GetDomainExtension();
    // An empty current extension means there is nothing to compare with, so it never forces a new
    // signature.
    if (!current.empty() && current != extension->second) {
      NEROVA_LOG(kLogInfo, "url_extension:%s is not match current_domain_extension:%s", extension->second.c_str(),
                 current.c_str());
      return true;
    }
  }
  return false;
}

void FileDownloader::Run() {
  NEROVA_LOG(kLogInfo, "begin download|id:%llu|url:%s|save path:%s", static_cast<unsigned long long>(task_id_),
             HttpUrl::ToLogText(url_).c_str(), saved_path_.c_str());
  running_ = true;
  // Zero makes OnProgress log the first progress of this run without waiting for the interval.
  last_progress_log_ms_ = 0;
  if (NeedsResign(url_, GetServerTimeSeconds())) {
    Resign();
  } else {
    DownloadDirectly(false);
  }
}

// After this neither the result nor the done callback of the run is called. Also called by the
// destructor, where running_ may already be false.
void FileDownloader::Cancel() {
  if (running_) {
    NEROVA_LOG(kLogInfo, "cancel download|id:%llu", static_cast<unsigned long long>(task_id_));
    http_client_.Cancel();
  }
  running_ = false;
  // Answers of the signature server or the transfer that are on their way
  // belong to the cancelled run.
  weak_factory_.InvalidateWeakPtrs();
}

void FileDownloader::Resign() {
  signature_.RequestDownloadSignature(url_, base::BindOnce(&FileDownloader::OnResigned, weak_factory_.GetWeakPtr()));
}

// A signed URL goes straight to the transfer without another NeedsResign check, so a URL that
// still looks expired cannot cause a signing loop.
void FileDownloader::OnResigned(int32_t code, const std::string& message, const std::string& signed_url) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "qorm signature|id:%llu|error_code:%d|error_message:%s",
               static_cast<unsigned long long>(task_id_), code, message.c_str());
    Report(kStepResign, code, message, std::string(), kResignStatus, 0, 0, false);
    return Deliver(code, message);
  }
  NEROVA_LOG(kLogInfo, "qorm signature|id:%llu|re-signed url:%s", static_cast<unsigned long long>(task_id_),
             HttpUrl::ToLogText(signed_url).c_str());
  // Replaces the original for the rest of the run: later host lookups, the fallback transfer and
  // the report all read url_.
  url_ = signed_url;
  DownloadDirectly(false);
}

// The flag marks the fallback attempt, not whether an IP is really used: with no stored IP, or if
// the host cannot be replaced, the request goes to the host name. OnDownloaded still gets the flag
// as true.
void FileDownloader::DownloadDirectly(bool use_recommend_ip) {
  std::string host = HttpUrl(url_).GetHost();
  std::string ip = use_recommend_ip ? SystemConfig::GetInstance()->GetDownloadFinalIP(host) : std::string();
  // The IP goes into a copy, so url_ keeps the host name that later lookups need.
  std::string request_url = url_;
  if (!ip.empty() && HttpUrl::ReplaceHost(&request_url, host, ip)) {
    im::common::HttpHeaders headers;
    // With the IP in the URL, the Host header is what carries the real name, and the request flag
    // announces this arrangement.
    headers.SetHost(host);
    http_client_.SetHeaders(headers);
    http_client_.SetRequestFlag(true);
  } else {
    http_client_.SetRequestFlag(false);
  }
  NEROVA_LOG(kLogInfo, "download file|id:%llu|current download url:%s", static_cast<unsigned long long>(task_id_),
             HttpUrl::ToLogText(request_url).c_str());
  uint64_t start_ms = GetSteadyClockMs();
  // The two bound values come first in OnDownloaded's arguments, ahead of the status, headers and
  // body that the client supplies.
  http_client_.GetFile(request_url, saved_path_,
                       base::BindRepeating(&FileDownloader::OnProgress, weak_factory_.GetWeakPtr()),
                       base::BindOnce(&FileDownloader::OnDownloaded, weak_factory_.GetWeakPtr(), use_recommend_ip,
                                      start_ms));
}

// Only logging is throttled; the progress callback runs on each call. Completion is logged
// whatever the interval says.
void FileDownloader::OnProgress(uint64_t done, uint64_t total) {
  uint64_t now = GetSteadyClockMs();
  if (done == total) {
    NEROVA_LOG(kLogInfo, "downloading|id:%llu|%llu/%llu", static_cast<unsigned long long>(task_id_),
               static_cast<unsigned long long>(done), static_cast<unsigned long long>(done));
  } else if (last_progress_log_ms_ == 0 || now - last_progress_log_ms_ >= kProgressLogIntervalMs) {
    NEROVA_LOG(kLogInfo, "downloading|id:%llu|%llu/%llu", static_cast<unsigned long long>(task_id_),
               static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    last_progress_log_ms_ = now;
  }
  if (progress_callback_) progress_callback_.Run(task_id_, done, total);
}

// Decides in order: success, local error, fallback, final failure. The order matters, because a
// local error has no HTTP answer whose missing request id could be judged.
void FileDownloader::OnDownloaded(bool use_recommend_ip, uint64_t start_ms, int32_t status,
                                  const im::common::HttpHeaders& headers, const im::basic::NQCopyOnWriteBuffer& body) {
  uint64_t cost = GetSteadyClockMs() - start_ms;
  std::string request_id = headers.GetHeader(kRequestIdHeader);
  uint64_t size = headers.GetHeaderUint64("Content-Length");
  if (status >= 200 && status <= 299) {
    NEROVA_LOG(kLogInfo, "end download|id:%llu success!|qorm_request_id:%s|use_recommend_ip:%d",
               static_cast<unsigned long long>(task_id_), request_id.c_str(), use_recommend_ip ? 1 : 0);
    Report(kStepDownload, 0, "OK", request_id, status, size, cost, use_recommend_ip);
    return Deliver(0, "OK");
  }
  NEROVA_LOG(kLogError, "download file|id:%llu|http status code:%d|qorm_request_id:%s|use_recommend_ip:%d",
             static_cast<unsigned long long>(task_id_), status, request_id.c_str(), use_recommend_ip ? 1 : 0);
  // Here status is an error code rather than an HTTP status and the body holds its description, so
  // both go into the message and the code is delivered unchanged.
  if (HttpClient::IsLocalError(status)) {
    std::string message = "download file failed!|id:" + std::to_string(task_id_) +
                          "|error code:" + std::to_string(status) + "|" + BodyText(body);
    Report(kStepDownload, status, message, request_id, status, size, 0, use_recommend_ip);
    return Deliver(status, message);
  }
  // An HTTP failure without a request id leads to one more attempt through an IP. The flag is true
  // on that attempt, so a second failure falls through to the final report instead of looping.
  if (request_id.empty() && !use_recommend_ip && connection_->IsConnected()) {
    std::string host = HttpUrl(url_).GetHost();
    // An IP stored by an earlier lookup saves asking the server again.
    if (!SystemConfig::GetInstance()->GetDownloadFinalIP(host).empty()) return DownloadDirectly(true);
    return RequestRecommendIP();
  }
  std::string message = "download file failed!|id:" + std::to_string(task_id_) +
                        "|http status code:" + std::to_string(status) + "|qorm_request_id:" + request_id;
  Report(kStepDownload, kErrorDownloadFailed, message, request_id, status, size, 0, use_recommend_ip);
  Deliver(kErrorDownloadFailed, message);
}

void FileDownloader::RequestRecommendIP() {
  std::string host = HttpUrl(url_).GetHost();
  // The host is bound into the callback, so the answer is stored under the name it was asked for.
  signature_.RequestDownloadRecommendIP(
      host, base::BindOnce(&FileDownloader::OnRecommendIP, weak_factory_.GetWeakPtr(), host));
}

void FileDownloader::OnRecommendIP(const std::string& host, int32_t code, const std::string& message,
                                   const std::string& ip) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "request recommend ip|id:%llu|error_code:%d|error_message:%s",
               static_cast<unsigned long long>(task_id_), code, message.c_str());
    Report(kStepRecommendIP, code, message, std::string(), 0, 0, 0, false);
    return Deliver(code, message);
  }
  // Must be stored before the transfer starts, since DownloadDirectly reads the IP back from the
  // configuration. Later downloads from this host can use it too.
  SystemConfig::GetInstance()->SetDownloadFinalIP(host, ip);
  DownloadDirectly(true);
}

// Sends nothing unless url_ contains the mark. After signing, the signed URL is the one searched,
// so it has to carry the mark for later steps to be reported.
void FileDownloader::Report(uint32_t step, int32_t code, const std::string& message, const std::string& request_id,
                            int32_t status, uint64_t size, uint64_t cost_ms, bool use_recommend_ip) {
  if (url_.find("im-report-marked") == std::string::npos) return;
  std::string text = "HttpStatusCode:" + std::to_string(status) + "|QormRequestId:" + request_id +
                     "|FileSize:" + std::to_string(size) + "|CostTime:" + std::to_string(cost_ms);
  if (use_recommend_ip) {
    text += "|FinalIP:" + SystemConfig::GetInstance()->GetDownloadFinalIP(HttpUrl(url_).GetHost());
  }
  // The URL's query holds its signature: the report names the object only.
  DataReport::GetInstance()->ReportIMEvent(kReportEventType, code, message, HttpUrl::ToLogText(url_),
                                           TransferSpeed(size, cost_ms), text, step, 4);
}

// Ends the run, and callers do nothing after it. running_ is cleared first, so a callback that
// destroys this object does not make Cancel stop a finished request. The id and path are copied
// too, because the second callback may run after the first has released the downloader.
void FileDownloader::Deliver(int32_t code, const std::string& message) {
  running_ = false;
  // The callbacks may release this downloader: take them first.
  ResultCallback result = std::move(result_callback_);
  DoneCallback done = std::move(done_callback_);
  uint64_t id = task_id_;
  std::string path = saved_path_;
  if (result) std::move(result).Run(id, code, message, path);
  if (done) std::move(done).Run(id);
}
