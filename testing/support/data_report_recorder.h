// DataReportRecorder: installs itself as the DataReport sink for its lifetime
// and keeps every record filed meanwhile, so a test can check what the code
// under test reported. Records arrive from any thread; read them after the
// work is done.
#ifndef NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_
#define NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/services/report/data_report.h"

namespace nerova::testing {

class DataReportRecorder : public DataReport::Sink {
 public:
  struct IMEvent {
    uint32_t event_type;
    int32_t code;
    std::string message;
    std::string extra_text;
    uint64_t value;
    std::string text;
    uint32_t flag;
    uint32_t level;
  };
  struct LogEvent {
    uint32_t level;
    std::string text;
  };
  struct QualityEvent {
    uint32_t quality_type;
    int32_t code;
    uint64_t cost_ms;
  };

  DataReportRecorder() { DataReport::GetInstance()->SetSink(this); }
  ~DataReportRecorder() override { DataReport::GetInstance()->SetSink(nullptr); }
  DataReportRecorder(const DataReportRecorder&) = delete;
  DataReportRecorder& operator=(const DataReportRecorder&) = delete;

  void OnIMEvent(uint32_t event_type, int32_t code, const std::string& message, const std::string& extra_text,
                 uint64_t value, const std::string& text, uint32_t flag, uint32_t level) override {
    std::lock_guard<std::mutex> lock(mutex_);
    im_events_.push_back({event_type, code, message, extra_text, value, text, flag, level});
  }
  void OnLogEvent(uint32_t level, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    log_events_.push_back({level, text});
  }
  void OnQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    quality_events_.push_back({quality_type, code, cost_ms});
  }

  std::vector<IMEvent> im_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return im_events_;
  }
  std::vector<LogEvent> log_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_events_;
  }
  std::vector<QualityEvent> quality_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return quality_events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<IMEvent> im_events_;
  std::vector<LogEvent> log_events_;
  std::vector<QualityEvent> quality_events_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_
