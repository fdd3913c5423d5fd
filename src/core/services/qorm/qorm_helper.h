// QormHelper: the process-wide entry through which files move to and from
// the object-storage service. For now it carries the log upload only: the
// logger's zip goes out as the component's single log-upload task, outside
// any queue. The transfer itself is done by an installed LogUploadSink; with
// none installed, the task fails with 6008 ("object storage is not
// available"), so the caller keeps its logs and deletes only the zip.
//
// Every result is delivered exactly once, posted to the thread that started
// the upload (never inside UploadLogFile): success or failure from the sink,
// or 6008 when a newer log upload replaces a running one. A sink may answer
// on any thread; progress is posted the same way.
//
// Threads: UploadLogFile is called on the logic thread, and the task state
// lives there; the sink's answers are posted back to it first. The sink may
// be installed from any thread. Created on first use and never destroyed.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

class QormHelper {
 public:
  // (task id, bytes done, bytes in all).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t, uint64_t)>;
  // (task id, code: 0 success, error text, upload result text).
  using UploadResultCallback =
      base::OnceCallback<void(uint64_t, int32_t, const std::string&, const std::string&)>;

  // Upload to object storage failed.
  static constexpr int32_t kErrorUploadFailed = 6008;
  static constexpr char kNoObjectStorage[] = "object storage is not available";
  static constexpr char kReplacedByNewerUpload[] = "log upload replaced by a newer one";
  // Log-upload task ids count up from here (the first is 100000001).
  static constexpr uint64_t kFirstLogUploadId = 100000000;

  // Moves a log zip to object storage.
  class LogUploadSink {
   public:
    virtual ~LogUploadSink() = default;
    // Starts task |task_id|: uploads |path|, reports through |progress|
    // (any number of times) and answers |done| once, on any thread.
    virtual void StartLogUpload(uint64_t task_id, const std::string& path, ProgressCallback progress,
                                UploadResultCallback done) = 0;
    // Task |task_id| was replaced: stop it. An answer that still comes is
    // ignored.
    virtual void CancelLogUpload(uint64_t task_id) = 0;
  };

  static QormHelper* GetInstance();

  QormHelper(const QormHelper&) = delete;
  QormHelper& operator=(const QormHelper&) = delete;

  // Installs |sink| (not owned; null removes it). The sink must stay alive
  // until it is removed. Tasks already handed to a sink stay with it.
  void SetLogUploadSink(LogUploadSink* sink);

  // Starts the upload of |path| as the single log-upload task; a previous
  // one still running is cancelled and answered with 6008. |progress| and
  // |done| run later on this thread, which must run tasks (the logic
  // thread); on a thread without a task runner they run on the thread that
  // answers.
  void UploadLogFile(const std::string& path, ProgressCallback progress, UploadResultCallback done);

 private:
  struct LogUploadTask {
    uint64_t id = 0;
    LogUploadSink* sink = nullptr;
    base::scoped_refptr<base::SingleThreadTaskRunner> reply_runner;
    ProgressCallback progress;
    UploadResultCallback done;
  };

  QormHelper() = default;

  // Runs |task| on |runner|, or here when there is none.
  static void PostOrRun(const base::scoped_refptr<base::SingleThreadTaskRunner>& runner,
                        base::OnceClosure task);
  // The sink's reports for task |id|, back on the starting thread; dropped
  // unless |id| is still the current task.
  void OnLogUploadProgress(uint64_t id, uint64_t done_bytes, uint64_t total_bytes);
  void OnLogUploadDone(uint64_t id, int32_t code, const std::string& error, const std::string& result);

  std::atomic<LogUploadSink*> sink_{nullptr};
  // Logic thread.
  uint64_t log_upload_id_ = kFirstLogUploadId;
  std::optional<LogUploadTask> current_log_upload_;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_HELPER_H_
