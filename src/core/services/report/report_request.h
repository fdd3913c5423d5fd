// ReportRequest: one item of the report body: a head and the events and
// quality records filed under it. The channel keeps a list of them waiting
// to be sent; the same list is what the local report files hold. A plain
// value type.
#ifndef NEROVA_CORE_SERVICES_REPORT_REPORT_REQUEST_H_
#define NEROVA_CORE_SERVICES_REPORT_REPORT_REQUEST_H_

#include <vector>

#include "core/services/report/quality_report_record.h"
#include "core/services/report/report_event_record.h"
#include "core/services/report/report_head.h"

struct ReportRequest {
  ReportHead head;
  std::vector<ReportEventRecord> events;
  std::vector<QualityReportRecord> quality_records;

  bool operator==(const ReportRequest&) const = default;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_REPORT_REQUEST_H_
