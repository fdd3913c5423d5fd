#include "core/services/qorm/qorm_helper.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

QormHelper* QormHelper::GetInstance() {
  static QormHelper* const instance = new QormHelper();
  return instance;
}

void QormHelper::SetLogUploadSink(LogUploadSink* sink) { sink_.store(sink); }

void QormHelper::PostOrRun(const base::scoped_refptr<base::SingleThreadTaskRunner>& runner,
                           base::OnceClosure task) {
  if (runner) {
    runner->PostTask(FROM_HERE, std::move(task));
  } else {
    std::move(task).Run();
  }
}

void QormHelper::UploadLogFile(const std::string& path, ProgressCallback progress,
                               UploadResultCallback done) {
  // The task being replaced is stopped and answered, so its caller can clean
  // up after it (the logger deletes its zip).
  if (current_log_upload_) {
    LogUploadTask replaced = std::move(*current_log_upload_);
    current_log_upload_.reset();
    NEROVA_LOG(kLogWarn, "log upload replaced|taskid:%llu",
               static_cast<unsigned long long>(replaced.id));
    if (replaced.sink != nullptr && replaced.sink == sink_.load()) {
      replaced.sink->CancelLogUpload(replaced.id);
    }
    PostOrRun(replaced.reply_runner,
              base::BindOnce(std::move(replaced.done), replaced.id, kErrorUploadFailed,
                             std::string(kReplacedByNewerUpload), std::string()));
  }

  LogUploadTask task;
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
    return;
  }

  const uint64_t id = task.id;
  LogUploadSink* sink = task.sink;
  base::scoped_refptr<base::SingleThreadTaskRunner> runner = task.reply_runner;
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
            PostOrRun(runner, base::BindOnce(&QormHelper::OnLogUploadDone, base::Unretained(self), id,
                                             code, error, result));
          },
          this, runner));
}

void QormHelper::OnLogUploadProgress(uint64_t id, uint64_t done_bytes, uint64_t total_bytes) {
  if (!current_log_upload_ || current_log_upload_->id != id || !current_log_upload_->progress) return;
  current_log_upload_->progress.Run(id, done_bytes, total_bytes);
}

void QormHelper::OnLogUploadDone(uint64_t id, int32_t code, const std::string& error,
                                 const std::string& result) {
  if (!current_log_upload_ || current_log_upload_->id != id) return;
  UploadResultCallback done = std::move(current_log_upload_->done);
  current_log_upload_.reset();
  NEROVA_LOG(code == 0 ? kLogInfo : kLogError, "upload log file done|taskid:%llu|code:%d|error message:%s",
             static_cast<unsigned long long>(id), code, error.c_str());
  std::move(done).Run(id, code, error, result);
}
