// QualityTask and QualityTaskTarget: a quality-test task as the test service
// pushes it ("IMQualityTest.request"), field for field as it goes on the
// wire; an optional field left empty is not written. Plain values.
#ifndef NEROVA_TESTING_SERVER_QUALITY_TASK_H_
#define NEROVA_TESTING_SERVER_QUALITY_TASK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nerova::testing {

struct QualityTaskTarget {
  // Field 1: an IPv4 address, first octet in the least significant byte.
  std::optional<uint32_t> ipv4;
  uint32_t port = 0;                 // field 2
  std::optional<std::string> ip;     // field 3
  std::optional<std::string> ipv6;   // field 4
  std::optional<std::string> url;    // field 5
};

struct QualityTask {
  uint32_t task_id = 1;
  uint64_t request_time = 0;
  std::string version = "1";
  int32_t task_type = 2;
  uint64_t tiny_id = 0;
  std::optional<uint32_t> ipv6_targets;  // field 6
  std::vector<QualityTaskTarget> targets;
  uint32_t delay_seconds = 0;
  uint32_t interval_seconds = 0;
  uint32_t detect_count = 1;
  uint32_t packet_interval_ms = 100;
  uint32_t packet_timeout_ms = 3000;
  std::string package_data;
  std::optional<uint32_t> http_method;  // field 14
  std::vector<std::pair<std::string, std::string>> headers;
  bool first_ip_prior = true;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUALITY_TASK_H_
