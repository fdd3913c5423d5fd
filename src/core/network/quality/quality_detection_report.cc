#include "core/network/quality/quality_detection_report.h"

#include "core/foundation/log/format_string.h"
#include "core/network/quality/quality_detection_task.h"

std::string QualityDetectionReport::ToString() const {
  std::string items;
  for (const QualityDetectionResultItem& item : result_item_list) {
    if (!items.empty()) items += ",";
    items += "<" + item.ToString() + ">";
  }
  // The items may be long; they are appended after the formatted head so
  // that the formatter's line limit does not cut the report.
  return FormatString("task_id:%u|reqeust_time:%llus|version:%s|task_type:%s|tiny_id:%llu|qul_app_id:%u|"
                      "sdk_app_id:%u|client_info:%s|sdk_version:%s|result_item_list:",
                      task_id, static_cast<unsigned long long>(reqeust_time), version.c_str(),
                      QualityDetectionTask::TaskTypeToString(task_type).c_str(),
                      static_cast<unsigned long long>(tiny_id), qul_app_id, sdk_app_id, client_info.c_str(),
                      sdk_version.c_str()) +
         items;
}
