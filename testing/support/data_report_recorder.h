// DataReportRecorder: for its lifetime, installs itself as the EventReporter
// of the storage and transport layers and as the observer of DataReport
// (which the engine and the modules file into), putting back what it
// replaced, and keeps every record filed meanwhile, so a test can check what
// the code under test reported. Records arrive from any thread; read them
// after the work is done.
#ifndef NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_
#define NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/services/report/data_report.h"
#include "core/storage/report/event_reporter.h"

namespace nerova::testing {

class DataReportRecorder {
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

  DataReportRecorder() : store_(std::make_shared<Store>()) {
    previous_ = EventReporter::Install(store_);
    previous_observer_ = DataReport::SetObserverForTesting(store_);
  }
  ~DataReportRecorder() {
    DataReport::SetObserverForTesting(std::move(previous_observer_));
    EventReporter::Install(std::move(previous_));
  }
  DataReportRecorder(const DataReportRecorder&) = delete;
  DataReportRecorder& operator=(const DataReportRecorder&) = delete;

  std::vector<IMEvent> im_events() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->im_events;
  }
  std::vector<LogEvent> log_events() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->log_events;
  }
  std::vector<QualityEvent> quality_events() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->quality_events;
  }

 private:
  // Shared with the reporter slot, so a report filed on another thread
  // while the recorder goes away still lands in live memory.
  struct Store : EventReporter {
    void ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message, const std::string& extra_text,
                       uint64_t value, const std::string& text, uint32_t flag, uint32_t level) override {
      std::lock_guard<std::mutex> lock(mutex);
      im_events.push_back({event_type, code, message, extra_text, value, text, flag, level});
    }
    void ReportLogEvent(uint32_t level, const std::string& text) override {
      std::lock_guard<std::mutex> lock(mutex);
      log_events.push_back({level, text});
    }
    void ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) override {
      std::lock_guard<std::mutex> lock(mutex);
      quality_events.push_back({quality_type, code, cost_ms});
    }

    mutable std::mutex mutex;
    std::vector<IMEvent> im_events;
    std::vector<LogEvent> log_events;
    std::vector<QualityEvent> quality_events;
  };

  std::shared_ptr<Store> store_;
  std::shared_ptr<EventReporter> previous_;
  std::shared_ptr<EventReporter> previous_observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_DATA_REPORT_RECORDER_H_
