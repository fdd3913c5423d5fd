#include "core/services/report/data_report.h"

#include <gtest/gtest.h>

#include "testing/support/data_report_recorder.h"

namespace {

TEST(DataReportTest, RecordsReachTheInstalledSinkOnly) {
  DataReport::GetInstance()->ReportLogEvent(6, "before any sink");
  {
    nerova::testing::DataReportRecorder recorder;
    DataReport::GetInstance()->ReportIMEvent(3, 9510, "socket connect timeout", "first connect", 12, "net", 0, 4);
    DataReport::GetInstance()->ReportLogEvent(6, "read error");
    DataReport::GetInstance()->ReportQualityEvent(2, 9520, 0);
    ASSERT_EQ(recorder.im_events().size(), 1u);
    EXPECT_EQ(recorder.im_events()[0].code, 9510);
    EXPECT_EQ(recorder.im_events()[0].extra_text, "first connect");
    ASSERT_EQ(recorder.log_events().size(), 1u);
    EXPECT_EQ(recorder.log_events()[0].text, "read error");
    ASSERT_EQ(recorder.quality_events().size(), 1u);
    EXPECT_EQ(recorder.quality_events()[0].code, 9520);
  }
  // The recorder removed itself; filing again must not touch it.
  DataReport::GetInstance()->ReportLogEvent(6, "after the sink");
}

}  // namespace
