// FileDownloader: downloads one object-storage file to a local path for
// QormHelper. Before it downloads, it reads the URL's own "im-time-expired"
// and "extension" query keys to decide whether the URL must be signed again
// (QormSignature); a download that fails without an answer from the storage
// service (no "x-qorm-request-id") while the long connection is up is tried
// once more through the server's recommended IP for the domain. Each step
// is filed with the data report when the URL carries "im-report-marked".
// The result callback and then the done callback run once each.
//
// A failure of the client itself (a transfer already running, a URL that
// does not parse, a local file that cannot be written: 6015, 6017, 7004) is
// final at once and delivered with its own code: trying another server
// would not help, and the storage service did not fail.
//
// Created and owned by QormHelper (shared pointer); logic thread only.
// Destroying it while it runs stops the transfer, and answers that come
// later are dropped.
#ifndef NEROVA_CORE_SERVICES_QORM_FILE_DOWNLOADER_H_
#define NEROVA_CORE_SERVICES_QORM_FILE_DOWNLOADER_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/http/http_headers.h"
#include "core/services/http/http_client.h"
#include "core/services/qorm/qorm_signature.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class LongConnection;

class FileDownloader {
 public:
  // (task id, bytes done, bytes in all).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t, uint64_t)>;
  // (task id, code: 0 success, message, the saved path).
  using ResultCallback = base::OnceCallback<void(uint64_t, int32_t, const std::string&, const std::string&)>;
  using DoneCallback = base::OnceCallback<void(uint64_t)>;

  static constexpr int32_t kErrorDownloadFailed = 6009;
  static constexpr uint32_t kReportEventType = 19;
  // A URL that expires within this many seconds is signed again first.
  static constexpr uint64_t kExpiryMarginSeconds = 30;
  // At most one progress line per this many milliseconds.
  static constexpr uint64_t kProgressLogIntervalMs = 10001;

  // |connection| null: LongConnection::GetInstance(). It must outlive the
  // downloader.
  explicit FileDownloader(LongConnection* connection = nullptr);
  ~FileDownloader();
  FileDownloader(const FileDownloader&) = delete;
  FileDownloader& operator=(const FileDownloader&) = delete;

  void Run();
  // Stops a running download without calling any callback.
  void Cancel();
  bool IsRunning() const { return running_; }
  uint64_t GetTaskID() const { return task_id_; }

  void SetTaskID(uint64_t id) { task_id_ = id; }
  void SetUrl(const std::string& url) { url_ = url; }
  void SetSavedPath(const std::string& path) { saved_path_ = path; }
  void SetProgressCallback(ProgressCallback callback) { progress_callback_ = std::move(callback); }
  void SetResultCallback(ResultCallback callback) { result_callback_ = std::move(callback); }
  void SetDoneCallback(DoneCallback callback) { done_callback_ = std::move(callback); }

  // Whether |url| must be signed again before it is downloaded, at
  // |server_time_seconds|.
  static bool NeedsResign(const std::string& url, uint64_t server_time_seconds);

 private:
  void Resign();
  void OnResigned(int32_t code, const std::string& message, const std::string& signed_url);
  void DownloadDirectly(bool use_recommend_ip);
  void OnProgress(uint64_t done, uint64_t total);
  void OnDownloaded(bool use_recommend_ip, uint64_t start_ms, int32_t status, const im::common::HttpHeaders& headers,
                    const im::basic::NQCopyOnWriteBuffer& body);
  void RequestRecommendIP();
  void OnRecommendIP(const std::string& host, int32_t code, const std::string& message, const std::string& ip);
  void Report(uint32_t step, int32_t code, const std::string& message, const std::string& request_id,
              int32_t status, uint64_t size, uint64_t cost_ms, bool use_recommend_ip);
  void Deliver(int32_t code, const std::string& message);

  LongConnection* const connection_;
  std::string url_;
  std::string saved_path_;
  ProgressCallback progress_callback_;
  ResultCallback result_callback_;
  DoneCallback done_callback_;
  uint64_t task_id_ = 0;
  bool running_ = false;
  uint64_t last_progress_log_ms_ = 0;
  QormSignature signature_;
  HttpClient http_client_;

  base::WeakPtrFactory<FileDownloader> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_QORM_FILE_DOWNLOADER_H_
