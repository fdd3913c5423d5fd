// What the database service needs from the rest of the system, as one
// interface: the page-cipher setting, the per-user corruption counts that
// persist across launches, the service's thresholds from the server
// configuration, the data report, and the process's load figures. The
// product's implementation is SystemConfigDatabaseEnvironment; the one below
// keeps everything in memory with the built-in defaults (for tests and tools).
// Called on the logic thread only: the service reads what its database
// thread needs when Init is called and hands it over.
#ifndef NEROVA_CORE_STORAGE_DATABASE_DATABASE_ENVIRONMENT_H_
#define NEROVA_CORE_STORAGE_DATABASE_DATABASE_ENVIRONMENT_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/storage/sqlite/sqlite_store.h"

struct DatabaseSlimmingConfig {
  bool enabled = false;
  uint64_t threshold_mb = 1024;
  int64_t delay_seconds = 180;
};

class DatabaseEnvironment {
 public:
  virtual ~DatabaseEnvironment() = default;

  // The page-cipher type and the app's key (empty: derive each user's key).
  virtual DatabaseEncryption GetEncryption() = 0;

  // Corrupt opens in a row of a user's main or message database.
  virtual uint64_t GetCorruptCount(const std::string& user_id, bool main_database) = 0;
  virtual void SetCorruptCount(const std::string& user_id, bool main_database, uint64_t count) = 0;

  // Server configuration: "db_file_corrupt_config" (3 when absent),
  // "db_file_slimming_config", "db_thread_max_task_execution_time" (ms, 200)
  // and "db_thread_report_block_interval" (s, 120).
  virtual uint64_t GetCorruptLimit() { return 3; }
  virtual DatabaseSlimmingConfig GetSlimmingConfig() { return {}; }
  virtual uint64_t GetMaxTaskExecutionMs() { return 200; }
  virtual uint64_t GetReportBlockIntervalSeconds() { return 120; }

  // One data-report event (type, code, message, extra text, value).
  virtual void ReportEvent(int type, int code, const std::string& message, const std::string& extra,
                           uint64_t value) {}

  // Load figures for the slow-task line; 0 when unknown.
  virtual float GetAppMemoryUsageMb() { return 0; }
  virtual float GetAppCpuUsage() { return 0; }
  virtual float GetSystemCpuUsage() { return 0; }
};

// In memory, built-in defaults; thread-safe.
class DefaultDatabaseEnvironment : public DatabaseEnvironment {
 public:
  void SetEncryption(DatabaseEncryption encryption) {
    std::lock_guard<std::mutex> lock(mutex_);
    encryption_ = std::move(encryption);
  }
  DatabaseEncryption GetEncryption() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return encryption_;
  }
  uint64_t GetCorruptCount(const std::string& user_id, bool main_database) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find({user_id, main_database});
    return it == counts_.end() ? 0 : it->second;
  }
  void SetCorruptCount(const std::string& user_id, bool main_database, uint64_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_[{user_id, main_database}] = count;
  }

 private:
  std::mutex mutex_;
  DatabaseEncryption encryption_;
  std::map<std::pair<std::string, bool>, uint64_t> counts_;
};

#endif  // NEROVA_CORE_STORAGE_DATABASE_DATABASE_ENVIRONMENT_H_
