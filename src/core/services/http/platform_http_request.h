// PlatformHttpRequest: the platform object that carries out the requests of
// one HttpClient: an in-memory request, a file upload (PUT) or a download
// into a file. The base keeps the settings every platform shares (time-out,
// method, request headers, request flag, statistics switch); the transfer
// itself belongs to the platform implementation (CurlHttpRequest here).
//
// Used on the logic thread only, by the HttpClient that owns it. Every
// progress and response callback runs on the thread that started the
// request; the response callback runs at most once per request.
#ifndef NEROVA_CORE_SERVICES_HTTP_PLATFORM_HTTP_REQUEST_H_
#define NEROVA_CORE_SERVICES_HTTP_PLATFORM_HTTP_REQUEST_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/http/http_headers.h"
#include "core/services/http/http_statistics_info.h"
#include "platform/base/callback.h"

class PlatformHttpRequest {
 public:
  // (bytes done, bytes expected or 0 when unknown).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t)>;
  // (HTTP status, or an error code when no answer arrived; the answer
  // headers; the answer body, or the error's description).
  using ResponseCallback =
      base::OnceCallback<void(int32_t, const im::common::HttpHeaders&, im::basic::NQCopyOnWriteBuffer)>;

  static constexpr uint32_t kDefaultTimeoutMs = 15000;

  PlatformHttpRequest() = default;
  PlatformHttpRequest(const PlatformHttpRequest&) = delete;
  PlatformHttpRequest& operator=(const PlatformHttpRequest&) = delete;
  virtual ~PlatformHttpRequest() = default;

  virtual void SetTimeout(uint32_t timeout_ms) { timeout_ms_ = timeout_ms; }
  // Empties the method and the request headers.
  virtual void Reset();
  // Starts an in-memory request with the stored method.
  virtual void Request(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body,
                       ProgressCallback progress, ResponseCallback response) = 0;
  // Sends the file |path| as the body, with the stored method.
  virtual void Upload(const std::string& url, const std::string& path, ProgressCallback progress,
                      ResponseCallback response) = 0;
  // Stores the answer body in the file |path|.
  virtual void Download(const std::string& url, const std::string& path, ProgressCallback progress,
                        ResponseCallback response) = 0;
  // Stops the request in flight; its response callback is not called.
  virtual void Cancel() = 0;
  virtual void SetStatisticsEnabled(bool enabled) { statistics_enabled_ = enabled; }
  // The figures of the last finished request (all zero before).
  virtual HttpStatisticsInfo GetStatisticsInfo() const = 0;

  void SetMethod(const std::string& method) { method_ = method; }
  void SetHeaders(const im::common::HttpHeaders& headers) { headers_ = headers; }
  void SetRequestFlag(bool flag) { request_flag_ = flag; }
  // Kept for every later request: connections to this machine or the local
  // link are refused (see HttpSessionRequest::refuse_local_peers).
  void SetLocalPeersRefused(bool refused) { local_peers_refused_ = refused; }
  uint32_t GetTimeout() const { return timeout_ms_; }
  const std::string& GetMethod() const { return method_; }
  const im::common::HttpHeaders& GetHeaders() const { return headers_; }
  bool GetRequestFlag() const { return request_flag_; }
  bool AreLocalPeersRefused() const { return local_peers_refused_; }
  bool IsStatisticsEnabled() const { return statistics_enabled_; }

 protected:
  uint32_t timeout_ms_ = kDefaultTimeoutMs;
  // Set by callers that put an IP literal in the URL's host and the real
  // host name in the "Host" header.
  bool request_flag_ = false;
  std::string method_;
  im::common::HttpHeaders headers_;
  bool statistics_enabled_ = false;
  bool local_peers_refused_ = false;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_PLATFORM_HTTP_REQUEST_H_
