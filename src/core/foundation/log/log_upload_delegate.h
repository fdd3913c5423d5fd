// LogUploadDelegate: what the logger needs from the layers above it to upload
// its log files: the time of the last upload, the logged-in user, and a
// transfer that moves one zip to object storage. The logger sits below the
// configuration and the services, so they hand it this narrow interface
// (Logger::SetLogUploadDelegate) instead of the logger calling them.
//
// Threads: every method is called on the logic thread, the thread that armed
// the logger's upload timer. The logger owns its delegate.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_UPLOAD_DELEGATE_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_UPLOAD_DELEGATE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/callback.h"

class LogUploadDelegate {
 public:
  // The transfer's result code: 0 success, anything else failure.
  using UploadDoneCallback = base::OnceCallback<void(int32_t code)>;

  virtual ~LogUploadDelegate() = default;

  // Server-time seconds of the last upload attempt (0 when none), persisted.
  virtual uint32_t GetLogLastUploadTime() = 0;
  virtual void SetLogLastUploadTime(uint32_t seconds) = 0;

  // The tiny id of the current login ticket; none without a ticket.
  virtual std::optional<uint64_t> GetLoginTinyId() = 0;

  // Uploads the zip at |zip_path|. |done| runs exactly once, later, on the
  // calling thread (never inside this call).
  virtual void UploadLogFile(const std::string& zip_path, UploadDoneCallback done) = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_UPLOAD_DELEGATE_H_
