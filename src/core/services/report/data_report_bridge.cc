#include "core/services/report/data_report_bridge.h"

#include <memory>
#include <utility>

#include "core/services/report/data_report.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

// The tasks below reach DataReport through GetInstance when they run: the
// instance is never destroyed, so no weak pointer is needed to find it.

void DataReportBridge::Install(scoped_refptr<base::SingleThreadTaskRunner> logic_runner) {
  EventReporter::Install(std::make_shared<DataReportBridge>(std::move(logic_runner)));
}

DataReportBridge::DataReportBridge(scoped_refptr<base::SingleThreadTaskRunner> logic_runner)
    : logic_runner_(std::move(logic_runner)) {}

bool DataReportBridge::OnLogicThread() const { return !logic_runner_ || logic_runner_->RunsTasksInCurrentSequence(); }

void DataReportBridge::ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message,
                                     const std::string& extra_text, uint64_t value, const std::string& text,
                                     uint32_t flag, uint32_t level) {
  auto file = [](uint32_t event_type, int32_t code, const std::string& message, const std::string& extra_text,
                 uint64_t value, const std::string& text, uint32_t flag, uint32_t level) {
    DataReport::GetInstance()->ReportIMEvent(event_type, static_cast<uint32_t>(code), message, extra_text, value,
                                             text, flag, level);
  };
  if (OnLogicThread()) return file(event_type, code, message, extra_text, value, text, flag, level);
  logic_runner_->PostTask(FROM_HERE,
                          base::BindOnce(file, event_type, code, message, extra_text, value, text, flag, level));
}

void DataReportBridge::ReportLogEvent(uint32_t level, const std::string& text) {
  auto file = [](uint32_t level, const std::string& text) { DataReport::GetInstance()->ReportLogEvent(level, text); };
  if (OnLogicThread()) return file(level, text);
  logic_runner_->PostTask(FROM_HERE, base::BindOnce(file, level, text));
}

void DataReportBridge::ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) {
  auto file = [](uint32_t quality_type, int32_t code, uint64_t cost_ms) {
    DataReport::GetInstance()->ReportQualityEvent(quality_type, code, cost_ms);
  };
  if (OnLogicThread()) return file(quality_type, code, cost_ms);
  logic_runner_->PostTask(FROM_HERE, base::BindOnce(file, quality_type, code, cost_ms));
}
