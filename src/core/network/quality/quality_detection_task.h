// QualityDetectionTask: one decoded "IMQualityTest.request" task: what to
// probe (TCP server addresses for type 2, HTTP URLs for type 3), how many
// probes per target, their pacing, time-out and payload, and the waits
// before and after the run. A plain value type; the dispatcher decodes it
// and each detector keeps its own copy.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_TASK_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_TASK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/network/http/http_headers.h"
#include "core/network/quality/http_url_address.h"

class QualityDetectionTask {
 public:
  static constexpr int32_t kTypeUdp = 1;
  static constexpr int32_t kTypeTcp = 2;
  static constexpr int32_t kTypeHttp = 3;
  static constexpr int32_t kTypePing = 4;
  static constexpr uint32_t kHttpMethodGet = 0;
  static constexpr uint32_t kHttpMethodPost = 1;

  // "udp quality detection", "tcp quality detection", "http quality
  // detection", "ping quality detection", else "unkown".
  static std::string TaskTypeToString(int32_t type);

  QualityDetectionTask() = default;
  QualityDetectionTask(const QualityDetectionTask&) = default;
  QualityDetectionTask& operator=(const QualityDetectionTask&) = default;
  virtual ~QualityDetectionTask() = default;

  // "task_id:%u|reqeust_time:%llus|...|first_ip_prior:%s" followed, for a
  // TCP task, by its addresses and, for an HTTP task, by its URLs, header
  // names and method. Header values are left out (a pushed header may carry
  // a credential); the payload is given by its size.
  std::string ToString() const;

  uint32_t task_id = 0;
  uint64_t reqeust_time = 0;  // seconds
  std::string version;
  int32_t task_type = 0;
  uint64_t tiny_id = 0;
  std::vector<im::ServerAddress> tcp_server_address_list;
  uint32_t delay = 0;          // seconds before probing
  uint32_t task_interval = 0;  // seconds without a new run after the report
  uint32_t detect_package_count = 0;
  uint32_t packet_interval = 0;  // ms between two probes
  uint32_t packet_timeout = 0;   // ms a probe may take
  im::basic::NQCopyOnWriteBuffer package_data;
  bool first_ip_prior = false;
  std::vector<im::common::HttpURLAddress> http_url_address_list;
  uint32_t http_method = kHttpMethodGet;
  im::common::HttpHeaders http_headers;
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_TASK_H_
