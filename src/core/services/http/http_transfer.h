// HttpTransfer: one HTTP request as a libcurl easy handle, with the answer
// collected into memory. The HTTP client builds it on its own thread, then
// hands it to HttpTransferEngine, which drives it on the "http" thread and
// destroys it there; the result goes back to the client's thread through the
// done callback, posted to the client's task runner. Between the hand-over
// and its end, only the "http" thread touches the object.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_H_

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/http/http_headers.h"
#include "core/services/http/http_statistics_info.h"
#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

struct HttpTransferResult {
  // The HTTP status when an answer arrived, else an HttpErrorCode.
  int32_t code = 0;
  // Why it failed (libcurl's text), "" on an answer.
  std::string error_message;
  im::common::HttpHeaders headers;
  im::basic::NQCopyOnWriteBuffer body;
  // Filled only when statistics were asked for.
  HttpStatisticsInfo statistics;
};

class HttpTransfer {
 public:
  using DoneCallback = base::OnceCallback<void(HttpTransferResult)>;
  // (bytes moved so far, bytes expected or 0 when unknown).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t)>;

  struct Options {
    std::string url;
    bool is_post = false;
    im::basic::NQCopyOnWriteBuffer body;
    im::common::HttpHeaders headers;
    uint32_t timeout_ms = 0;
    // The URL's host is an IP literal and the "Host" header names the real
    // host: connect to the IP, but speak (and verify TLS) for the name.
    bool direct_ip_mode = false;
    bool collect_statistics = false;
    std::size_t max_answer_bytes = 0;
  };

  // Answer headers beyond these are dropped (the transfer goes on).
  static constexpr std::size_t kMaxAnswerHeaderCount = 100;
  static constexpr std::size_t kMaxAnswerHeaderBytes = 64 * 1024;

  // |done| and |progress| are posted to |reply_runner|; |progress| may be
  // null.
  HttpTransfer(Options options, scoped_refptr<base::SingleThreadTaskRunner> reply_runner, DoneCallback done,
               ProgressCallback progress);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Creates and configures the easy handle. False when libcurl refuses
  // (the reason is in the message); the transfer must then not be started.
  bool Prepare(std::string* error_message);

  uint64_t id() const { return id_; }
  CURL* easy() const { return easy_; }

  // The transfer ended with |result| (on "http"): builds the result and
  // posts it with the done callback.
  void Finish(CURLcode result);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t download_total, curl_off_t download_now, curl_off_t upload_total,
                        curl_off_t upload_now);
  void ApplyDirectIPMode(std::string* url, std::string* connect_to);
  void CollectStatistics(CURLcode result, HttpStatisticsInfo* statistics) const;

  const uint64_t id_;
  Options options_;
  scoped_refptr<base::SingleThreadTaskRunner> reply_runner_;
  DoneCallback done_;
  ProgressCallback progress_;

  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  // The URL that is actually requested (kept alive for libcurl).
  std::string effective_url_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  std::string answer_body_;
  bool answer_too_large_ = false;
  im::common::HttpHeaders answer_headers_;
  std::size_t answer_header_bytes_ = 0;
  uint64_t last_progress_ = 0;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_H_
