// ReportTest: a DataReport of the test's own over a SystemConfig of its own
// whose init folder is a temporary folder, with the short-connection
// servers pointing at a local TestService that answers the report command
// (ReportHandler). Timers follow the fake clock of the task environment, the
// server time a wall clock the test sets; the sockets are real.
#ifndef NEROVA_TESTS_SERVICES_REPORT_TEST_FIXTURE_H_
#define NEROVA_TESTS_SERVICES_REPORT_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/file_util.h"
#include "testing/server/report_handler.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace nerova::testing {

class ReportTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kStartMs = 1700000000000;

  ReportTest() {
    wall_ms_ = kStartMs;
    SetSystemClockForTesting(&WallClockMs);
    SetSteadyClockForTesting(env_.GetMockTickClock());
    EXPECT_TRUE(service_.Start());
    auto no_file = [](const std::string&, std::string_view) { return true; };
    config_.SetFileWriter(no_file);
    config_.Init(service_.user().sdk_app_id, dir_.path(), false);
    config_.SetLoginUserTicket(service_.MakeLoginTicket());
    // The short connection reads the process-wide configuration.
    SystemConfig::GetInstance()->SetLoginUserTicket(service_.MakeLoginTicket());
    SetServerConfig("");
  }
  ~ReportTest() override {
    report_.reset();
    SystemConfig::GetInstance()->SetServerConfig(0, "{}", 0);
    SystemConfig::GetInstance()->SetLoginUserTicket(nullptr);
    SetSteadyClockForTesting(nullptr);
    SetSystemClockForTesting(nullptr);
  }

  // Server configuration: the short-connection servers (unless
  // |with_short_domain| is false) and |extra| members ("\"key\":\"value\"").
  void SetServerConfig(const std::string& extra, bool with_short_domain = true) {
    std::string json = "{";
    if (with_short_domain) {
      json += R"("network_short_connection_domain":"{\"ipv4\":\"127.0.0.1\",\"port\":)" +
              std::to_string(service_.sso_port()) + "}\"";
    }
    if (!extra.empty()) json += (with_short_domain ? "," : "") + extra;
    json += "}";
    config_.SetServerConfig(++config_version_, json, 0);
    SystemConfig::GetInstance()->SetServerConfig(config_version_, json, 0);
  }

  // A new report over the folder, as a new run of the process makes.
  DataReport* NewReport() {
    report_.reset();
    report_ = std::make_unique<DataReport>(&config_);
    return report_.get();
  }

  // Runs until the service holds |count| batches and the channel's request
  // is over.
  bool WaitForBatches(size_t count) {
    return env_.RunUntil([&] { return reports_.batch_count() >= count && !report_->channel()->IsSending(); });
  }

  std::string ReportFile() const { return dir_.path() + DataReportChannel::kReportFileName; }
  std::string APIReportFile() const { return dir_.path() + DataReportChannel::kAPIReportFileName; }
  static unsigned FileMode(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
  }
  // The items a report file holds (read independently of the client's codec).
  static std::vector<ReportRequest> ReadFile(const std::string& path) {
    std::string bytes;
    std::vector<ReportRequest> items;
    if (base::ReadFileToString(path, &bytes, 16 << 20)) ReportHandler::ReadBody(bytes, &items);
    return items;
  }

  static uint64_t WallClockMs() { return wall_ms_; }
  void AdvanceWallClock(uint64_t seconds) { wall_ms_ += seconds * 1000; }

  base::test::TaskEnvironment env_;
  TempDir dir_;
  TestService service_;
  ReportHandler reports_{&service_};
  SystemConfig config_;
  uint64_t config_version_ = 0;
  std::unique_ptr<DataReport> report_;

  static inline uint64_t wall_ms_ = 0;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTS_SERVICES_REPORT_TEST_FIXTURE_H_
