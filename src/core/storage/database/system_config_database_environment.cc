/*
 * Answers the database service's questions by forwarding them to the system configuration and the
 * event reporter. Nothing is cached here: counts, thresholds and load figures are fetched anew on
 * each call through Config(). The two JSON settings are checked for kind before use, the two
 * numeric ones only for 0, and what does not pass gives way to a built-in default, so the caller
 * needs no fallback of its own.
 */
#include "core/storage/database/system_config_database_environment.h"

#include "core/foundation/json/value.h"
#include "core/storage/config/server_config_values.h"
#include "core/storage/config/system_config.h"
#include "core/storage/report/event_reporter.h"

namespace {

// Wider than the test in Int32Member: a floating-point number passes too and is left to ToInt64 to
// convert.
bool IsNumber(const imjson::Value& value) {
  auto type = value.GetType();
  return ServerConfigValues::IsInteger(value) || type == imjson::FloatValue || type == imjson::DoubleValue;
}

// The member |name| of |object| when it is a non-negative 32-bit JSON
// integer; |fallback| for any other kind of value or when absent.
int64_t Int32Member(const imjson::Value& object, const char* name, int64_t fallback) {
  if (!object.HasKey(name)) return fallback;
  const imjson::Value& member = object.object_ref()[name];
  // 0 passes and is kept: a "delay" of 0 stays 0, while -5 becomes 180.
  if (member.GetType() != imjson::IntValue || member.ToInt() < 0) return fallback;
  return member.ToInt();
}

// 0 stands for both absent and configured as 0, so neither threshold can be set to 0: 0 gives 200
// ms, 50 stays 50.
uint64_t OrDefault(uint64_t configured, uint64_t fallback) { return configured != 0 ? configured : fallback; }

}  // namespace

SystemConfig* SystemConfigDatabaseEnvironment::Config() const {
  return config_ != nullptr ? config_ : SystemConfig::GetInstance();
}

DatabaseEncryption SystemConfigDatabaseEnvironment::GetEncryption() {
  return {Config()->GetDBEncryptType(), Config()->GetDBEncryptKey()};
}

uint64_t SystemConfigDatabaseEnvironment::GetCorruptCount(const std::string& user_id, bool main_database) {
  // Must choose by the flag as SetCorruptCount does, or one database would be judged by the
  // other's count.
  return main_database ? Config()->GetIMDBFileCorruptCount(user_id) : Config()->GetMsgDBFileCorruptCount(user_id);
}

void SystemConfigDatabaseEnvironment::SetCorruptCount(const std::string& user_id, bool main_database,
                                                      uint64_t count) {
  if (main_database) {
    Config()->SetIMDBFileCorruptCount(user_id, count);
  } else {
    Config()->SetMsgDBFileCorruptCount(user_id, count);
  }
}

uint64_t SystemConfigDatabaseEnvironment::GetCorruptLimit() {
  imjson::Value config = Config()->GetServerConfigValue("db_file_corrupt_config");
  if (config.GetType() != imjson::ObjectValue || !config.HasKey("corrupt_count_limit")) return kDefaultCorruptLimit;
  const imjson::Value& limit = config.object_ref()["corrupt_count_limit"];
  if (!IsNumber(limit)) return kDefaultCorruptLimit;
  return static_cast<uint64_t>(limit.ToInt64());
}

DatabaseSlimmingConfig SystemConfigDatabaseEnvironment::GetSlimmingConfig() {
  DatabaseSlimmingConfig slimming;
  imjson::Value config = Config()->GetServerConfigValue("db_file_slimming_config");
  // The struct's own defaults match the fallbacks below, so a missing setting and an empty object
  // give the same result; change both together.
  if (config.GetType() != imjson::ObjectValue) return slimming;
  slimming.enabled = Int32Member(config, "enabled", 0) == 1;
  // The cast cannot wrap, since Int32Member returns no negative member and the fallback is
  // positive.
  slimming.threshold_mb = static_cast<uint64_t>(Int32Member(config, "threshhold", 1024));
  slimming.delay_seconds = Int32Member(config, "delay", 180);
  return slimming;
}

uint64_t SystemConfigDatabaseEnvironment::GetMaxTaskExecutionMs() {
  return OrDefault(Config()->GetServerConfigUInt64("db_thread_max_task_execution_time"),
                   kDefaultMaxTaskExecutionMs);
}

uint64_t SystemConfigDatabaseEnvironment::GetReportBlockIntervalSeconds() {
  return OrDefault(Config()->GetServerConfigUInt64("db_thread_report_block_interval"),
                   kDefaultReportBlockIntervalSeconds);
}

void SystemConfigDatabaseEnvironment::ReportEvent(int type, int code, const std::string& message,
                                                  const std::string& extra, uint64_t value) {
  EventReporter::Current()->ReportIMEvent(static_cast<uint32_t>(type), code, message, extra, value, std::string(),
                                           0, kReportLevel);
}

float SystemConfigDatabaseEnvironment::GetAppMemoryUsageMb() { return Config()->GetAppMemoryUsage(); }
float SystemConfigDatabaseEnvironment::GetAppCpuUsage() { return Config()->GetAppCPUUsage(); }
float SystemConfigDatabaseEnvironment::GetSystemCpuUsage() { return Config()->GetSystemCPUUsage(); }
