// QualityDetectionResultItem: the statistics of one probed target of a
// quality task (one TCP address or one HTTP URL): name resolution, per-probe
// timings, counts of sent, answered, failed and timed-out probes, throughput
// and the last answer. A plain value type, filled by a detector on the logic
// thread and carried in the report.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_RESULT_ITEM_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_RESULT_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/network/quality/http_url_address.h"
#include "core/network/quality/quality_connection_time.h"

class QualityDetectionResultItem {
 public:
  QualityDetectionResultItem() = default;
  QualityDetectionResultItem(const QualityDetectionResultItem&) = default;
  QualityDetectionResultItem& operator=(const QualityDetectionResultItem&) = default;
  virtual ~QualityDetectionResultItem() = default;

  // "result_code:%d|client_address:%s|server_address:%s|domain:%s|..." with
  // every field; the answer bytes only by length.
  std::string ToString() const;

  int32_t result_code = 1;  // 0 once one probe succeeded
  im::ServerAddress client_address;
  im::ServerAddress server_address;
  std::string domain;
  uint32_t dns_time = 0;  // ms
  bool dns_success = false;
  im::common::HttpURLAddress http_url_address;
  int32_t ip_type = 1;
  uint32_t apn = 0;
  std::string signal_wifi;
  std::string signal_xg;
  uint64_t send_package_begin_time = 0;  // server time, ms
  uint64_t send_package_end_time = 0;    // server time, ms
  std::vector<QualityConnectionTime> connection_list;
  uint32_t connect_fail_count = 0;
  uint32_t detect_package_count = 0;
  uint32_t sent_package_count = 0;
  uint32_t receive_package_count = 0;
  uint32_t package_timeout_count = 0;
  uint32_t receive_package_length = 0;
  im::basic::NQCopyOnWriteBuffer response_data;
  // Bytes while probing, bytes per second once the target is accounted.
  uint32_t up_speed = 0;
  uint32_t down_speed = 0;
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_RESULT_ITEM_H_
