#include "core/services/report/data_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/runtime/runtime_info_store.h"
#include "core/model/message/message_key.h"
#include "platform/base/file_util.h"
#include "tests/services/report_test_fixture.h"

namespace nerova::testing {
namespace {

using DataReportTest = ReportTest;

// Keeps the channel from sending while a test looks at what it queued.
constexpr char kNoSendSoon[] = R"("report_frequency_delay":"100000")";

// The same type, code and message 25 times within the window: 20 are filed,
// the 20th marked; extra text, value, text, flag and level do not make an
// event different. The window starts at the first one and does not slide.
TEST_F(DataReportTest, RepeatsAreLimitedPerWindow) {
  DataReport* report = NewReport();
  for (uint32_t i = 0; i < 25; ++i) {
    report->ReportIMEvent(3, 9510, "timeout", "extra " + std::to_string(i), i, "text", i, 4 + i % 2);
    AdvanceWallClock(2);  // the last one 48 s after the first
  }
  EXPECT_EQ(report->frequency_table_size(), 1u);
  const auto& pending = report->channel()->pending_events();
  ASSERT_EQ(pending.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(pending[i].frequency_limited, i == 19) << i;
  EXPECT_EQ(pending[19].extra, "extra 19");

  AdvanceWallClock(9);  // 59 s after the first: still limited
  report->ReportIMEvent(3, 9510, "timeout", "", 0, "", 0, 4);
  EXPECT_EQ(pending.size(), 20u);
  AdvanceWallClock(1);  // 60 s: a new window
  report->ReportIMEvent(3, 9510, "timeout", "", 0, "", 0, 4);
  ASSERT_EQ(pending.size(), 21u);
  EXPECT_FALSE(pending.back().frequency_limited);
  // Another code is another event.
  report->ReportIMEvent(3, 9511, "timeout", "", 0, "", 0, 4);
  EXPECT_EQ(report->frequency_table_size(), 2u);
}

TEST_F(DataReportTest, ConnectionFactsAreTakenWhenTheRecordIsMade) {
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  info->SetString(1001, "httpdns");
  info->SetString(1003, "10.1.2.3");
  info->SetNumber(1004, 8080);
  info->SetString(1005, "203.0.113.9");
  DataReport* report = NewReport();
  report->ReportIMEvent(4, 0, "login", "", 120, "", 1, 4);
  info->Clear();
  ASSERT_EQ(report->channel()->pending_events().size(), 1u);
  const ReportEventRecord& record = report->channel()->pending_events()[0];
  EXPECT_EQ(record.event_type, 4u);
  EXPECT_EQ(record.time, kStartMs);
  EXPECT_EQ(record.ip_source, "httpdns");
  EXPECT_EQ(record.server_ip, "10.1.2.3");
  EXPECT_EQ(record.server_port, 8080u);
  EXPECT_EQ(record.client_address, "203.0.113.9");
  EXPECT_EQ(record.value, 120u);
  EXPECT_EQ(record.flag, 1u);
}

// The server configuration's filters, read at every call.
TEST_F(DataReportTest, Filters) {
  struct Case {
    const char* config;
    std::vector<uint32_t> filed_types;  // of events 3, 12, 4 and log lines 3, 4, 5, 6
    size_t log_lines;
  };
  const Case cases[] = {
      {R"("report_event_type_disable":"[3,12]")", {4}, 4},
      {R"("report_event_type_disable":"3")", {3, 12, 4}, 4},  // not an array: all on
      {R"("report_log_level":"4")", {3, 12, 4}, 3},
      {R"("report_log_level":"5")", {3, 12, 4}, 0},           // the filing test uses level 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    SetServerConfig(c.config);
    DataReport* report = NewReport();
    for (uint32_t type : {3u, 12u, 4u}) report->ReportIMEvent(type, 1, "event", "", 0, "", 0, 4);
    for (uint32_t level : {3u, 4u, 5u, 6u}) report->ReportLogEvent(level, "line " + std::to_string(level));
    std::vector<uint32_t> types;
    size_t log_lines = 0;
    for (const ReportEventRecord& record : report->channel()->pending_events()) {
      if (record.event_type == 0) {
        ++log_lines;
      } else {
        types.push_back(record.event_type);
      }
    }
    EXPECT_EQ(types, c.filed_types);
    EXPECT_EQ(log_lines, c.log_lines);
    // A disabled type does not enter the frequency table either.
    EXPECT_EQ(report->frequency_table_size(), c.filed_types.size() + c.log_lines);
  }
}

TEST_F(DataReportTest, DisabledQualityTypeIsNotCounted) {
  SetServerConfig(R"("report_quality_type_disable":"[4]")");
  DataReport* report = NewReport();
  report->ReportQualityEvent(4, 0, 10);
  report->ReportQualityEvent(5, 0, 10);
  EXPECT_EQ(report->statistics().GetStat(4).total, 0u);
  EXPECT_EQ(report->statistics().GetStat(5).total, 1u);
  // A new configuration is followed at once.
  SetServerConfig(R"("report_quality_type_disable":"[5]")");
  report->ReportQualityEvent(4, 0, 10);
  report->ReportQualityEvent(5, 0, 10);
  EXPECT_EQ(report->statistics().GetStat(4).total, 1u);
  EXPECT_EQ(report->statistics().GetStat(5).total, 1u);
}

// Delays beyond retries x time-out are ignored; the largest one above the
// peak is reported as event 13 with the next quality report.
TEST_F(DataReportTest, MessageDelays) {
  SetServerConfig(kNoSendSoon);
  DataReport* report = NewReport();
  im::MessageKey key;
  key.sender_user_id = "alice";
  key.sender_tiny_id = 144115;
  key.receiver_user_id = "bob";
  key.client_time = 1700000000;
  key.random = 7;
  report->ReportMessageDelay(key, 16, 1);
  for (uint64_t delay : {0, 1, 2, 3, 4}) report->ReportMessageDelay(key, delay, 2);
  QualityStatistics::QualityTypeStat stat = report->statistics().GetStat(3);
  EXPECT_EQ(stat.total, 5u);
  EXPECT_EQ(stat.success, 2u);
  EXPECT_EQ(stat.acceptable, 2u);

  report->ReportMessageDelay(key, 9, 3);
  report->StartQualityReport();
  env_.FastForwardBy(base::Seconds(60));
  EXPECT_EQ(report->quality_report_number(), 1u);
  const auto& events = report->channel()->pending_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, 13u);
  EXPECT_EQ(events[0].value, 9u);
  EXPECT_EQ(events[0].extra, "sender:alice|receiver:bob|groupid:");
  EXPECT_EQ(events[0].message.rfind("Serious message delay of end to end occurred|message delay:9s|", 0), 0u);
  EXPECT_NE(events[0].message.find("|receive time:3|client_time:1700000000|"), std::string::npos);
  EXPECT_NE(events[0].message.find("|message_id:144115-1700000000-7"), std::string::npos);
  ASSERT_EQ(report->channel()->pending_quality_records().size(), 1u);
  EXPECT_EQ(report->channel()->pending_quality_records()[0].quality_type, 3u);
  EXPECT_DOUBLE_EQ(report->channel()->pending_quality_records()[0].average, 4);  // ceil(19 / 6)

  // The peak was reset: the next report files no event.
  env_.FastForwardBy(base::Seconds(120));
  EXPECT_EQ(report->quality_report_number(), 2u);
  EXPECT_EQ(report->channel()->pending_events().size(), 1u);
}

TEST_F(DataReportTest, QualityReportNumbersAndStop) {
  SetServerConfig(kNoSendSoon);
  DataReport* report = NewReport();
  report->StartQualityReport();
  env_.FastForwardBy(base::Seconds(59));
  EXPECT_EQ(report->quality_report_number(), 0u);
  report->ReportQualityEvent(4, 0, 30);
  env_.FastForwardBy(base::Seconds(1 + 120));
  EXPECT_EQ(report->quality_report_number(), 2u);
  // Only the period with an attempt made a record; it carries its number.
  ASSERT_EQ(report->channel()->pending_quality_records().size(), 1u);
  EXPECT_EQ(report->channel()->pending_quality_records()[0].report_number, 0u);

  report->StopQualityReport();
  EXPECT_EQ(report->quality_report_number(), 0u);
  env_.FastForwardBy(base::Seconds(600));
  EXPECT_EQ(report->quality_report_number(), 0u);
  report->StartQualityReport();
  env_.FastForwardBy(base::Seconds(60));
  EXPECT_EQ(report->quality_report_number(), 1u);
}

// Call counts are saved once no call has come for 10 s, into a private file
// that the next run sends.
TEST_F(DataReportTest, APICallCountsAreSavedAfterAQuietSpell) {
  DataReport* report = NewReport();
  report->ReportAPICall(1101, 11);
  env_.FastForwardBy(base::Seconds(9));
  report->ReportAPICall(1101, 12);  // the value stays as first given
  report->ReportAPICall(2302, 23);
  env_.FastForwardBy(base::Seconds(9));
  EXPECT_FALSE(base::PathExists(APIReportFile()));
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(base::PathExists(APIReportFile()));
  EXPECT_EQ(FileMode(APIReportFile()), 0600u);

  std::vector<ReportRequest> items = ReadFile(APIReportFile());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].head.user_id, service_.user().user_id);
  ASSERT_EQ(items[0].events.size(), 2u);
  struct Expected {
    uint32_t code;
    uint64_t value;
    uint32_t flag;
  };
  const Expected expected[] = {{1101, 11, 2}, {2302, 23, 1}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(items[0].events[i].event_type, 15u);
    EXPECT_EQ(items[0].events[i].code, expected[i].code);
    EXPECT_EQ(items[0].events[i].value, expected[i].value);
    EXPECT_EQ(items[0].events[i].flag, expected[i].flag);
  }

  // The next run loads the counts, deletes the file and sends them with its
  // first record.
  report = NewReport();
  EXPECT_FALSE(base::PathExists(APIReportFile()));
  report->ReportIMEvent(1, 0, "init", "", 0, "", 0, 4);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(1));
  ASSERT_EQ(reports_.batches()[0].items.size(), 2u);
  EXPECT_EQ(reports_.batches()[0].items[0].events.size(), 2u);
}

// A counted call every second for 70 s (receipts for every message of a
// busy group), inside the 10 s delay each time: the counts are still saved
// every 30 s (three delays after the first unsaved call), and 10 s after
// the last call once the calls stop.
TEST_F(DataReportTest, APICallCountsOfASteadyStreamAreSavedWithinTheMaximumWait) {
  DataReport* report = NewReport();
  struct Save {
    uint32_t at_seconds;
    uint32_t count;
  };
  std::vector<Save> saves;
  for (uint32_t second = 0; second < 90; ++second) {
    if (second < 70) report->ReportAPICall(1101, 11);
    env_.FastForwardBy(base::Seconds(1));
    if (!base::PathExists(APIReportFile())) continue;
    std::vector<ReportRequest> items = ReadFile(APIReportFile());
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].events.size(), 1u);
    saves.push_back({second + 1, items[0].events[0].flag});
    ASSERT_TRUE(base::DeleteFile(APIReportFile()));
  }
  ASSERT_EQ(saves.size(), 3u);
  const Save expected[] = {{30, 30}, {60, 60}, {79, 70}};
  for (size_t i = 0; i < saves.size(); ++i) {
    EXPECT_EQ(saves[i].at_seconds, expected[i].at_seconds);
    EXPECT_EQ(saves[i].count, expected[i].count);
  }
}

// The server's delays are bounded at 600 s: a longer one (also one too
// long for the timers' microseconds, which must not overflow into a delay
// that fires at once) saves the call counts and sends the records as 600 s
// would, rather than never.
TEST_F(DataReportTest, DelaysFromTheServerAreBounded) {
  for (const char* delay : {"601", "99999999999999", "18446744073709551615"}) {
    SCOPED_TRACE(delay);
    SetServerConfig(std::string(R"("report_frequency_delay":")") + delay + R"(","save_api_call_delay":")" + delay +
                    "\"");
    DataReport* report = NewReport();
    const size_t batches = reports_.batch_count();
    report->ReportIMEvent(1, 0, "init", "", 0, "", 0, 4);
    report->ReportAPICall(1101, 11);
    env_.FastForwardBy(base::Seconds(599));
    EXPECT_FALSE(base::PathExists(APIReportFile()));
    EXPECT_EQ(report->channel()->pending_events().size(), 1u);
    env_.FastForwardBy(base::Seconds(1));
    EXPECT_TRUE(base::PathExists(APIReportFile()));
    ASSERT_TRUE(WaitForBatches(batches + 1));
    EXPECT_TRUE(report->channel()->pending_events().empty());
    ASSERT_TRUE(base::DeleteFile(APIReportFile()));
  }
}

// Both tables stay bounded whatever callers file.
TEST_F(DataReportTest, TablesAreBounded) {
  DataReport* report = NewReport();
  const uint32_t kinds = DataReport::kMaxFrequencyEntries + 100;
  for (uint32_t code = 0; code < kinds; ++code) report->ReportIMEvent(3, code, "", "", 0, "", 0, 4);
  EXPECT_LE(report->frequency_table_size(), DataReport::kMaxFrequencyEntries);
  // Every new kind was filed all the same (the channel keeps the newest 50).
  EXPECT_EQ(report->channel()->pending_events().back().code, kinds - 1);
  // Entries whose window has passed go first.
  AdvanceWallClock(60);
  report->ReportIMEvent(3, kinds, "", "", 0, "", 0, 4);
  EXPECT_EQ(report->frequency_table_size(), 1u);

  for (uint32_t id = 0; id < DataReport::kMaxAPICallEntries + 100; ++id) report->ReportAPICall(id, id / 100);
  EXPECT_EQ(report->api_call_table_size(), DataReport::kMaxAPICallEntries);
}

// A full table with nothing expired drops the window that started first,
// and only that one: a younger limited kind stays limited.
TEST_F(DataReportTest, AFullTableDropsTheOldestWindow) {
  DataReport* report = NewReport();
  auto filed = [&](uint32_t code) {
    const size_t before = report->channel()->pending_events().size();
    const uint32_t last = before > 0 ? report->channel()->pending_events().back().code : UINT32_MAX;
    report->ReportIMEvent(3, code, "", "", 0, "", 0, 4);
    const auto& events = report->channel()->pending_events();
    return events.size() != before || (!events.empty() && events.back().code != last);
  };
  for (int i = 0; i < 25; ++i) filed(0);
  AdvanceWallClock(1);
  for (int i = 0; i < 25; ++i) filed(1);
  EXPECT_FALSE(filed(0));
  EXPECT_FALSE(filed(1));
  for (uint32_t code = 2; code < DataReport::kMaxFrequencyEntries; ++code) ASSERT_TRUE(filed(code));
  EXPECT_EQ(report->frequency_table_size(), DataReport::kMaxFrequencyEntries);
  EXPECT_TRUE(filed(DataReport::kMaxFrequencyEntries));
  EXPECT_EQ(report->frequency_table_size(), DataReport::kMaxFrequencyEntries);
  EXPECT_FALSE(filed(1));
  EXPECT_TRUE(filed(0));
}

}  // namespace
}  // namespace nerova::testing
