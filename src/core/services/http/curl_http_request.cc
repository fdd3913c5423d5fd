/*
 * Runs one HTTP transfer at a time on the shared curl session and reports back through the
 * client's callbacks. Request, Upload and Download each fill in a session request and pass it to
 * Start, which adds the stored settings and the proxy, prepares a task and hands it to the
 * session. Progress and result come back through weak pointers and are accepted only if their task
 * ID equals |current_task_id_|. That ID is the central state: it blocks a second start, and
 * clearing it makes late callbacks of an old task harmless.
 */
#include "core/services/http/curl_http_request.h"

#include <memory>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/network/proxy/proxy_config.h"
#include "core/services/http/http_error_code.h"
#include "core/services/http/http_url.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/system/curl_http_session.h"
#include "platform/system/curl_http_task.h"

namespace {

// A local file of the transfer could not be read, written or moved.
constexpr int32_t kErrorLocalFile = 7004;

// The length is passed along with the pointer, so zero bytes inside a body do not cut it short.
im::basic::NQCopyOnWriteBuffer TextBuffer(const std::string& text) {
  return im::basic::NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Returning |proxy| as default-built means a direct connection. That happens for an empty host,
// for port 0 and for a proxy type other than 1 (HTTP) or 2 (SOCKS5).
platform::HttpSessionProxy ProxyFor(const std::string& url) {
  im::ProxyInfo info = ProxyConfig::GetInstance()->GetProxyInfo(url, false);
  platform::HttpSessionProxy proxy;
  if (info.proxy_host.empty() || info.proxy_port == 0) return proxy;
  if (info.proxy_type == 1) {
    proxy.kind = platform::HttpSessionProxy::Kind::kHttp;
  } else if (info.proxy_type == 2) {
    // A SOCKS5 proxy without a login is still the app's proxy: going direct
    // would send the request past it. It is used without authentication.
    proxy.kind = platform::HttpSessionProxy::Kind::kSocks5;
  } else {
    return proxy;
  }
  proxy.host = info.proxy_host;
  proxy.port = info.proxy_port;
  // A login is sent only whole: a user name without its password is no login.
  if (!info.proxy_username.empty() && !info.proxy_password.empty()) {
    proxy.user = info.proxy_username;
    proxy.password = info.proxy_password;
  }
  return proxy;
}

HttpStatisticsInfo ToStatistics(const platform::HttpSessionStatistics& figures) {
  HttpStatisticsInfo statistics;
  statistics.set_dns(figures.dns_success, figures.dns_ms);
  statistics.set_connect(figures.connect_success, figures.connect_ms);
  statistics.set_request_response_cost_time(figures.request_response_ms);
  statistics.set_remote(figures.remote_address, figures.remote_port);
  statistics.set_http_status(figures.http_status);
  return statistics;
}

}  // namespace

CurlHttpRequest::CurlHttpRequest() = default;

CurlHttpRequest::~CurlHttpRequest() {
  // Callbacks already posted would find their weak pointer empty; the cancel is needed to stop the
  // transfer itself.
  if (current_task_id_ != 0) platform::CurlHttpSession::GetInstance()->Cancel(current_task_id_);
}

// With the ID at 0, Start accepts a new request and the destructor no longer cancels the old task.
void CurlHttpRequest::Reset() {
  // The finished task is the session's to free; only its figures stay.
  current_task_id_ = 0;
  PlatformHttpRequest::Reset();
}

// A completed exchange returns its HTTP status even when that is an error, so a 404 arrives as
// 404. Three-digit statuses, 7004 and the negative codes cannot collide. The switch has no default
// label, which lets a compiler warn about an unhandled new enumerator; until one gets a case, the
// final return reports it as a failed transfer.
int32_t CurlHttpRequest::ToCode(const platform::HttpSessionResult& result) {
  using Error = platform::HttpSessionResult::Error;
  switch (result.error) {
    case Error::kNone:
      return result.status;
    case Error::kTimeout:
      return kHttpErrorTimeout;
    case Error::kResolveFailed:
      return kHttpErrorResolveFailed;
    case Error::kConnectFailed:
      return kHttpErrorConnectFailed;
    case Error::kTlsFailed:
      return kHttpErrorTlsFailed;
    case Error::kAnswerTooLarge:
      return kHttpErrorAnswerTooLarge;
    case Error::kLocalFile:
      return kErrorLocalFile;
    case Error::kInvalidRequest:
    case Error::kTransferFailed:
      break;
  }
  return kHttpErrorTransferFailed;
}

void CurlHttpRequest::Request(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body,
                              ProgressCallback progress, ResponseCallback response) {
  platform::HttpSessionRequest request;
  request.url = HttpUrl::EncodeSpaces(url);
  // The bytes are copied into a shared string, so the transfer does not depend on the caller's
  // buffer. An empty body leaves |request.body| unset instead of pointing it at an empty string.
  if (!body.empty()) {
    request.body = std::make_shared<const std::string>(reinterpret_cast<const char*>(body.cdata()), body.size());
  }
  request.max_answer_bytes = kMaxAnswerBytes;
  Start(std::move(request), std::move(progress), std::move(response));
}

void CurlHttpRequest::Upload(const std::string& url, const std::string& path, ProgressCallback progress,
                             ResponseCallback response) {
  platform::HttpSessionRequest request;
  request.url = HttpUrl::EncodeSpaces(url);
  request.upload_path = path;
  // The storage service's answer to a file sent is held in memory like any
  // other answer: it is bounded the same way.
  request.max_answer_bytes = kMaxAnswerBytes;
  Start(std::move(request), std::move(progress), std::move(response));
}

void CurlHttpRequest::Download(const std::string& url, const std::string& path, ProgressCallback progress,
                               ResponseCallback response) {
  platform::HttpSessionRequest request;
  request.url = HttpUrl::EncodeSpaces(url);
  request.download_path = path;
  Start(std::move(request), std::move(progress), std::move(response));
}

// Common path of Request, Upload and Download. If the transfer cannot be started, |response| runs
// synchronously, before this method returns; otherwise it is stored and runs later from OnResult.
// Callers must be ready for both.
void CurlHttpRequest::Start(platform::HttpSessionRequest request, ProgressCallback progress,
                            ResponseCallback response) {
  if (current_task_id_ != 0) {
    // The client never starts two at once; a stray start must not orphan
    // the running task's answer.
    std::move(response).Run(kHttpErrorTransferFailed, im::common::HttpHeaders(),
                            TextBuffer("a request is already in flight"));
    return;
  }
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    // The answer would be posted to a runner that does not exist.
    NEROVA_LOG(kLogError, "http request on a thread without task runner|url:%s",
               HttpUrl::ToLogText(request.url).c_str());
    std::move(response).Run(kHttpErrorTransferFailed, im::common::HttpHeaders(),
                            TextBuffer("no task runner on this thread"));
    return;
  }
  // The settings are copied into the request at this point, so changing them later affects the
  // next start, not the running task. An empty method falls back to GET.
  request.method = method_.empty() ? std::string("GET") : method_;
  for (const auto& [name, value] : headers_.GetHeaders()) request.headers.emplace_back(name, value);
  request.timeout_ms = timeout_ms_;
  if (request_flag_) request.connect_to_name = HttpUrl::HostOfHostHeader(headers_.GetHeader("Host"));
  // The proxy is looked up anew on each start, so a changed proxy configuration applies from the
  // next request on.
  request.proxy = ProxyFor(request.url);
  request.collect_statistics = statistics_enabled_;
  request.refuse_local_peers = local_peers_refused_;

  // The task's id is only known once it exists; the callbacks find it
  // through this shared slot.
  auto id_slot = std::make_shared<uint64_t>(0);
  // The weak pointer lets the task outlive this object: a result that arrives after destruction
  // finds |self| empty and is dropped.
  auto done = base::BindOnce(
      [](base::WeakPtr<CurlHttpRequest> self, std::shared_ptr<uint64_t> id, platform::HttpSessionResult result) {
        if (self) self->OnResult(*id, std::move(result));
      },
      weak_factory_.GetWeakPtr(), id_slot);
  platform::CurlHttpTask::ProgressCallback task_progress;
  // Without a client callback the task gets an empty one. This test has to come before |progress|
  // is moved into the member below.
  if (progress) {
    task_progress = base::BindRepeating(
        [](base::WeakPtr<CurlHttpRequest> self, std::shared_ptr<uint64_t> id, uint64_t now, uint64_t total) {
          if (self) self->OnProgress(*id, now, total);
        },
        weak_factory_.GetWeakPtr(), id_slot);
  }
  // |request| is moved from here and must not be used afterwards. The ID slot is filled right
  // after construction, before the task is prepared or started, so the callbacks see the real ID
  // and not 0.
  auto task = std::make_unique<platform::CurlHttpTask>(std::move(request), base::ThreadTaskRunnerHandle::Get(),
                                                       std::move(done), std::move(task_progress));
  *id_slot = task->id();
  platform::HttpSessionResult failure;
  // On failure no member has been changed yet: |current_task_id_| is still 0, so the response
  // callback may start another request on this object. The task that was never started is
  // destroyed on return.
  if (!task->Prepare(&failure)) {
    NEROVA_LOG(kLogError, "http request prepare failed|error:%s", failure.error_message.c_str());
    std::move(response).Run(ToCode(failure), im::common::HttpHeaders(), TextBuffer(failure.error_message));
    return;
  }
  // The ID and both callbacks must be in place before the session gets the task, since OnProgress
  // and OnResult check them. The ID also has to be read before |task| is moved away.
  current_task_id_ = task->id();
  progress_ = std::move(progress);
  response_ = std::move(response);
  platform::CurlHttpSession::GetInstance()->Start(std::move(task));
}

// Drops the client's callbacks without running them, so a cancelled request gives no response. A
// result that is already on its way fails the ID check in OnResult.
void CurlHttpRequest::Cancel() {
  if (current_task_id_ == 0) return;
  platform::CurlHttpSession::GetInstance()->Cancel(current_task_id_);
  current_task_id_ = 0;
  progress_.Reset();
  response_.Reset();
}

void CurlHttpRequest::OnProgress(uint64_t task_id, uint64_t done, uint64_t total) {
  // The ID sorts out updates from an earlier task: if 7 was cancelled and 8 is running, a late
  // update from 7 is ignored.
  if (task_id != current_task_id_ || !progress_) return;
  progress_.Run(done, total);
}

void CurlHttpRequest::OnResult(uint64_t task_id, platform::HttpSessionResult result) {
  // A task that was cancelled may still have finished on "http".
  if (task_id != current_task_id_ || !response_) return;
  // Stored before the response runs, so the client can call GetStatisticsInfo from inside its
  // callback. With statistics off, the previous figures stay.
  if (statistics_enabled_) statistics_ = ToStatistics(result.statistics);
  progress_.Reset();
  im::common::HttpHeaders headers;
  for (const auto& [name, value] : result.headers) headers.AddHeader(name, value);
  // After a failed transfer the body holds the error text, not server data, so the client has to
  // check the code first. A 404 has Error::kNone and keeps the server's own body.
  im::basic::NQCopyOnWriteBuffer body =
      result.error == platform::HttpSessionResult::Error::kNone ? TextBuffer(result.body)
                                                                 : TextBuffer(result.error_message);
  current_task_id_ = 0;
  // The callback may start the next request on this object or release it. For that reason the ID
  // is already cleared, the callback is moved to a local variable, and no member is touched after
  // the call.
  ResponseCallback response = std::move(response_);
  std::move(response).Run(ToCode(result), headers, std::move(body));
}
