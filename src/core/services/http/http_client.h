// HttpClient: one HTTP request at a time for a caller on the logic thread: a
// GET or POST with the body and the answer in memory, a GET into a file
// (GetFile), or a PUT of a file (Put). It checks the URL, sets each request's
// time-out, thins out progress reports, and hands the one answer back on the
// logic thread. The transfer is done by a PlatformHttpRequest (CurlHttpRequest
// unless one is given), whose callbacks are bound to this client's weak
// pointer, so a client destroyed meanwhile gets nothing and its transfer is
// stopped.
//
// HTTPS certificates are always verified. An in-memory answer larger than
// kMaxAnswerBytes is refused with kHttpErrorAnswerTooLarge. Redirects are not
// followed; a 3xx status is passed through like any other.
//
// Owned by its user (the channel switcher keeps one, the object-storage
// transfers one each); logic thread only.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/http/http_headers.h"
#include "core/services/http/curl_http_request.h"
#include "core/services/http/http_error_code.h"
#include "core/services/http/http_statistics_info.h"
#include "core/services/http/platform_http_request.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class HttpClient {
 public:
  // Runs once per request with (the HTTP status when an answer arrived,
  // else an error code: 6015, 6017, 7004 or a negative HttpErrorCode; the
  // answer headers; the answer body, or the error's text).
  using CompletionCallback = base::OnceCallback<void(int32_t code, const im::common::HttpHeaders& headers,
                                                     const im::basic::NQCopyOnWriteBuffer& body)>;
  // (bytes done, bytes expected or 0 when unknown): sent while a request
  // body goes out, received afterwards.
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t)>;

  // A request of this client is still running.
  static constexpr int32_t kErrorClientRunning = 6015;
  // The URL does not parse.
  static constexpr int32_t kErrorInvalidUrl = 6017;
  // The folder of a download target cannot be made, or a local file of the
  // transfer cannot be read or written.
  static constexpr int32_t kErrorLocalFile = 7004;
  static constexpr uint32_t kDefaultTimeoutMs = PlatformHttpRequest::kDefaultTimeoutMs;
  static constexpr uint32_t kDefaultFileTimeoutMs = 60000;
  static constexpr uint64_t kDefaultProgressIntervalMs = 50;
  static constexpr std::size_t kMaxAnswerBytes = CurlHttpRequest::kMaxAnswerBytes;
  // Answer bodies of failed requests are logged up to this many bytes.
  static constexpr std::size_t kMaxLoggedBodyBytes = 1024;

  // True for the client's own refusals and local file failures (6015,
  // 6017, 7004): no server took part, so another server would not help.
  static bool IsLocalError(int32_t code) {
    return code == kErrorClientRunning || code == kErrorInvalidUrl || code == kErrorLocalFile;
  }

  // |request| null: a CurlHttpRequest.
  explicit HttpClient(std::shared_ptr<PlatformHttpRequest> request = nullptr);
  // Stops a running request; its completion is not called.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Each starts one request. |completion| runs later on this thread,
  // exactly once, unless Cancel or the destructor comes first. A refused
  // start (a request already running: 6015; a URL that does not parse:
  // 6017; GetFile's folder cannot be made: 7004) runs it at once, before the
  // call returns, with the reason as the body. |progress| may be null.
  void Get(const std::string& url, ProgressCallback progress, CompletionCallback completion);
  // Sends |body| unchanged (Content-Type application/octet-stream unless
  // the headers give one).
  void Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
            CompletionCallback completion);
  // Saves the answer body in |path| (its folder is made when missing). The
  // file is replaced only by a 2xx answer; otherwise it is left as it was.
  void GetFile(const std::string& url, const std::string& path, ProgressCallback progress,
               CompletionCallback completion);
  // Sends the file |path| as the body of a PUT.
  void Put(const std::string& url, const std::string& path, ProgressCallback progress,
           CompletionCallback completion);
  // Stops the running request and closes its connection; its completion
  // is not called, and the client can start the next request at once. When
  // idle, logs "current http client is not running" and does nothing else.
  void Cancel();
  bool IsRunning() const { return running_; }

  // Identifies this client for its whole life (process-wide counter; the
  // first client is 1).
  uint32_t GetClientID() const { return client_id_; }
  // The time-out of this client's Get and Post requests, kept for each
  // later one (0: the default of 15 s). GetFile and Put always take the
  // server's file time-outs.
  void SetTimeout(uint32_t timeout_ms);
  // The next request carries a copy of |headers|; headers and method are
  // emptied after every answer.
  void SetHeaders(const im::common::HttpHeaders& headers);
  // True: the caller put an IP literal in the URL's host and the real host
  // name in a "Host" header; the request connects to the IP and speaks
  // HTTP and TLS (server name, certificate check) for the name.
  void SetRequestFlag(bool flag);
  void SetStatisticsEnabled(bool enabled);
  // True: this client's requests never connect to this machine or the
  // local link (for targets that a server chose); such a connection fails
  // as refused. Kept for every later request of the client.
  void SetLocalPeersRefused(bool refused) { request_->SetLocalPeersRefused(refused); }
  // The transport's names of the same two options: a mode of 1 is the
  // request flag; EnableStatistics is SetStatisticsEnabled.
  void SetDirectIPMode(uint8_t mode) { SetRequestFlag(mode == 1); }
  void EnableStatistics(bool enable) { SetStatisticsEnabled(enable); }
  // The figures of the last finished request.
  HttpStatisticsInfo GetStatisticsInfo() const;

 private:
  // 0 when the request may start; else the refusal's code, with |message|.
  int32_t Check(const std::string& url, std::string* message);
  void SendRequest(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
                   CompletionCallback completion);
  void OnHttpProgress(uint64_t done, uint64_t total);
  void OnHttpResponse(int32_t code, const im::common::HttpHeaders& headers, im::basic::NQCopyOnWriteBuffer body);
  PlatformHttpRequest::ProgressCallback BindProgress();
  PlatformHttpRequest::ResponseCallback BindResponse();
  static void Refuse(CompletionCallback completion, int32_t code, const std::string& message);

  const uint32_t client_id_;
  std::shared_ptr<PlatformHttpRequest> request_;
  CompletionCallback completion_;
  ProgressCallback progress_;
  bool running_ = false;
  uint64_t last_progress_ms_ = 0;
  // Get and Post's time-out; 0 for kDefaultTimeoutMs.
  uint32_t timeout_ms_ = 0;

  base::WeakPtrFactory<HttpClient> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_
