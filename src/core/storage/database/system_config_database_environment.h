// SystemConfigDatabaseEnvironment: what the database service takes from the
// rest of the library in the product: the page-cipher setting and the
// per-user corrupt counts of the system configuration (the counts persist in
// its file, so they survive a relaunch), the thresholds from the server
// configuration, the load figures of its device information, and the data
// report (event 17 for a slow task, 21 for a corrupt file, level 4).
//
// Server configuration read here:
//   "db_file_corrupt_config": {"corrupt_count_limit": number}   default 3
//   "db_file_slimming_config": {"enabled": 1, "threshhold": MiB,
//                               "delay": seconds}               off, 1024, 180
//   "db_thread_max_task_execution_time" (ms)                    default 200
//   "db_thread_report_block_interval" (s)                       default 120
// The service reads them at Database::Init and again whenever event 10023
// (server configuration updated) is posted.
//
// Called on the logic thread, which owns the system configuration. The
// configuration it names must outlive it (the process-wide one always does).
#ifndef NEROVA_CORE_STORAGE_DATABASE_SYSTEM_CONFIG_DATABASE_ENVIRONMENT_H_
#define NEROVA_CORE_STORAGE_DATABASE_SYSTEM_CONFIG_DATABASE_ENVIRONMENT_H_

#include <cstdint>
#include <string>

#include "core/storage/database/database_environment.h"

class SystemConfig;

class SystemConfigDatabaseEnvironment : public DatabaseEnvironment {
 public:
  static constexpr uint64_t kDefaultCorruptLimit = 3;
  static constexpr uint64_t kDefaultMaxTaskExecutionMs = 200;
  static constexpr uint64_t kDefaultReportBlockIntervalSeconds = 120;
  // Level of the data-report events filed here.
  static constexpr uint32_t kReportLevel = 4;

  // |config| null: the process-wide configuration (SystemConfig::GetInstance),
  // taken at each call.
  explicit SystemConfigDatabaseEnvironment(SystemConfig* config = nullptr) : config_(config) {}

  DatabaseEncryption GetEncryption() override;
  uint64_t GetCorruptCount(const std::string& user_id, bool main_database) override;
  // Persists through the configuration file.
  void SetCorruptCount(const std::string& user_id, bool main_database, uint64_t count) override;

  // "corrupt_count_limit" when it is a JSON number (taken as a 64-bit
  // integer); 3 otherwise.
  uint64_t GetCorruptLimit() override;
  // Enabled only when "enabled" is the integer 1; "threshhold" and "delay"
  // when they are non-negative 32-bit integers, else 1024 MiB and 180 s.
  DatabaseSlimmingConfig GetSlimmingConfig() override;
  // The configured number, or the default when it is 0 or absent.
  uint64_t GetMaxTaskExecutionMs() override;
  uint64_t GetReportBlockIntervalSeconds() override;

  // EventReporter::ReportIMEvent(type, code, message, extra, value, "", 0,
  // 4) on the installed reporter (the data report once the services run).
  void ReportEvent(int type, int code, const std::string& message, const std::string& extra,
                   uint64_t value) override;

  float GetAppMemoryUsageMb() override;
  float GetAppCpuUsage() override;
  float GetSystemCpuUsage() override;

 private:
  SystemConfig* Config() const;

  SystemConfig* const config_;
};

#endif  // NEROVA_CORE_STORAGE_DATABASE_SYSTEM_CONFIG_DATABASE_ENVIRONMENT_H_
