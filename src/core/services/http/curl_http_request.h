// CurlHttpRequest: the PlatformHttpRequest of this platform, over the
// process-wide libcurl session (platform::CurlHttpSession). Each request
// becomes one session task that carries the app's proxy for the URL
// (ProxyConfig), the stored method, headers and time-out; its progress and
// its one result are posted back to the starting (logic) thread, where they
// are turned into the client's callbacks.
//
// The request flag means the URL's host is an IP literal and the "Host"
// header names the server: the session then connects to the IP but speaks
// HTTP and TLS for the name, so the certificate is still verified against
// the name.
//
// Owned by its HttpClient through a shared pointer; logic thread only. A
// request still in flight when the object goes is cancelled.
#ifndef NEROVA_CORE_SERVICES_HTTP_CURL_HTTP_REQUEST_H_
#define NEROVA_CORE_SERVICES_HTTP_CURL_HTTP_REQUEST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/services/http/platform_http_request.h"
#include "platform/base/weak_ptr.h"
#include "platform/system/http_session_request.h"
#include "platform/system/http_session_result.h"

class CurlHttpRequest : public PlatformHttpRequest {
 public:
  // Every in-memory answer this library asks for is small (address lists,
  // HTTP DNS, probes, signature-free object metadata); 1 MiB leaves a wide
  // margin and keeps a wrong or hostile server from filling the memory.
  // Downloads into a file have no such limit.
  static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

  CurlHttpRequest();
  ~CurlHttpRequest() override;

  void Reset() override;
  void Request(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
               ResponseCallback response) override;
  void Upload(const std::string& url, const std::string& path, ProgressCallback progress,
              ResponseCallback response) override;
  void Download(const std::string& url, const std::string& path, ProgressCallback progress,
                ResponseCallback response) override;
  void Cancel() override;
  HttpStatisticsInfo GetStatisticsInfo() const override { return statistics_; }

  // Maps a session result to the client's code: the HTTP status, 7004 for
  // a local file failure, else a negative HttpErrorCode.
  static int32_t ToCode(const platform::HttpSessionResult& result);

 private:
  void Start(platform::HttpSessionRequest request, ProgressCallback progress, ResponseCallback response);
  void OnResult(uint64_t task_id, platform::HttpSessionResult result);
  void OnProgress(uint64_t task_id, uint64_t done, uint64_t total);

  // 0 when nothing is in flight.
  uint64_t current_task_id_ = 0;
  ProgressCallback progress_;
  ResponseCallback response_;
  HttpStatisticsInfo statistics_;

  base::WeakPtrFactory<CurlHttpRequest> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_HTTP_CURL_HTTP_REQUEST_H_
