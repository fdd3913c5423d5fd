// QualityDetectionReport: what a finished quality task sends back as
// "IMQualityTest.report": the task's identity, the client's identity and one
// result item per probed target. A plain value type built by a detector and
// encoded by QualityDetectionCodec.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_REPORT_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/network/quality/quality_detection_result_item.h"

class QualityDetectionReport {
 public:
  QualityDetectionReport() = default;
  QualityDetectionReport(const QualityDetectionReport&) = default;
  QualityDetectionReport& operator=(const QualityDetectionReport&) = default;
  virtual ~QualityDetectionReport() = default;

  // "task_id:%u|reqeust_time:%llus|version:%s|task_type:%s|tiny_id:%llu|
  // qul_app_id:%u|sdk_app_id:%u|client_info:%s|sdk_version:%s|
  // result_item_list:%s", items as "<" text ">" joined by ",".
  std::string ToString() const;

  uint32_t task_id = 0;
  uint64_t reqeust_time = 0;
  std::string version;
  int32_t task_type = 0;
  uint64_t tiny_id = 0;
  uint32_t qul_app_id = 0;
  uint32_t sdk_app_id = 0;
  std::string client_info;
  std::string sdk_version;
  std::vector<QualityDetectionResultItem> result_item_list;
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_REPORT_H_
