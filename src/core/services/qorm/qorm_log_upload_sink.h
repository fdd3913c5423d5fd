// QormLogUploadSink: QormHelper's log-upload sink over object storage: each
// log zip goes out through a FileUploader of file kind 4, named by its file
// name (no MD5 step, no size limit), outside the transfer queues. The answer
// text of a success is the stored object's download URL.
//
// Installed by LogUploadBridge::Install, owned by it for the process's life;
// logic thread only (the uploads and their answers run there).
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_LOG_UPLOAD_SINK_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_LOG_UPLOAD_SINK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/services/qorm/file_uploader.h"
#include "core/services/qorm/qorm_helper.h"

class LongConnection;

class QormLogUploadSink : public QormHelper::LogUploadSink {
 public:
  // |connection| null: LongConnection::GetInstance().
  explicit QormLogUploadSink(LongConnection* connection = nullptr);
  ~QormLogUploadSink() override;

  void StartLogUpload(uint64_t task_id, const std::string& path, QormHelper::ProgressCallback progress,
                      QormHelper::LogUploadResultCallback done) override;
  // Releasing the uploader stops its transfer; nothing is answered.
  void CancelLogUpload(uint64_t task_id) override;

 private:
  void OnDone(uint64_t task_id);

  LongConnection* const connection_;
  std::map<uint64_t, std::unique_ptr<FileUploader>> uploads_;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_LOG_UPLOAD_SINK_H_
