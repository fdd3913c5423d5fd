#include "core/services/report/data_report.h"

DataReport* DataReport::GetInstance() {
  static DataReport* const instance = new DataReport();
  return instance;
}

void DataReport::ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message,
                               const std::string& extra_text, uint64_t value, const std::string& text, uint32_t flag,
                               uint32_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) sink_->OnIMEvent(event_type, code, message, extra_text, value, text, flag, level);
}

void DataReport::ReportLogEvent(uint32_t level, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) sink_->OnLogEvent(level, text);
}

void DataReport::ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) sink_->OnQualityEvent(quality_type, code, cost_ms);
}

void DataReport::SetSink(Sink* sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = sink;
}
