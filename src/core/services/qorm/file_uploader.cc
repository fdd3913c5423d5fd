/*
 * Carries one local file to object storage as a chain of asynchronous steps, each started by the
 * answer to the one before. Run picks the entry: a size check and MD5 on the worker thread, or
 * straight to the signature request. OnSignature stores its answer in signature_info_, which the
 * transfer, the image query, the result records and the reports then read. An end other than
 * Cancel goes through Report and then Notify, which empties the callbacks. Answers are bound to
 * weak pointers, so Cancel cuts the chain at whatever step it has reached.
 */
#include "core/services/qorm/file_uploader.h"

#include <algorithm>
#include <utility>

#include "core/foundation/crypto/md5.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/thread/worker_thread.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/network/connection/long_connection.h"
#include "core/services/http/http_url.h"
#include "core/services/qorm/transfer_speed.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr uint32_t kStepPrepare = 1;
constexpr uint32_t kStepSignature = 2;
constexpr uint32_t kStepUpload = 3;
constexpr uint32_t kStepImageInfo = 4;
// Filed in place of an HTTP status when the signature request fails, since no transfer has taken
// place by then.
constexpr int32_t kSignatureStatus = 9999;
// Filed in place of the transfer's HTTP status when the image query fails after a PUT that
// succeeded.
constexpr int32_t kImageInfoStatus = 10000;
constexpr uint64_t kMiB = 1048576;
constexpr char kUploadRequestIdHeader[] = "x-qorm-request-id";

unsigned long long Id(uint64_t id) { return static_cast<unsigned long long>(id); }

// The extension of the path's file name with its dot, "" when none.
std::string ExtensionOf(const std::string& path) {
  // Only the file name is searched, so a dot in a directory name does not count. The last dot
  // wins: "a.tar.gz" gives ".gz".
  std::string name = CommonUtil::GetFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Translates the server's image version into the numbering of the result record; a version not
// listed here becomes 0.
uint32_t ImageTypeOf(uint32_t server_type) {
  switch (server_type) {
    case QormImageInfo::kOrigin:
      return 1;
    case QormImageInfo::kThumb:
      return 2;
    case QormImageInfo::kLarge:
      return 4;
    default:
      return 0;
  }
}

// The comparison is exact and case-sensitive. A format outside these four names, the empty one
// included, becomes 255.
uint32_t ImageFormatOf(const std::string& format) {
  if (format == "png") return 3;
  if (format == "jpeg") return 1;
  if (format == "bmp") return 4;
  if (format == "gif") return 2;
  return 255;
}

}  // namespace

// connection_ is declared before signature_ and so is initialised first; signature_ therefore gets
// the resolved connection and not the null argument. Keep that order of the members.
FileUploader::FileUploader(LongConnection* connection)
    : connection_(connection != nullptr ? connection : LongConnection::GetInstance()), signature_(connection_) {
  http_client_.SetTimeout(5000);
}

FileUploader::~FileUploader() { Cancel(); }

const char* FileUploader::KindName(uint32_t kind) {
  switch (kind) {
    case kImageFile:
      return "IMAGE_FILE";
    case kVideoFile:
      return "VIDEO_FILE";
    case kAudioFile:
      return "AUDIO_FILE";
    case kOtherFile:
      return "OTHER_FILE";
    default:
      return "UNKONWN_FILE";
  }
}

// Picks the configuration key and the built-in default together: 28 MiB for images and audio, 100
// MiB for the rest. Video has its own key but keeps the 100 MiB default.
uint64_t FileUploader::GetSizeLimit(uint32_t kind) {
  const char* key = "kDefaultFileSizeLimit";
  uint64_t limit = 100 * kMiB;
  if (kind == kImageFile) {
    key = "kImageFileSizeLimit";
    limit = 28 * kMiB;
  } else if (kind == kVideoFile) {
    key = "kVideoFileSizeLimit";
  } else if (kind == kAudioFile) {
    key = "kAudioFileSizeLimit";
    limit = 28 * kMiB;
  }
  imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue("qorm_upload_file_size_limit");
  // A missing entry, one that is not an object, or one without this kind's key leaves the default
  // in force.
  if (config.GetType() == imjson::ObjectValue && config.HasKey(key)) {
    // The configured number is in MiB: 5 becomes 5 * 1048576 = 5242880 bytes. Zero and negative
    // values are ignored, and a value too big to multiply is first cut to UINT64_MAX / kMiB, so
    // the product cannot overflow.
    long long mib = config[key].ToInt64();
    // Kept in 64 bits: a limit of 4096 MiB or more must not wrap to a
    // small one.
    if (mib > 0) limit = std::min<uint64_t>(static_cast<uint64_t>(mib), UINT64_MAX / kMiB) * kMiB;
  }
  return limit;
}

void FileUploader::Run(bool with_md5) {
  NEROVA_LOG(kLogInfo, "upload to qorm|id:%llu|file path:%s and type:%s", Id(task_id_), local_path_.c_str(),
             KindName(file_kind_));
  // Set before any step starts, because QormHelper counts running tasks by this flag and takes a
  // queued task without it for a waiting one.
  running_ = true;
  last_progress_log_ms_ = 0;
  // Without MD5 no size is rejected: a size that is zero or could not be read becomes 0, and the
  // signature is requested all the same.
  if (!with_md5) {
    object_name_ = CommonUtil::GetFileName(local_path_);
    int64_t size = CommonUtil::GetFileSize(local_path_);
    file_size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    return RequestSignature();
  }
  // Read here and not in the worker's task, so the configuration is not touched from the worker
  // thread.
  uint64_t limit = GetSizeLimit(file_kind_);
  // The worker runs a static function on its own copies of path and limit. It only passes the weak
  // pointer along; the pointer is resolved when the reply runs on the thread that called Run. If
  // the upload was cancelled or destroyed meanwhile, the reply does nothing.
  GetWorkerThread()->task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<FileUploader> uploader, std::string path, uint64_t limit,
                        scoped_refptr<base::SingleThreadTaskRunner> reply) {
                       Md5Outcome outcome = CalculateObjectName(path, limit);
                       reply->PostTask(FROM_HERE, base::BindOnce(&FileUploader::OnObjectNameCalculated,
                                                                 std::move(uploader), std::move(outcome)));
                     },
                     weak_factory_.GetWeakPtr(), local_path_, limit, base::ThreadTaskRunnerHandle::Get()));
}

// Tests the size before hashing, so an empty or oversized file is turned away without being read
// through. A file of exactly the limit passes. The measured size is returned on failure too, for
// the report.
FileUploader::Md5Outcome FileUploader::CalculateObjectName(const std::string& path, uint64_t limit) {
  Md5Outcome outcome;
  int64_t size = CommonUtil::GetFileSize(path);
  outcome.size = size > 0 ? static_cast<uint64_t>(size) : 0;
  if (outcome.size == 0) {
    outcome.error_code = kErrorInvalidFile;
    outcome.error_message = "invalid file";
  } else if (outcome.size > limit) {
    outcome.error_code = kErrorFileTooLarge;
    outcome.error_message = "file size exseeds limit " + std::to_string(limit);
  } else if (!Md5File(path, &outcome.md5, &outcome.error_message)) {
    // OnObjectNameCalculated takes a non-empty MD5 as success, so nothing may be left here after a
    // failed hash.
    outcome.md5.clear();
    outcome.error_code = kErrorMd5Failed;
  }
  return outcome;
}

void FileUploader::OnObjectNameCalculated(Md5Outcome outcome) {
  file_size_ = outcome.size;
  if (!outcome.md5.empty()) {
    // The name follows from the content: two files with the same bytes and the same extension get
    // the same object name, whatever they are called locally.
    object_name_ = outcome.md5 + ExtensionOf(local_path_);
    return RequestSignature();
  }
  std::string message = "step1|" + outcome.error_message;
  Report(kStepPrepare, outcome.error_code, message, std::string(), 0, 0, false);
  Notify(outcome.error_code, message, {}, 0);
}

// Neither the result nor the done callback runs after this, so the owner has to take the task off
// its own list, as QormHelper::Cancel does. Calling it on an idle uploader is harmless.
void FileUploader::Cancel() {
  if (running_) {
    NEROVA_LOG(kLogInfo, "cancel upload|id:%llu", Id(task_id_));
    if (http_client_.IsRunning()) http_client_.Cancel();
  }
  running_ = false;
  // The answers of step 1, the signature server or the transfer that are on
  // their way belong to the cancelled run.
  weak_factory_.InvalidateWeakPtrs();
}

void FileUploader::RequestSignature() {
  NEROVA_LOG(kLogInfo, "step2|qorm signature|id:%llu|file:%s|save_region:%s", Id(task_id_), object_name_.c_str(),
             save_region_.c_str());
  signature_.RequestUploadSignature(file_kind_, object_name_, save_region_, group_flag_,
                                    base::BindOnce(&FileUploader::OnSignature, weak_factory_.GetWeakPtr()));
}

void FileUploader::OnSignature(int32_t code, const std::string& message, const QormSignatureInfo& info) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "step2|qorm signature|id:%llu|file:%s|error:%d, msg:%s", Id(task_id_),
               object_name_.c_str(), code, message.c_str());
    std::string text = "step2|request qorm-signature failed|" + message;
    Report(kStepSignature, code, text, std::string(), kSignatureStatus, 0, false);
    return Notify(code, text, {}, 0);
  }
  // Kept before the branches below, since BuildResults, Upload and Report read the member and not
  // the argument.
  signature_info_ = info;
  NEROVA_LOG(kLogInfo, "step2|qorm signature|id:%llu|file:%s|signature:%s", Id(task_id_), object_name_.c_str(),
             signature_info_.ToString().c_str());
  // The transfer and the image query are both skipped, so the records of an image come from the
  // image versions in the signature answer itself. The cost of 0 tells Notify that no bytes were
  // sent.
  if (signature_info_.already_exist != 0) {
    Report(kStepSignature, 0, "OK", std::string(), 0, 0, false);
    return Notify(0, std::string(), BuildResults(), 0);
  }
  Upload(false);
}

// Sends the PUT, either to the host of the signed URL or to the recommended IP. Both attempts use
// the same signature, file and size.
void FileUploader::Upload(bool use_recommend_ip) {
  HttpUrl upload_url(signature_info_.upload_url);
  std::string host = upload_url.GetHost();
  // The port joins the Host header only when it is not the scheme's default: an https URL on 443
  // gives the bare host, one on 8443 gives host:8443.
  std::string host_value = upload_url.IsDefaultPort() ? host : upload_url.GetHostPort();
  std::string request_url = signature_info_.upload_url;
  if (use_recommend_ip && !signature_info_.recommend_ip.empty()) {
    // Only the request URL changes to the IP. The Host header keeps the domain taken from the
    // signed URL, so the server still sees which host is meant.
    HttpUrl::ReplaceHost(&request_url, host, signature_info_.recommend_ip);
  }
  // Taken anew for each attempt, so the cost of a retry does not include the time lost on the
  // first one.
  uint64_t start_ms = GetSteadyClockMs();
  im::common::HttpHeaders headers;
  headers.SetHost(host_value);
  headers.SetContentLength(file_size_);
  headers.SetKeepAlive(true);
  NEROVA_LOG(kLogInfo, "step3|upload local file|id:%llu|url:%s", Id(task_id_),
             HttpUrl::ToLogText(request_url).c_str());
  http_client_.SetHeaders(headers);
  http_client_.SetRequestFlag(use_recommend_ip);
  // The attempt's kind and start time travel with the callback, so OnUploaded can tell a first try
  // from a retry without extra members.
  http_client_.Put(request_url, local_path_,
                   base::BindRepeating(&FileUploader::OnProgress, weak_factory_.GetWeakPtr()),
                   base::BindOnce(&FileUploader::OnUploaded, weak_factory_.GetWeakPtr(), use_recommend_ip, start_ms));
}

// Limits the log lines, not the callback, which runs on each call. The line for done == total is
// written regardless of the interval. A last time of 0 means no line yet; after a line at 500 ms
// the next may come at 10501 ms.
void FileUploader::OnProgress(uint64_t done, uint64_t total) {
  uint64_t now = GetSteadyClockMs();
  if (done == total) {
    NEROVA_LOG(kLogInfo, "uploading|id:%llu|%llu/%llu", Id(task_id_), Id(done), Id(done));
  } else if (last_progress_log_ms_ == 0 || now - last_progress_log_ms_ >= kProgressLogIntervalMs) {
    NEROVA_LOG(kLogInfo, "uploading|id:%llu|%llu/%llu", Id(task_id_), Id(done), Id(total));
    last_progress_log_ms_ = now;
  }
  if (progress_callback_) progress_callback_.Run(task_id_, done, total);
}

// Decides the outcome in a fixed order: a 2xx status, an error of the client itself, one retry
// through the recommended IP, final failure. The local test must precede the retry, because such
// an error has no request id either and would otherwise be sent again.
void FileUploader::OnUploaded(bool use_recommend_ip, uint64_t start_ms, int32_t status,
                              const im::common::HttpHeaders& headers, const im::basic::NQCopyOnWriteBuffer& body) {
  uint64_t cost = GetSteadyClockMs() - start_ms;
  std::string request_id = headers.GetHeader(kUploadRequestIdHeader);
  NEROVA_LOG(kLogInfo, "step3|upload local file|id:%llu|http status code:%d|qorm_request_id:%s|use_recommend_ip:%d",
             Id(task_id_), status, request_id.c_str(), use_recommend_ip ? 1 : 0);
  if (status >= 200 && status <= 299) {
    // No report is filed here for images. Request id, status and cost are handed on, and the
    // report of step 4 carries them.
    if (file_kind_ == kImageFile) return RequestImageInfo(request_id, status, cost, use_recommend_ip);
    Report(kStepUpload, 0, "OK", request_id, status, cost, use_recommend_ip);
    return Notify(0, std::string(), BuildResults(), cost);
  }
  if (HttpClient::IsLocalError(status)) {
    // For a local error the body holds the text that goes into the message; it is read with its
    // length, not as a terminated string.
    std::string message = "step3|upload local file failed!|id:" + std::to_string(task_id_) +
                          "|error code:" + std::to_string(status) + "|" +
                          std::string(reinterpret_cast<const char*>(body.cdata()), body.size());
    Report(kStepUpload, status, message, request_id, status, 0, use_recommend_ip);
    return Notify(status, message, {}, 0);
  }
  // A request id shows that the storage service did answer, so another address would not help. The
  // flag limits the retry to one, and running_ stays true throughout, so the task keeps its slot.
  // The first attempt is not reported.
  if (request_id.empty() && !use_recommend_ip && connection_->IsConnected() &&
      !signature_info_.recommend_ip.empty()) {
    return Upload(true);
  }
  std::string message = "step3|upload local file failed!|id:" + std::to_string(task_id_) +
                        "|http status code:" + std::to_string(status) + "|qorm_request_id:" + request_id;
  // The caller gets the general upload code; the HTTP status survives only in the message and in
  // the report.
  Report(kStepUpload, kErrorUploadFailed, message, request_id, status, 0, use_recommend_ip);
  Notify(kErrorUploadFailed, message, {}, 0);
}

void FileUploader::RequestImageInfo(const std::string& request_id, int32_t status, uint64_t cost_ms,
                                    bool use_recommend_ip) {
  NEROVA_LOG(kLogInfo, "step4|request image info|id:%llu|url:%s", Id(task_id_),
             HttpUrl::ToLogText(signature_info_.download_url).c_str());
  signature_.RequestImageInfo(signature_info_.download_url,
                              base::BindOnce(&FileUploader::OnImageInfo, weak_factory_.GetWeakPtr(), request_id,
                                             status, cost_ms, use_recommend_ip));
}

// The bound transfer values come first and the answer's own arguments after them. A failed query
// ends the whole upload as failed, although the file has been transferred by then.
void FileUploader::OnImageInfo(const std::string& request_id, int32_t status, uint64_t cost_ms,
                               bool use_recommend_ip, int32_t code, const std::string& message,
                               const std::vector<QormImageInfo>& images) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "step4|request image info|id:%llu|file:%s|error:%d, msg:%s", Id(task_id_),
               object_name_.c_str(), code, message.c_str());
    std::string text = "step4|request image info failed|" + message;
    Report(kStepImageInfo, code, text, request_id, kImageInfoStatus, cost_ms, use_recommend_ip);
    return Notify(code, text, {}, 0);
  }
  // Replaces the versions from the signature answer before BuildResults turns them into records.
  signature_info_.images = images;
  NEROVA_LOG(kLogInfo, "step4|request image info|id:%llu|file:%s|signature:%s", Id(task_id_), object_name_.c_str(),
             signature_info_.ToString().c_str());
  Report(kStepImageInfo, 0, "OK", request_id, status, cost_ms, use_recommend_ip);
  Notify(0, std::string(), BuildResults(), cost_ms);
}

std::vector<QormUploadResult> FileUploader::BuildResults() const {
  SystemConfig::TicketPtr ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
  // For app 1400, user "bob" and object "ab12.png" this gives "1400_bob_ab12.png"; without a
  // ticket it gives "0__ab12.png". All image versions of one upload share it.
  std::string uuid = std::to_string(ticket ? ticket->sdk_app_id : 0) + "_" + (ticket ? ticket->user_id : "") + "_" +
                     object_name_;
  std::vector<QormUploadResult> results;
  if (file_kind_ != kImageFile) {
    QormUploadResult result;
    result.url = signature_info_.download_url;
    result.uuid = uuid;
    result.size = file_size_;
    result.file_kind = file_kind_;
    results.push_back(std::move(result));
    return results;
  }
  for (const QormImageInfo& image : signature_info_.images) {
    QormUploadResult result;
    result.url = image.url;
    result.uuid = uuid;
    result.file_kind = kImageFile;
    result.image_type = ImageTypeOf(image.image_type);
    // Only the original's size is known locally; the other versions are made by the server and get
    // 0.
    result.size = image.image_type == QormImageInfo::kOrigin ? file_size_ : 0;
    result.image_format = ImageFormatOf(image.format);
    result.width = image.width;
    result.height = image.height;
    results.push_back(std::move(result));
  }
  return results;
}

void FileUploader::Report(uint32_t step, int32_t code, const std::string& message, const std::string& request_id,
                          int32_t status, uint64_t cost_ms, bool use_recommend_ip) {
  // Only a failed image query is filed under the download URL, the address that was asked;
  // everything else names the upload URL.
  const std::string& url =
      step == kStepImageInfo && code != 0 ? signature_info_.download_url : signature_info_.upload_url;
  std::string text = "HttpStatusCode:" + std::to_string(status) + "|QormRequestId:" + request_id +
                     "|FileAlreadyExist:" + std::to_string(signature_info_.already_exist) +
                     "|FileSize:" + std::to_string(file_size_) + "|CostTime:" + std::to_string(cost_ms);
  if (use_recommend_ip) text += "|FinalIP:" + signature_info_.recommend_ip;
  // The upload URL's query holds its signature: the report names the
  // object only.
  DataReport::GetInstance()->ReportIMEvent(kReportEventType, code, message, HttpUrl::ToLogText(url),
                                           TransferSpeed(file_size_, cost_ms), text, step, 4);
}

void FileUploader::Notify(int32_t code, const std::string& message, const std::vector<QormUploadResult>& results,
                          uint64_t cost_ms) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "upload to qorm|id:%llu failed! error code:%d error message:%s", Id(task_id_), code,
               message.c_str());
  } else {
    NEROVA_LOG(kLogInfo, "upload to qorm|id:%llu success", Id(task_id_));
  }
  // The callbacks may release this uploader: take what they need first.
  ResultCallback result = std::move(result_callback_);
  // Moving both callbacks out leaves the members empty, so neither can run a second time.
  DoneCallback done = std::move(done_callback_);
  uint64_t id = task_id_;
  // Without a measured transfer, as after a failure or for an object the server already holds, the
  // quality record gets size 0 along with cost 0.
  uint64_t quality_size = cost_ms != 0 ? file_size_ : 0;
  running_ = false;
  if (result) std::move(result).Run(id, code, message, results);
  DataReport::GetInstance()->ReportFileUploadQuality(code, quality_size, cost_ms);
  // Runs last because QormHelper::OnUploadDone drops the queue's reference and gives the slot to
  // the next task.
  if (done) std::move(done).Run(id);
}
