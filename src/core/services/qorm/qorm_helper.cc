/*
 * Queues uploads and downloads, starts them up to a limit for each direction, and runs log uploads
 * apart from both queues. A task stays in its queue while it runs; its done callback removes it
 * and calls Schedule, which fills the free slot. Log uploads go through an installed sink, one at
 * a time, and a newer one replaces the one in progress. Their answers are brought back to the
 * requester's thread and matched by id, so late ones are dropped.
 */
#include "core/services/qorm/qorm_helper.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/services/http/http_url.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

QormHelper* QormHelper::GetInstance() {
  static QormHelper* const instance = new QormHelper();
  return instance;
}

// Registers before the first read, so later configuration updates are followed as well.
QormHelper::QormHelper() {
  // The helper is never destroyed, so the bus may hold it plainly.
  NotifyCenter::GetInstance()->Register(kEventServerConfigUpdated, this,
                                        base::BindRepeating(&QormHelper::ReadConcurrencyConfig, base::Unretained(this)));
  ReadConcurrencyConfig();
}

// A value of 0 selects the default, so configuration cannot switch transfers off this way. New
// limits count from the next Schedule; a lower one does not stop tasks that already run.
void QormHelper::ReadConcurrencyConfig() {
  SystemConfig* config = SystemConfig::GetInstance();
  uint64_t upload = config->GetServerConfigUInt64("qorm_upload_concurrency_count_max");
  uint64_t download = config->GetServerConfigUInt64("qorm_download_concurrency_count_max");
  upload_limit_ = upload == 0 ? kDefaultConcurrency : upload;
  download_limit_ = download == 0 ? kDefaultConcurrency : download;
}

uint64_t QormHelper::UploadFile(const std::string& path, uint32_t file_kind, const std::string& save_region,
                                uint32_t group_flag, ProgressCallback progress, UploadResultCallback done) {
  uint64_t start_ms = GetSteadyClockMs();
  uint64_t id = next_task_id_++;
  auto uploader = std::make_shared<FileUploader>(connection_);
  uploader->SetTaskID(id);
  uploader->SetLocalPath(path);
  uploader->SetFileKind(file_kind);
  uploader->SetSaveRegion(save_region);
  uploader->SetGroupFlag(group_flag);
  uploader->SetProgressCallback(std::move(progress));
  uploader->SetResultCallback(std::move(done));
  uploader->SetDoneCallback(base::BindOnce(&QormHelper::OnUploadDone, base::Unretained(this)));
  upload_queue_.push_back(std::move(uploader));
  NEROVA_LOG(kLogInfo, "upload info|taskid:%llu|file_path:%s|use %llums", static_cast<unsigned long long>(id),
             path.c_str(), static_cast<unsigned long long>(GetSteadyClockMs() - start_ms));
  // The upload must be in the queue by now, since Schedule only looks there. Run(true) merely
  // posts its first step, so the upload does not finish within this call.
  Schedule();
  return id;
}

uint64_t QormHelper::DownloadFile(const std::string& url, const std::string& saved_path, ProgressCallback progress,
                                  DownloadResultCallback done) {
  if (url.empty() || saved_path.empty()) {
    // Answered within the call and with id 0: no task is created, and no id is used up.
    if (done) std::move(done).Run(0, kErrorInvalidParameter, "url or path is empty", std::string());
    return 0;
  }
  uint64_t start_ms = GetSteadyClockMs();
  uint64_t id = next_task_id_++;
  auto downloader = std::make_shared<FileDownloader>(connection_);
  downloader->SetTaskID(id);
  downloader->SetUrl(url);
  downloader->SetSavedPath(saved_path);
  downloader->SetProgressCallback(std::move(progress));
  downloader->SetResultCallback(std::move(done));
  downloader->SetDoneCallback(base::BindOnce(&QormHelper::OnDownloadDone, base::Unretained(this)));
  download_queue_.push_back(std::move(downloader));
  // The URL's query holds its signature: only the object is named.
  NEROVA_LOG(kLogInfo, "download info|taskid:%llu|url:%s|saved_path:%s|use %llums",
             static_cast<unsigned long long>(id), HttpUrl::ToLogText(url).c_str(), saved_path.c_str(),
             static_cast<unsigned long long>(GetSteadyClockMs() - start_ms));
  Schedule();
  return id;
}

void QormHelper::Cancel(uint64_t task_id) {
  NEROVA_LOG(kLogInfo, "cancle task|taskid:%llu", static_cast<unsigned long long>(task_id));
  for (auto it = upload_queue_.begin(); it != upload_queue_.end(); ++it) {
    if ((*it)->GetTaskID() != task_id) continue;
    // Holds a reference past the erase, which would otherwise destroy the uploader before Cancel
    // is called on it. A cancelled upload does not run its done callback, so removing it and
    // scheduling again both have to happen here.
    std::shared_ptr<FileUploader> cancelled = std::move(*it);
    upload_queue_.erase(it);
    cancelled->Cancel();
    // The slot it held goes to the next waiting upload now, not at some
    // later request or completion.
    Schedule();
    return;
  }
}

size_t QormHelper::running_uploads() const {
  return static_cast<size_t>(std::count_if(upload_queue_.begin(), upload_queue_.end(),
                                           [](const auto& task) { return task->IsRunning(); }));
}

// A task may end inside its own Run and come back here through the done callback. Such a nested
// call only leaves a mark, and the outer loop makes another pass, so a row of tasks that end at
// once does not deepen the stack.
void QormHelper::Schedule() {
  if (scheduling_) {
    schedule_again_ = true;
    return;
  }
  scheduling_ = true;
  do {
    // Cleared before the pass, not after it, so a request made during the pass is kept.
    schedule_again_ = false;
    if (!upload_queue_.empty()) StartUploads();
    if (!download_queue_.empty()) StartDownloads();
  } while (schedule_again_);
  scheduling_ = false;
}

void QormHelper::StartUploads() {
  uint64_t running = 0;
  // Tasks are started from a copy of the list, because Run may lead to changes in the queue that
  // would invalidate an iterator over it. The shared pointers also keep each task alive during its
  // Run.
  std::vector<std::shared_ptr<FileUploader>> waiting;
  for (const auto& task : upload_queue_) {
    if (task->IsRunning()) {
      ++running;
    } else {
      waiting.push_back(task);
    }
  }
  for (const auto& task : waiting) {
    // With a limit of 3, two running and four waiting, one task starts and three stay, in queue
    // order.
    if (running >= upload_limit_) break;
    task->Run(true);
    ++running;
  }
}

// Counts downloads against their own limit, so a full upload queue does not hold them back.
void QormHelper::StartDownloads() {
  uint64_t running = 0;
  std::vector<std::shared_ptr<FileDownloader>> waiting;
  for (const auto& task : download_queue_) {
    if (task->IsRunning()) {
      ++running;
    } else {
      waiting.push_back(task);
    }
  }
  for (const auto& task : waiting) {
    if (running >= download_limit_) break;
    task->Run();
    // Counted even if the download has already ended inside Run. Its done callback has then asked
    // for another pass, which counts afresh and uses the slot.
    ++running;
  }
}

void QormHelper::OnUploadDone(uint64_t task_id) {
  for (auto it = upload_queue_.begin(); it != upload_queue_.end(); ++it) {
    if ((*it)->GetTaskID() == task_id) {
      // Must precede Schedule: the finished task no longer reports itself as running, and would be
      // taken for a waiting one and started again. The iterator is invalid after the erase, hence
      // the break.
      upload_queue_.erase(it);
      break;
    }
  }
  Schedule();
}

void QormHelper::OnDownloadDone(uint64_t task_id) {
  for (auto it = download_queue_.begin(); it != download_queue_.end(); ++it) {
    if ((*it)->GetTaskID() == task_id) {
      download_queue_.erase(it);
      break;
    }
  }
  Schedule();
}

void QormHelper::SetLogUploadSink(LogUploadSink* sink) { sink_.store(sink); }

// Brings an answer to the thread that asked for it. A requester without a task runner gets it
// directly, on whatever thread this is called from.
void QormHelper::PostOrRun(const base::scoped_refptr<base::SingleThreadTaskRunner>& runner,
                           base::OnceClosure task) {
  if (runner) {
    runner->PostTask(FROM_HERE, std::move(task));
  } else {
    std::move(task).Run();
  }
}

void QormHelper::UploadLogFile(const std::string& path, ProgressCallback progress,
                               LogUploadResultCallback done) {
  // The task being replaced is stopped and answered, so its caller can clean
  // up after it (the logger deletes its zip).
  if (current_log_upload_) {
    LogUploadTask replaced = std::move(*current_log_upload_);
    // Emptied before the sink is told to stop, so an answer the sink gives during the cancel no
    // longer finds its task.
    current_log_upload_.reset();
    NEROVA_LOG(kLogWarn, "log upload replaced|taskid:%llu",
               static_cast<unsigned long long>(replaced.id));
    // A sink that is no longer the installed one is not called; the replaced caller still gets its
    // answer below.
    if (replaced.sink != nullptr && replaced.sink == sink_.load()) {
      replaced.sink->CancelLogUpload(replaced.id);
    }
    PostOrRun(replaced.reply_runner,
              base::BindOnce(std::move(replaced.done), replaced.id, kErrorUploadFailed,
                             std::string(kReplacedByNewerUpload), std::string()));
  }

  LogUploadTask task;
  // Log uploads count their ids separately from the queued tasks, so the same number may occur in
  // both, and Cancel does not reach a log upload.
  task.id = ++log_upload_id_;
  task.sink = sink_.load();
  if (base::ThreadTaskRunnerHandle::IsSet()) task.reply_runner = base::ThreadTaskRunnerHandle::Get();
  task.progress = std::move(progress);
  task.done = std::move(done);
  NEROVA_LOG(kLogInfo, "upload log file|taskid:%llu|file_path:%s",
             static_cast<unsigned long long>(task.id), path.c_str());
  if (task.sink == nullptr) {
    NEROVA_LOG(kLogError, "upload log file failed|taskid:%llu|error message:%s",
               static_cast<unsigned long long>(task.id), kNoObjectStorage);
    PostOrRun(task.reply_runner, base::BindOnce(std::move(task.done), task.id, kErrorUploadFailed,
                                                std::string(kNoObjectStorage), std::string()));
    // current_log_upload_ stays empty here, so the next request finds nothing to replace.
    return;
  }

  // Copied out first, because the task is moved into the member before the sink is called.
  const uint64_t id = task.id;
  LogUploadSink* sink = task.sink;
  base::scoped_refptr<base::SingleThreadTaskRunner> runner = task.reply_runner;
  // Stored before StartLogUpload, since a sink may answer within that call and OnLogUploadDone
  // looks for the task here.
  current_log_upload_ = std::move(task);
  // The helper is never destroyed, so its callbacks may hold it plainly.
  sink->StartLogUpload(
      id, path,
      base::BindRepeating(
          [](QormHelper* self, base::scoped_refptr<base::SingleThreadTaskRunner> runner,
             uint64_t id, uint64_t done_bytes, uint64_t total_bytes) {
            PostOrRun(runner, base::BindOnce(&QormHelper::OnLogUploadProgress, base::Unretained(self),
                                             id, done_bytes, total_bytes));
          },
          this, runner),
      base::BindOnce(
          [](QormHelper* self, base::scoped_refptr<base::SingleThreadTaskRunner> runner,
             uint64_t id, int32_t code, const std::string& error, const std::string& result) {
            // The bound task holds its own copies of both strings, so they outlast the sink's
            // call.
            PostOrRun(runner, base::BindOnce(&QormHelper::OnLogUploadDone, base::Unretained(self), id,
                                             code, error, result));
          },
          this, runner));
}

void QormHelper::OnLogUploadProgress(uint64_t id, uint64_t done_bytes, uint64_t total_bytes) {
  // The id test drops progress of a replaced upload that was already posted.
  if (!current_log_upload_ || current_log_upload_->id != id || !current_log_upload_->progress) return;
  current_log_upload_->progress.Run(id, done_bytes, total_bytes);
}

void QormHelper::OnLogUploadDone(uint64_t id, int32_t code, const std::string& error,
                                 const std::string& result) {
  if (!current_log_upload_ || current_log_upload_->id != id) return;
  // The callback is taken out and the task cleared before it runs, so it may start a new log
  // upload without replacing, and answering, this finished one.
  LogUploadResultCallback done = std::move(current_log_upload_->done);
  current_log_upload_.reset();
  NEROVA_LOG(code == 0 ? kLogInfo : kLogError, "upload log file done|taskid:%llu|code:%d|error message:%s",
             static_cast<unsigned long long>(id), code, error.c_str());
  std::move(done).Run(id, code, error, result);
}
