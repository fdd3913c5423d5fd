// HttpClient: one HTTP request at a time (GET or POST) for a caller on a
// thread with a task runner, normally the logic thread. The transfer runs on
// the shared "http" thread (HttpTransferEngine); the completion and progress
// calls are posted back to the thread that started the request and are bound
// to a weak pointer, so a client destroyed meanwhile gets nothing (its
// transfer is aborted). Owned by its user (the channel switcher keeps one,
// the HTTP quality probe makes one per request); use it on one thread.
//
// HTTPS certificates are always verified. An answer body larger than
// kMaxAnswerBytes is refused with kHttpErrorAnswerTooLarge. Redirects are not
// followed; a 3xx status is passed through like any other.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/http/http_error_code.h"
#include "core/services/http/http_headers.h"
#include "core/services/http/http_statistics_info.h"
#include "core/services/http/http_transfer.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class HttpClient {
 public:
  // Runs once per request with (the HTTP status when an answer arrived,
  // otherwise an HttpErrorCode; the answer headers; the answer body, empty
  // when there is none).
  using CompletionCallback = base::OnceCallback<void(int32_t code, const im::common::HttpHeaders& headers,
                                                     const im::basic::NQCopyOnWriteBuffer& body)>;
  // (bytes received so far, or sent for a POST body; bytes expected, 0 when
  // unknown).
  using ProgressCallback = HttpTransfer::ProgressCallback;

  static constexpr uint32_t kDefaultTimeoutMs = 15000;
  // Every answer this library asks for is small: an HTTP DNS answer is at
  // most 1 KiB, an anycast list of the largest accepted size some tens of
  // KiB, the connectivity test and the quality probes read only the status
  // and a few bytes. 1 MiB leaves a wide margin and still keeps a wrong or
  // hostile server from filling the memory.
  static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

  HttpClient();
  // Aborts a running request; its completion is not called.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends a GET of |url|. |completion| runs later on this thread, exactly
  // once, unless Cancel or the destructor comes first. When a request is
  // already running, or |url| is not an absolute http/https URL, it runs at
  // once (before Get returns) with kHttpErrorClientRunning or
  // kHttpErrorInvalidUrl; on a thread without a task runner, with
  // kHttpErrorTransferFailed. |progress| may be null.
  void Get(const std::string& url, ProgressCallback progress, CompletionCallback completion);
  // As Get, sending |body| unchanged as a POST body (Content-Type
  // application/octet-stream unless the headers give one).
  void Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
            CompletionCallback completion);
  // Aborts the running request and closes its connection; its completion is
  // not called, and the client can start the next request at once. When
  // idle, logs "current http client is not running" and does nothing else.
  void Cancel();
  bool IsRunning() const { return running_transfer_id_ != 0; }

  // Identifies this client for its whole life (process-wide counter).
  uint32_t GetClientID() const { return client_id_; }
  // The time-out of the following requests (0 keeps the default).
  void SetTimeout(uint32_t timeout_ms) { timeout_ms_ = timeout_ms == 0 ? kDefaultTimeoutMs : timeout_ms; }
  // The following requests carry a copy of |headers|.
  void SetHeaders(const im::common::HttpHeaders& headers) { headers_ = headers; }
  // 1: the caller put an IP literal in the URL's host and the real host name
  // in a "Host" header; the client connects to the IP and speaks HTTP and
  // TLS (SNI, certificate check) for the name.
  void SetDirectIPMode(uint8_t mode) { direct_ip_mode_ = mode; }
  // The following requests collect statistics.
  void EnableStatistics(bool enable) { statistics_enabled_ = enable; }
  // The statistics of the last finished request (empty before).
  const HttpStatisticsInfo& GetStatisticsInfo() const { return statistics_; }

 private:
  void Start(const std::string& url, bool is_post, const im::basic::NQCopyOnWriteBuffer& body,
             ProgressCallback progress, CompletionCallback completion);
  void OnTransferDone(uint64_t transfer_id, HttpTransferResult result);
  void OnTransferProgress(uint64_t transfer_id, uint64_t current, uint64_t total);

  const uint32_t client_id_;
  uint32_t timeout_ms_ = kDefaultTimeoutMs;
  im::common::HttpHeaders headers_;
  uint8_t direct_ip_mode_ = 0;
  bool statistics_enabled_ = false;
  HttpStatisticsInfo statistics_;

  // 0 when idle.
  uint64_t running_transfer_id_ = 0;
  CompletionCallback completion_;
  ProgressCallback progress_;

  base::WeakPtrFactory<HttpClient> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_CLIENT_H_
