// QualityReport and QualityReportItem: an "IMQualityTest.report" body as the
// test service reads it, field for field; an address field that was not on
// the wire stays empty, and |fields| lists the field numbers an item
// carried. Plain values.
#ifndef NEROVA_TESTING_SERVER_QUALITY_REPORT_H_
#define NEROVA_TESTING_SERVER_QUALITY_REPORT_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nerova::testing {

struct QualityReportItem {
  int32_t result_code = 0;
  std::optional<uint32_t> client_ipv4;          // field 2
  std::optional<std::string> client_address;    // field 3
  std::optional<uint32_t> server_ipv4;          // field 4
  std::optional<std::string> server_address;   // field 5
  uint32_t server_port = 0;
  int32_t ip_type = 0;
  uint32_t apn = 0;
  uint32_t detect_count = 0;
  uint64_t begin_seconds = 0;
  uint64_t end_seconds = 0;
  uint32_t receive_length = 0;
  std::string response_data;
  std::string domain;
  uint32_t dns_time = 0;
  bool dns_success = false;
  uint32_t sent_count = 0;
  uint32_t receive_count = 0;
  // (connect ms, request-to-answer ms) per probe.
  std::vector<std::pair<uint32_t, uint32_t>> connection_times;
  uint32_t timeout_count = 0;
  uint32_t connect_fail_count = 0;
  uint32_t up_speed = 0;
  uint32_t down_speed = 0;
  std::string signal_wifi;
  std::string signal_xg;
  std::optional<std::string> url;               // field 26
  std::set<uint32_t> fields;
};

struct QualityReport {
  uint32_t task_id = 0;
  uint64_t request_time = 0;
  std::string version;
  int32_t task_type = 0;
  uint64_t tiny_id = 0;
  uint32_t qul_app_id = 0;
  uint32_t sdk_app_id = 0;
  std::string client_info;
  std::string sdk_version;
  std::vector<QualityReportItem> items;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUALITY_REPORT_H_
