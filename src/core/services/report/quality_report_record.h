// QualityReportRecord: the statistics of one quality type over one report
// period, as they travel to the server (field numbers per member). Built by
// QualityStatistics, sent by the channel. A plain value type.
#ifndef NEROVA_CORE_SERVICES_REPORT_QUALITY_REPORT_RECORD_H_
#define NEROVA_CORE_SERVICES_REPORT_QUALITY_REPORT_RECORD_H_

#include <cstdint>
#include <string>

struct QualityReportRecord {
  uint32_t quality_type = 0;    // 1
  uint64_t time = 0;            // 2: server time in ms when built
  uint32_t network_type = 0;    // 3
  std::string ip_source;        // 4
  std::string server_ip;        // 5
  uint32_t server_port = 0;     // 6
  std::string client_address;   // 7
  uint32_t report_number = 0;   // 8
  bool flag = false;            // 9: never set
  uint32_t total = 0;           // 10
  uint32_t success = 0;         // 11
  double success_rate = 0;      // 12: percent, at most 100
  uint32_t acceptable = 0;      // 13
  double acceptable_rate = 0;   // 14: percent, at most 100
  double average = 0;           // 15: raised to a whole number
  std::string text;             // 16: never set

  bool operator==(const QualityReportRecord&) const = default;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_QUALITY_REPORT_RECORD_H_
