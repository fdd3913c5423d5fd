/*
 * Connects the logger's log upload to the configuration and to QormHelper. Install puts the pieces
 * in place; after that the logger calls the bridge, which forwards each request and keeps no state
 * of its own.
 */
#include "core/services/qorm/log_upload_bridge.h"

#include <memory>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/services/qorm/qorm_log_upload_sink.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

void LogUploadBridge::Install(Logger* logger, LoginTinyIdSource login_source) {
  // Log zips go to object storage through the long connection's
  // signatures; installed once, it lives as long as the helper.
  static QormLogUploadSink* sink = new QormLogUploadSink();
  // Set before the logger gets its delegate, so an upload it starts at once already finds a sink.
  QormHelper::GetInstance()->SetLogUploadSink(sink);
  if (logger == nullptr) logger = Logger::GetInstance();
  logger->SetLogUploadDelegate(std::make_unique<LogUploadBridge>(SystemConfig::GetInstance(),
                                                                 QormHelper::GetInstance(), std::move(login_source)));
}

LogUploadBridge::LogUploadBridge(SystemConfig* config, QormHelper* qorm, LoginTinyIdSource login_source)
    : config_(config), qorm_(qorm), login_source_(std::move(login_source)) {}

uint32_t LogUploadBridge::GetLogLastUploadTime() { return config_->GetLogLastUploadTime(); }

void LogUploadBridge::SetLogLastUploadTime(uint32_t seconds) { config_->SetLogLastUploadTime(seconds); }

std::optional<uint64_t> LogUploadBridge::GetLoginTinyId() {
  // The source's answer is final: when it names nobody, the ticket is not consulted.
  if (login_source_) return login_source_();
  SystemConfig::TicketPtr ticket = config_->GetLoginUserTicket();
  // An ended session leaves an empty ticket: nobody to upload for.
  if (!ticket || ticket->tiny_id == 0) return std::nullopt;
  return ticket->tiny_id;
}

void LogUploadBridge::UploadLogFile(const std::string& zip_path, UploadDoneCallback done) {
  // The adapter passes on the result code alone; task id, error text and result are dropped.
  qorm_->UploadLogFile(
      zip_path, QormHelper::ProgressCallback(),
      base::BindOnce(
          [](UploadDoneCallback done, uint64_t /*task_id*/, int32_t code, const std::string& /*error*/,
             const std::string& /*result*/) { std::move(done).Run(code); },
          std::move(done)));
}
