// DataReportBridge: the storage's and the transport's EventReporter over the
// process-wide DataReport. DataReport lives on the logic thread; a record
// filed there is passed on at once, a record filed on another thread (the
// database service files from "db_thread") is posted to the logic thread
// first. Install makes a bridge the installed reporter (part of
// InstallServices).
//
// Shared by the reporter slot and the callers that hold it; any thread.
// Made on the logic thread.
#ifndef NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_BRIDGE_H_
#define NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_BRIDGE_H_

#include <cstdint>
#include <string>

#include "core/storage/report/event_reporter.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"

class DataReport;

class DataReportBridge final : public EventReporter {
 public:
  // Installs a bridge to the logic thread |logic_runner|.
  static void Install(scoped_refptr<base::SingleThreadTaskRunner> logic_runner);

  // |report| null: the process-wide DataReport, found as each record is
  // filed (it is never destroyed). Else |report| itself, through a weak
  // pointer taken here: records for a report gone meanwhile are dropped.
  explicit DataReportBridge(scoped_refptr<base::SingleThreadTaskRunner> logic_runner, DataReport* report = nullptr);

  void ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message, const std::string& extra_text,
                     uint64_t value, const std::string& text, uint32_t flag, uint32_t level) override;
  void ReportLogEvent(uint32_t level, const std::string& text) override;
  void ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) override;

 private:
  // The report to file into, on the logic thread; null when it is gone.
  static DataReport* Target(bool process_wide, const base::WeakPtr<DataReport>& report);
  static void FileIMEvent(bool process_wide, const base::WeakPtr<DataReport>& report, uint32_t event_type,
                          int32_t code, const std::string& message, const std::string& extra_text, uint64_t value,
                          const std::string& text, uint32_t flag, uint32_t level);
  static void FileLogEvent(bool process_wide, const base::WeakPtr<DataReport>& report, uint32_t level,
                           const std::string& text);
  static void FileQualityEvent(bool process_wide, const base::WeakPtr<DataReport>& report, uint32_t quality_type,
                               int32_t code, uint64_t cost_ms);

  // True when the caller is on the logic thread and may file at once.
  bool OnLogicThread() const;

  const scoped_refptr<base::SingleThreadTaskRunner> logic_runner_;
  const bool process_wide_;
  const base::WeakPtr<DataReport> report_;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_BRIDGE_H_
