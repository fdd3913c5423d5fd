// DataReport: the process-wide hub that collects events, log events and
// quality results for the batched reports sent to the server. The transport
// and the storage layers only file records here; they never wait on a report.
// Created on first use, never destroyed; any thread may file a record.
//
// Until the report channel runs, the records go to the installed sink only
// (none by default), so the calls cost a lock and nothing else.
#ifndef NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_
#define NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_

#include <cstdint>
#include <mutex>
#include <string>

class DataReport {
 public:
  // Receives every filed record; used by the report channel and by tests.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void OnIMEvent(uint32_t event_type, int32_t code, const std::string& message,
                           const std::string& extra_text, uint64_t value, const std::string& text, uint32_t flag,
                           uint32_t level) = 0;
    virtual void OnLogEvent(uint32_t level, const std::string& text) = 0;
    virtual void OnQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) = 0;
  };

  static DataReport* GetInstance();

  DataReport(const DataReport&) = delete;
  DataReport& operator=(const DataReport&) = delete;

  void ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message, const std::string& extra_text,
                     uint64_t value, const std::string& text, uint32_t flag, uint32_t level);
  void ReportLogEvent(uint32_t level, const std::string& text);
  void ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms);

  // Installs |sink| (not owned; null removes it). The sink must stay alive
  // until it is removed.
  void SetSink(Sink* sink);

 private:
  DataReport() = default;

  std::mutex mutex_;
  Sink* sink_ = nullptr;  // guarded by mutex_
};

#endif  // NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_
