// ReportHead: who sent one item of the report body: the library, the device
// and the user at the moment the item was made (field numbers per member).
// DataReportChannel::BuildReportHead fills it. A plain value type.
#ifndef NEROVA_CORE_SERVICES_REPORT_REPORT_HEAD_H_
#define NEROVA_CORE_SERVICES_REPORT_REPORT_HEAD_H_

#include <cstdint>
#include <string>

struct ReportHead {
  uint32_t sdk_type = 1;        // 1
  std::string sdk_version;      // 2
  std::string device_type;      // 3
  uint32_t platform = 0;        // 4
  std::string system_version;   // 5
  std::string device_id;        // 6
  uint64_t online_time = 0;     // 7: runtime fact 2004, seconds
  uint64_t app_id = 0;          // 8
  std::string user_id;          // 9: empty without a login ticket
  uint64_t tiny_id = 0;         // 10: 0 without a login ticket
  uint32_t quic = 0;            // 11: runtime fact 1018

  bool operator==(const ReportHead&) const = default;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_REPORT_HEAD_H_
