// FileUploader: uploads one local file to object storage for QormHelper and
// turns the outcome into QormUploadResult records. Up to four steps:
//  1. on "im_worker_thread": the file's size against the kind's limit and
//     its MD5, which names the object (skipped for log files);
//  2. the upload signature (QormSignature), which may say the server holds
//     the object already;
//  3. the PUT of the file, tried once more through the server's
//     recommended IP when it fails without an answer from the storage
//     service (no "x-qorm-request-id") while the long connection is up;
//  4. for images, the image versions (thumbnail, large, origin).
// Each step is filed with the data report; the result callback, the quality
// record and the done callback follow once each.
//
// A failure of the client itself (a transfer already running, a URL that
// does not parse, a file that cannot be read: 6015, 6017, 7004) is final at
// once and delivered with its own code.
//
// Created and owned by QormHelper (shared pointer); logic thread except
// step 1, which works on copies and answers through a weak pointer tested
// on the logic thread. Cancel and destruction stop the transfer; a
// cancelled upload delivers nothing.
#ifndef NEROVA_CORE_SERVICES_QORM_FILE_UPLOADER_H_
#define NEROVA_CORE_SERVICES_QORM_FILE_UPLOADER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/http/http_headers.h"
#include "core/services/http/http_client.h"
#include "core/services/qorm/qorm_signature.h"
#include "core/services/qorm/qorm_signature_info.h"
#include "core/services/qorm/qorm_upload_result.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class LongConnection;

class FileUploader {
 public:
  // (task id, bytes done, bytes in all).
  using ProgressCallback = base::RepeatingCallback<void(uint64_t, uint64_t, uint64_t)>;
  // (task id, code: 0 success, message, records; empty on failure).
  using ResultCallback =
      base::OnceCallback<void(uint64_t, int32_t, const std::string&, const std::vector<QormUploadResult>&)>;
  using DoneCallback = base::OnceCallback<void(uint64_t)>;

  static constexpr uint32_t kImageFile = 1;
  static constexpr uint32_t kVideoFile = 2;
  static constexpr uint32_t kAudioFile = 3;
  static constexpr uint32_t kLogFile = 4;
  static constexpr uint32_t kOtherFile = 255;
  static constexpr int32_t kErrorUploadFailed = 6008;
  static constexpr int32_t kErrorMd5Failed = 6022;
  static constexpr int32_t kErrorFileTooLarge = 7005;
  static constexpr int32_t kErrorInvalidFile = 7006;
  static constexpr uint32_t kReportEventType = 18;
  static constexpr uint64_t kProgressLogIntervalMs = 10001;

  // |connection| null: LongConnection::GetInstance(). It must outlive the
  // uploader.
  explicit FileUploader(LongConnection* connection = nullptr);
  ~FileUploader();
  FileUploader(const FileUploader&) = delete;
  FileUploader& operator=(const FileUploader&) = delete;

  // Starts the upload; |with_md5| false names the object by the file name
  // and skips the size limit (log files).
  void Run(bool with_md5);
  // Stops a running upload without calling any callback.
  void Cancel();
  bool IsRunning() const { return running_; }
  uint64_t GetTaskID() const { return task_id_; }

  void SetTaskID(uint64_t id) { task_id_ = id; }
  void SetLocalPath(const std::string& path) { local_path_ = path; }
  void SetFileKind(uint32_t kind) { file_kind_ = kind; }
  void SetSaveRegion(const std::string& region) { save_region_ = region; }
  void SetGroupFlag(uint32_t flag) { group_flag_ = flag; }
  void SetProgressCallback(ProgressCallback callback) { progress_callback_ = std::move(callback); }
  void SetResultCallback(ResultCallback callback) { result_callback_ = std::move(callback); }
  void SetDoneCallback(DoneCallback callback) { done_callback_ = std::move(callback); }

  // The size limit of |kind| in bytes: the default of the kind, or the
  // server configuration's "qorm_upload_file_size_limit" entry (MiB).
  static uint64_t GetSizeLimit(uint32_t kind);
  static const char* KindName(uint32_t kind);

 private:
  struct Md5Outcome {
    std::string md5;
    int32_t error_code = 0;
    std::string error_message;
    uint64_t size = 0;
  };
  static Md5Outcome CalculateObjectName(const std::string& path, uint64_t limit);
  void OnObjectNameCalculated(Md5Outcome outcome);
  void RequestSignature();
  void OnSignature(int32_t code, const std::string& message, const QormSignatureInfo& info);
  void Upload(bool use_recommend_ip);
  void OnProgress(uint64_t done, uint64_t total);
  void OnUploaded(bool use_recommend_ip, uint64_t start_ms, int32_t status, const im::common::HttpHeaders& headers,
                  const im::basic::NQCopyOnWriteBuffer& body);
  void RequestImageInfo(const std::string& request_id, int32_t status, uint64_t cost_ms, bool use_recommend_ip);
  void OnImageInfo(const std::string& request_id, int32_t status, uint64_t cost_ms, bool use_recommend_ip,
                   int32_t code, const std::string& message, const std::vector<QormImageInfo>& images);
  std::vector<QormUploadResult> BuildResults() const;
  void Report(uint32_t step, int32_t code, const std::string& message, const std::string& request_id,
              int32_t status, uint64_t cost_ms, bool use_recommend_ip);
  void Notify(int32_t code, const std::string& message, const std::vector<QormUploadResult>& results,
              uint64_t cost_ms);

  LongConnection* const connection_;
  std::string local_path_;
  uint32_t file_kind_ = kOtherFile;
  uint64_t file_size_ = 0;
  uint32_t group_flag_ = 0;
  std::string save_region_;
  ProgressCallback progress_callback_;
  ResultCallback result_callback_;
  DoneCallback done_callback_;
  uint64_t task_id_ = 0;
  bool running_ = false;
  uint64_t last_progress_log_ms_ = 0;
  std::string object_name_;
  QormSignatureInfo signature_info_;
  QormSignature signature_;
  HttpClient http_client_;

  base::WeakPtrFactory<FileUploader> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_QORM_FILE_UPLOADER_H_
