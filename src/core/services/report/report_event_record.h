// ReportEventRecord: one event of the data report as it travels to the
// server (the field numbers of the report body are given per member). The
// data report makes it and fills the connection facts; the channel batches,
// stores and sends it. A plain value type.
#ifndef NEROVA_CORE_SERVICES_REPORT_REPORT_EVENT_RECORD_H_
#define NEROVA_CORE_SERVICES_REPORT_REPORT_EVENT_RECORD_H_

#include <cstdint>
#include <string>

struct ReportEventRecord {
  uint32_t event_type = 0;      // 1; 0 a log line, 15 API-call counts, ...
  uint64_t time = 0;            // 2: server time in ms when made
  uint32_t network_type = 0;    // 3
  std::string ip_source;        // 4: runtime fact 1001
  std::string server_ip;        // 5: runtime fact 1003
  uint32_t server_port = 0;     // 6: runtime fact 1004
  std::string client_address;   // 7: runtime fact 1005
  uint32_t code = 0;            // 8: an error code, or the API id for type 15
  std::string message;          // 9
  std::string extra;            // 10
  std::string text;             // 11
  uint64_t value = 0;           // 12: a cost, a delay, or the API family
  bool frequency_limited = false;  // 13: the record that reached the limit
  uint32_t level = 0;           // 14
  uint32_t flag = 0;            // 15: the caller's flag, or the call count

  bool operator==(const ReportEventRecord&) const = default;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_REPORT_EVENT_RECORD_H_
