// LogUploadBridge: gives the logger what its log upload needs from above
// the foundation: the last upload time from SystemConfig, the logged-in
// user (from the source the engine installs, which knows whether a session
// runs; without one, an account's ticket in SystemConfig), and the transfer
// through QormHelper's log-upload task.
//
// Owned by the logger it is installed in (Install, called once at engine
// start-up); used on the logic thread like the logger's upload. The
// configuration and the helper are process-wide and outlive it.
#ifndef NEROVA_CORE_SERVICES_QORM_LOG_UPLOAD_BRIDGE_H_
#define NEROVA_CORE_SERVICES_QORM_LOG_UPLOAD_BRIDGE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/foundation/log/log_upload_delegate.h"

class Logger;
class QormHelper;
class SystemConfig;

class LogUploadBridge : public LogUploadDelegate {
 public:
  // The logged-in user's tiny id; none while nobody is logged in.
  using LoginTinyIdSource = std::function<std::optional<uint64_t>()>;

  // Makes a bridge over the process-wide SystemConfig and QormHelper the
  // upload delegate of |logger| (the process-wide logger by default).
  static void Install(Logger* logger = nullptr, LoginTinyIdSource login_source = nullptr);

  // Neither is owned; both must outlive the bridge.
  LogUploadBridge(SystemConfig* config, QormHelper* qorm, LoginTinyIdSource login_source = nullptr);

  uint32_t GetLogLastUploadTime() override;
  void SetLogLastUploadTime(uint32_t seconds) override;
  // The login source's answer; without a source, the tiny id of
  // SystemConfig's current ticket when it names an account.
  std::optional<uint64_t> GetLoginTinyId() override;
  // QormHelper::UploadLogFile with no progress; |done| gets its result code.
  void UploadLogFile(const std::string& zip_path, UploadDoneCallback done) override;

 private:
  SystemConfig* const config_;
  QormHelper* const qorm_;
  const LoginTinyIdSource login_source_;
};

#endif  // NEROVA_CORE_SERVICES_QORM_LOG_UPLOAD_BRIDGE_H_
