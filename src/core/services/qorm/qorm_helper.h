// QormHelper: the process-wide entry through which files move to and from
// the object-storage service.
//
// Media transfers: UploadFile and DownloadFile give every transfer a task id
// at once (one counter for both, starting at 0) and queue a FileUploader or
// FileDownloader. Each queue starts its tasks in request order, at most the
// configured number at a time ("qorm_upload_concurrency_count_max",
// "qorm_download_concurrency_count_max", 3 when unset, re-read when the
// server configuration changes); a finished or cancelled task frees its
// slot for the next waiting one. Progress and one result per task reach the
// caller on the logic thread; a cancelled upload gets no result.
//
// The log upload: the logger's zip goes out as the component's single
// log-upload task, outside the queues. The transfer itself is done by an
// installed LogUploadSink; with none installed, the task fails with 6008
// ("object storage is not available"), so the caller keeps its logs and
// deletes only the zip.
//
// Every result is delivered exactly once, posted to the thread that started
// the upload (never inside UploadLogFile): success or failure from the sink,
// or 6008 when a newer log upload replaces a running one. A sink may answer
// on any thread; progress is posted the same way.
//
// Threads: every call but SetLogUploadSink is made on the logic thread, and
// the queues and the task state live there; the sink's answers are posted
// back to it first. The sink may be installed from any thread. Created on
// first use (on the logic thread) and never destroyed.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "core/services/qorm/file_downloader.h"
#include "core/services/qorm/file_uploader.h"

#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

class QormHelper {
 public:
  // (task id, bytes done, bytes in all).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t, uint64_t)>;
  // (task id, code: 0 success, message, stored objects; empty on failure).
  using UploadResultCallback = FileUploader::ResultCallback;
  // (task id, code: 0 success, message, the saved path).
  using DownloadResultCallback = FileDownloader::ResultCallback;
  // (task id, code: 0 success, error text, upload result text).
  using LogUploadResultCallback =
      base::OnceCallback<void(uint64_t, int32_t, const std::string&, const std::string&)>;

  // Upload to object storage failed.
  static constexpr int32_t kErrorUploadFailed = 6008;
  static constexpr char kNoObjectStorage[] = "object storage is not available";
  static constexpr char kReplacedByNewerUpload[] = "log upload replaced by a newer one";
  // Log-upload task ids count up from here (the first is 100000001).
  static constexpr uint64_t kFirstLogUploadId = 100000000;
  static constexpr uint64_t kDefaultConcurrency = 3;
  static constexpr int32_t kErrorInvalidParameter = 6017;
  static constexpr int32_t kEventServerConfigUpdated = 10023;

  // Moves a log zip to object storage.
  class LogUploadSink {
   public:
    virtual ~LogUploadSink() = default;
    // Starts task |task_id|: uploads |path|, reports through |progress|
    // (any number of times) and answers |done| once, on any thread.
    virtual void StartLogUpload(uint64_t task_id, const std::string& path, ProgressCallback progress,
                                LogUploadResultCallback done) = 0;
    // Task |task_id| was replaced: stop it. An answer that still comes is
    // ignored.
    virtual void CancelLogUpload(uint64_t task_id) = 0;
  };

  static QormHelper* GetInstance();

  QormHelper(const QormHelper&) = delete;
  QormHelper& operator=(const QormHelper&) = delete;

  // Queues the upload of the local file |path| of |file_kind| (1 image, 2
  // video, 3 sound, 255 other) to |save_region| (may be empty); |group_flag|
  // is 1 for media of a group conversation. Returns the task id; never
  // fails by itself (a bad path fails later through |done|).
  uint64_t UploadFile(const std::string& path, uint32_t file_kind, const std::string& save_region,
                      uint32_t group_flag, ProgressCallback progress, UploadResultCallback done);
  // Queues the download of |url| into |saved_path| and returns the task id.
  // An empty URL or path answers |done| at once with (0, 6017, "url or path
  // is empty", "") and returns 0.
  uint64_t DownloadFile(const std::string& url, const std::string& saved_path, ProgressCallback progress,
                        DownloadResultCallback done);
  // Stops and drops the upload |task_id| (no result is delivered) and
  // starts the next waiting one. Download ids and unknown ids do nothing.
  void Cancel(uint64_t task_id);
  // Re-reads the two concurrency limits (0 or absent means 3).
  void ReadConcurrencyConfig();
  uint64_t upload_limit() const { return upload_limit_; }
  uint64_t download_limit() const { return download_limit_; }
  size_t queued_uploads() const { return upload_queue_.size(); }
  size_t running_uploads() const;
  size_t queued_downloads() const { return download_queue_.size(); }

  // The long connection the signature requests go over and whose state
  // decides a retry (null: LongConnection::GetInstance()). Applies to tasks
  // queued afterwards; it must outlive them.
  void SetLongConnection(LongConnection* connection) { connection_ = connection; }

  // Installs |sink| (not owned; null removes it). The sink must stay alive
  // until it is removed. Tasks already handed to a sink stay with it.
  void SetLogUploadSink(LogUploadSink* sink);

  // Starts the upload of |path| as the single log-upload task; a previous
  // one still running is cancelled and answered with 6008. |progress| and
  // |done| run later on this thread, which must run tasks (the logic
  // thread); on a thread without a task runner they run on the thread that
  // answers.
  void UploadLogFile(const std::string& path, ProgressCallback progress, LogUploadResultCallback done);

 private:
  struct LogUploadTask {
    uint64_t id = 0;
    LogUploadSink* sink = nullptr;
    base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner;
    ProgressCallback progress;
    LogUploadResultCallback done;
  };

  QormHelper();

  void Schedule();
  void StartUploads();
  void StartDownloads();
  void OnUploadDone(uint64_t task_id);
  void OnDownloadDone(uint64_t task_id);

  // Runs |task| on |runner|, or here when there is none.
  static void PostOrRun(const base::scoped_refptr<base::SingleThreadTaskRunner>& runner,
                        base::OnceClosure task);
  // The sink's reports for task |id|, back on the starting thread; dropped
  // unless |id| is still the current task.
  void OnLogUploadProgress(uint64_t id, uint64_t done_bytes, uint64_t total_bytes);
  void OnLogUploadDone(uint64_t id, int32_t code, const std::string& error, const std::string& result);

  std::atomic<LogUploadSink*> sink_{nullptr};
  // Logic thread.
  LongConnection* connection_ = nullptr;
  uint64_t next_task_id_ = 0;
  std::list<std::shared_ptr<FileUploader>> upload_queue_;
  std::list<std::shared_ptr<FileDownloader>> download_queue_;
  uint64_t upload_limit_ = kDefaultConcurrency;
  uint64_t download_limit_ = kDefaultConcurrency;
  // A task can finish inside its Run (a URL that does not parse, no ticket
  // to sign with), and its done callback schedules again while a queue is
  // being walked: that schedule is left to the walk, which goes round once
  // more, instead of starting tasks under the walk's feet.
  bool scheduling_ = false;
  bool schedule_again_ = false;
  uint64_t log_upload_id_ = kFirstLogUploadId;
  std::optional<LogUploadTask> current_log_upload_;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_
