#include "core/services/qorm/qorm_log_upload_sink.h"

#include <utility>
#include <vector>

#include "platform/base/bind.h"

QormLogUploadSink::QormLogUploadSink(LongConnection* connection) : connection_(connection) {}

QormLogUploadSink::~QormLogUploadSink() = default;

void QormLogUploadSink::StartLogUpload(uint64_t task_id, const std::string& path,
                                       QormHelper::ProgressCallback progress,
                                       QormHelper::LogUploadResultCallback done) {
  auto uploader = std::make_unique<FileUploader>(connection_);
  uploader->SetTaskID(task_id);
  uploader->SetLocalPath(path);
  uploader->SetFileKind(FileUploader::kLogFile);
  uploader->SetProgressCallback(std::move(progress));
  uploader->SetResultCallback(base::BindOnce(
      [](QormHelper::LogUploadResultCallback done, uint64_t id, int32_t code, const std::string& message,
         const std::vector<QormUploadResult>& records) {
        std::move(done).Run(id, code, message, records.empty() ? std::string() : records.front().url);
      },
      std::move(done)));
  // The sink lives for the process, like the helper that calls it.
  uploader->SetDoneCallback(base::BindOnce(&QormLogUploadSink::OnDone, base::Unretained(this)));
  FileUploader* started = uploader.get();
  uploads_[task_id] = std::move(uploader);
  started->Run(false);
}

void QormLogUploadSink::CancelLogUpload(uint64_t task_id) { uploads_.erase(task_id); }

void QormLogUploadSink::OnDone(uint64_t task_id) {
  // The uploader calls this last and touches nothing of its own afterwards,
  // so it may go now (as QormHelper's queues let theirs go).
  uploads_.erase(task_id);
}
