// CurlHttpTask: one request of the platform HTTP session as a libcurl easy
// handle: an in-memory body or a file as the request body, the answer into
// memory or into a temporary file that replaces the target only on a 2xx
// status. Built on the caller's thread, then handed to CurlHttpSession,
// which drives it on the "http" thread and destroys it there; between the
// hand-over and its end only the "http" thread touches it. Progress and the
// one result are posted to the caller's task runner.
#ifndef NEROVA_PLATFORM_SYSTEM_CURL_HTTP_TASK_H_
#define NEROVA_PLATFORM_SYSTEM_CURL_HTTP_TASK_H_

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/system/http_session_request.h"
#include "platform/system/http_session_result.h"

namespace platform {

class CurlHttpTask {
 public:
  using DoneCallback = base::OnceCallback<void(HttpSessionResult)>;
  // (bytes moved so far, bytes expected or 0 when unknown). Bytes sent while
  // a request body goes out, then bytes received.
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t)>;

  // Answer headers beyond these are dropped (the transfer goes on).
  static constexpr std::size_t kMaxAnswerHeaderCount = 100;
  static constexpr std::size_t kMaxAnswerHeaderBytes = 64 * 1024;
  // Progress is posted at most this often, besides the final count.
  static constexpr std::chrono::milliseconds kProgressInterval{10};

  // |done| and |progress| are posted to |reply_runner|; |progress| may be
  // null.
  CurlHttpTask(HttpSessionRequest request, scoped_refptr<base::SingleThreadTaskRunner> reply_runner,
               DoneCallback done, ProgressCallback progress);
  // Closes the files; removes a temporary download file that was not moved
  // into place.
  ~CurlHttpTask();
  CurlHttpTask(const CurlHttpTask&) = delete;
  CurlHttpTask& operator=(const CurlHttpTask&) = delete;

  // Creates and configures the easy handle and opens the files. On failure
  // returns false with |failure| filled; the task must then not be started.
  bool Prepare(HttpSessionResult* failure);

  uint64_t id() const { return id_; }
  CURL* easy() const { return easy_; }

  // The transfer ended with |result| (on "http"): builds the result, moves
  // a downloaded file into place, and posts the result once.
  void Finish(CURLcode result);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
  // Opens the socket of a connection unless refuse_local_peers refuses its
  // address (then CURL_SOCKET_BAD: the connection fails).
  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, struct curl_sockaddr* address);
  static int OnProgress(void* self, curl_off_t download_total, curl_off_t download_now, curl_off_t upload_total,
                        curl_off_t upload_now);
  bool OpenFiles(HttpSessionResult* failure);
  bool ApplyConnectTo();
  void ApplyProxy(CURLcode* rc);
  void CollectStatistics(CURLcode result, HttpSessionStatistics* statistics) const;
  void CloseFiles();

  const uint64_t id_;
  HttpSessionRequest request_;
  scoped_refptr<base::SingleThreadTaskRunner> reply_runner_;
  DoneCallback done_;
  ProgressCallback progress_;

  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  // The URL that is actually requested (kept alive for libcurl).
  std::string effective_url_;
  std::string proxy_url_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  int upload_fd_ = -1;
  uint64_t upload_size_ = 0;
  bool upload_read_failed_ = false;
  int download_fd_ = -1;
  std::string download_temp_path_;
  bool download_write_failed_ = false;

  std::string answer_body_;
  bool answer_too_large_ = false;
  std::vector<std::pair<std::string, std::string>> answer_headers_;
  std::size_t answer_header_bytes_ = 0;

  uint64_t last_progress_now_ = 0;
  uint64_t last_progress_total_ = 0;
  std::chrono::steady_clock::time_point last_progress_time_{};
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_CURL_HTTP_TASK_H_
