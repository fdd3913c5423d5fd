// EventReporter: what the storage and transport layers need of the data
// report: filing an event, a log line or a quality result. The data report
// itself lives in the support services, above both layers; it installs its
// reporter here at start-up (InstallServices), so these layers file reports
// without linking upwards. With nothing installed every record is dropped.
//
// Current and Install are safe on any thread. The reporter is held through a
// shared pointer, so one replaced while a caller on another thread still
// uses it stays alive until that call ends. An installed reporter takes
// calls from any thread (the storage files from "db_thread", the transport
// from the logic thread) and must pass them on to where it works itself.
#ifndef NEROVA_CORE_STORAGE_REPORT_EVENT_REPORTER_H_
#define NEROVA_CORE_STORAGE_REPORT_EVENT_REPORTER_H_

#include <cstdint>
#include <memory>
#include <string>

class EventReporter {
 public:
  virtual ~EventReporter() = default;

  // One event record: (event type, code, message, extra text, value, second
  // text, flag, level).
  virtual void ReportIMEvent(uint32_t event_type, int32_t code, const std::string& message,
                             const std::string& extra_text, uint64_t value, const std::string& text, uint32_t flag,
                             uint32_t level) = 0;
  // A log line of |level| (4, 5 or 6) that was just logged.
  virtual void ReportLogEvent(uint32_t level, const std::string& text) = 0;
  // One attempt of quality type |quality_type|: its code and cost in ms.
  virtual void ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost_ms) = 0;

  // The installed reporter, or one that drops everything; never null.
  static std::shared_ptr<EventReporter> Current();
  // Replaces the installed reporter and returns the one it replaces (null
  // when none was installed). Null installs nothing (records are dropped).
  static std::shared_ptr<EventReporter> Install(std::shared_ptr<EventReporter> reporter);
};

#endif  // NEROVA_CORE_STORAGE_REPORT_EVENT_REPORTER_H_
