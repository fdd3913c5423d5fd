/*
 * Carries events, log lines and quality records from whatever thread reports them to a DataReport
 * on the logic thread. The three public Report methods check the current thread and either call
 * the matching static File method at once or post it with copies of the arguments. The File method
 * then asks Target for the report and files the record, or drops it when there is none.
 */
#include "core/services/report/data_report_bridge.h"

#include <memory>
#include <utility>

#include "core/services/report/data_report.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

// No report is passed, so the installed bridge is process-wide and looks up
// DataReport::GetInstance for each record.
void DataReportBridge::Install(scoped_refptr<base::SingleThreadTaskRunner> logic_runner) {
  EventReporter::Install(std::make_shared<DataReportBridge>(std::move(logic_runner)));
}

// A null weak pointer alone could mean either that no report was given or that the given one is
// gone. process_wide_ keeps the two apart, so a bridge made for one report does not fall back to
// the process-wide one later.
DataReportBridge::DataReportBridge(scoped_refptr<base::SingleThreadTaskRunner> logic_runner, DataReport* report)
    : logic_runner_(std::move(logic_runner)),
      process_wide_(report == nullptr),
      report_(report != nullptr ? report->GetWeakPtr() : base::WeakPtr<DataReport>()) {}

// A null runner counts as being on the logic thread: records are then filed on the caller's
// thread, and PostTask is not reached through a null pointer.
bool DataReportBridge::OnLogicThread() const { return !logic_runner_ || logic_runner_->RunsTasksInCurrentSequence(); }

// Call on the logic thread only, since the weak pointer is resolved here and GetInstance may
// create the instance here.
DataReport* DataReportBridge::Target(bool process_wide, const base::WeakPtr<DataReport>& report) {
  return process_wide ? DataReport::GetInstance() : report.get();
}

// A signed code of -1 arrives in the record as 4294967295.
void DataReportBridge::FileIMEvent(bool process_wide, const base::WeakPtr<DataReport>& report, uint32_t event_type,
                                   int32_t code, const std::string& message, const std::string& extra_text,
                                   uint64_t value, const std::string& text, uint32_t flag, uint32_t level) {
  DataReport* target = Target(process_wide, report);
  if (target == nullptr) return;
  // The transport's codes are signed; the record carries their 32 bits.
  target->ReportIMEvent(event_type, static_cast<uint32_t>(code), message, extra_text, value, text, flag, level);
}

void DataReportBridge::FileLogEvent(bool process_wide, const base::WeakPtr<DataReport>& report, uint32_t level,
                                    const std::string& text) {
  DataReport* target = Target(process_wide, report);
  if (target != nullptr) target->ReportLogEvent(level, text);
}

void DataReportBridge::FileQualityEvent(bool process_wide, const base::WeakPtr<DataReport>& report,
                                        uint32_t quality_type, int32_t code, uint64_t cost_ms) {
  DataReport* target = Target(process_wide, report);
  if (target != nullptr) target->ReportQualityEvent(quality_type, code, cost_ms);
}

void DataReportBridge::ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message,
                                     const std::string& extra_text, uint64_t value, const std::string& text,
                                     uint32_t flag, uint32_t level) {
  // A record filed directly can overtake records that other threads posted earlier and that have
  // not run yet.
  if (OnLogicThread()) {
    return FileIMEvent(process_wide_, report_, event_type, code, message, extra_text, value, text, flag, level);
  }
  // The task is bound to a static method and holds its own flag, weak pointer and strings, so it
  // needs neither the bridge nor the caller's arguments to be alive when it runs.
  logic_runner_->PostTask(FROM_HERE, base::BindOnce(&DataReportBridge::FileIMEvent, process_wide_, report_, event_type,
                                                    code, message, extra_text, value, text, flag, level));
}

void DataReportBridge::ReportLogEvent(uint32_t level, const std::string& text) {
  if (OnLogicThread()) return FileLogEvent(process_wide_, report_, level, text);
  logic_runner_->PostTask(FROM_HERE,
                          base::BindOnce(&DataReportBridge::FileLogEvent, process_wide_, report_, level, text));
}

void DataReportBridge::ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) {
  if (OnLogicThread()) return FileQualityEvent(process_wide_, report_, quality_type, code, cost_ms);
  logic_runner_->PostTask(FROM_HERE, base::BindOnce(&DataReportBridge::FileQualityEvent, process_wide_, report_,
                                                    quality_type, code, cost_ms));
}
