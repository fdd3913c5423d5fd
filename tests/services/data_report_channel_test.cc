#include "core/services/report/data_report_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/ticket/login_user_ticket.h"
#include "core/model/server/server_info_setting.h"
#include "platform/base/file_util.h"
#include "tests/network/log_capture.h"
#include "tests/services/report_test_fixture.h"

namespace nerova::testing {
namespace {

using DataReportChannelTest = ReportTest;

constexpr uint32_t kConnectEvent = 3;

void FileEvents(DataReport* report, uint32_t first_code, uint32_t count) {
  for (uint32_t code = first_code; code < first_code + count; ++code) {
    report->ReportIMEvent(kConnectEvent, code, "connect failed", "reason", code, "net", 0, 4);
  }
}

// 60 events without a send: the 10 oldest give way, the 50 newest go in one
// request under one head that names the device and the user.
TEST_F(DataReportChannelTest, FiftyEventsGoInOneBatchOverAShortConnection) {
  DataReport* report = NewReport();
  FileEvents(report, 0, 60);
  EXPECT_EQ(report->channel()->pending_events().size(), DataReportChannel::kMaxPendingEvents);
  env_.FastForwardBy(base::Seconds(4));
  EXPECT_EQ(reports_.batch_count(), 0u);
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(WaitForBatches(1));

  std::vector<ReportHandler::Batch> batches = reports_.batches();
  ASSERT_TRUE(batches[0].parsed);
  ASSERT_EQ(batches[0].items.size(), 1u);
  const ReportRequest& item = batches[0].items[0];
  EXPECT_EQ(item.head.sdk_type, 2u);
  EXPECT_EQ(item.head.app_id, service_.user().sdk_app_id);
  EXPECT_EQ(item.head.user_id, service_.user().user_id);
  EXPECT_EQ(item.head.tiny_id, service_.user().tiny_id);
  ASSERT_EQ(item.events.size(), 50u);
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(item.events[i].code, 10 + i);
  EXPECT_EQ(item.events[0].time, kStartMs);
  EXPECT_EQ(item.events[0].extra, "reason");
  EXPECT_EQ(item.events[0].text, "net");
  EXPECT_EQ(report->channel()->request_count(), 0u);
  EXPECT_FALSE(base::PathExists(ReportFile()));
}

TEST_F(DataReportChannelTest, NewestThirtyQualityRecordsStay) {
  DataReport* report = NewReport();
  for (uint32_t batch = 0; batch < 4; ++batch) {
    std::vector<QualityReportRecord> records(10);
    for (uint32_t i = 0; i < 10; ++i) records[i].report_number = batch * 10 + i;
    report->channel()->AddQualityRecords(records);
  }
  const std::vector<QualityReportRecord>& pending = report->channel()->pending_quality_records();
  ASSERT_EQ(pending.size(), 30u);
  EXPECT_EQ(pending.front().report_number, 10u);
  EXPECT_EQ(pending.back().report_number, 39u);
}

// A failed send keeps the items in memory and in a private file; the next
// run loads them, deletes the file and sends them with its first record.
TEST_F(DataReportChannelTest, FailedSendIsKeptAndSentAfterRestart) {
  DataReport* report = NewReport();
  reports_.SetFailure(1002);
  FileEvents(report, 100, 3);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_EQ(report->channel()->request_count(), 1u);
  ASSERT_TRUE(base::PathExists(ReportFile()));
  EXPECT_EQ(FileMode(ReportFile()), 0600u);
  std::vector<ReportRequest> kept = ReadFile(ReportFile());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].events.size(), 3u);

  reports_.SetFailure(0);
  report = NewReport();
  EXPECT_EQ(report->channel()->request_count(), 1u);
  EXPECT_FALSE(base::PathExists(ReportFile()));
  // Loaded items wait for the next record, then its 5 s.
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_EQ(reports_.batch_count(), 1u);
  FileEvents(report, 200, 1);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(2));
  std::vector<ReportHandler::Batch> batches = reports_.batches();
  ASSERT_EQ(batches[1].items.size(), 2u);
  EXPECT_EQ(batches[1].items[0].events[0].code, 100u);
  EXPECT_EQ(batches[1].items[1].events[0].code, 200u);
  EXPECT_EQ(report->channel()->request_count(), 0u);
}

// Fifteen failed sends leave the ten newest items; the next good answer
// deletes the file.
TEST_F(DataReportChannelTest, FailuresKeepTheTenNewestItems) {
  DataReport* report = NewReport();
  reports_.SetFailure(1002);
  for (uint32_t round = 0; round < 15; ++round) {
    FileEvents(report, round * 10, 1);
    env_.FastForwardBy(base::Seconds(5));
    ASSERT_TRUE(WaitForBatches(round + 1));
  }
  EXPECT_EQ(report->channel()->request_count(), 10u);
  std::vector<ReportRequest> kept = ReadFile(ReportFile());
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front().events[0].code, 50u);

  reports_.SetFailure(0);
  FileEvents(report, 1000, 1);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(16));
  EXPECT_EQ(reports_.batches().back().items.size(), 11u);
  EXPECT_FALSE(base::PathExists(ReportFile()));
}

// The file never outgrows its bound: the oldest items give way.
TEST_F(DataReportChannelTest, ReportFileStaysBounded) {
  DataReport* report = NewReport();
  reports_.SetFailure(1002);
  const std::string large(300 * 1024, 'x');
  for (uint32_t round = 0; round < 4; ++round) {
    report->ReportLogEvent(6, large + std::to_string(round));
    env_.FastForwardBy(base::Seconds(5));
    ASSERT_TRUE(WaitForBatches(round + 1));
  }
  EXPECT_EQ(report->channel()->request_count(), 4u);
  EXPECT_LE(base::GetFileSize(ReportFile()).value_or(0), static_cast<int64_t>(DataReportChannel::kMaxReportFileBytes));
  std::vector<ReportRequest> kept = ReadFile(ReportFile());
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.back().events[0].message, large + "3");
}

// A refusal by the server drops the items after one line; nothing is
// retried.
TEST_F(DataReportChannelTest, RefusedBatchIsDropped) {
  DataReport* report = NewReport();
  reports_.SetResult(1, "bad report");
  FileEvents(report, 0, 2);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_EQ(report->channel()->request_count(), 0u);
  EXPECT_FALSE(report->channel()->IsSendTimerRunning());
  env_.FastForwardBy(base::Seconds(60));
  EXPECT_EQ(reports_.batch_count(), 1u);
  EXPECT_FALSE(base::PathExists(ReportFile()));
}

// Records that come while a request is in flight start no timer then, but
// get one when the request ends, instead of waiting for a later record.
TEST_F(DataReportChannelTest, RecordsQueuedDuringASendAreSentAfterIt) {
  DataReport* report = NewReport();
  reports_.SetHold(true);
  FileEvents(report, 0, 1);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(env_.RunUntil([&] { return reports_.batch_count() == 1; }));
  ASSERT_TRUE(report->channel()->IsSending());
  FileEvents(report, 1, 1);
  EXPECT_FALSE(report->channel()->IsSendTimerRunning());

  reports_.SetHold(false);
  EXPECT_EQ(reports_.ReleaseHeld(), 1u);
  ASSERT_TRUE(env_.RunUntil([&] { return !report->channel()->IsSending(); }));
  EXPECT_TRUE(report->channel()->IsSendTimerRunning());
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(2));
  ASSERT_EQ(reports_.batches()[1].items.size(), 1u);
  EXPECT_EQ(reports_.batches()[1].items[0].events[0].code, 1u);
}

// A record every second for 40 s, inside the 5 s delay each time: a batch
// still goes every 15 s (three delays after the first record waiting), and
// the rest 5 s after the last record.
TEST_F(DataReportChannelTest, ASteadyStreamOfRecordsIsSentWithinTheMaximumWait) {
  DataReport* report = NewReport();
  std::vector<int64_t> sent_at;
  for (uint32_t second = 0; second < 50; ++second) {
    if (second < 40) FileEvents(report, second, 1);
    env_.FastForwardBy(base::Seconds(1));
    ASSERT_TRUE(env_.RunUntil([&] { return !report->channel()->IsSending(); }));
    if (reports_.batch_count() > sent_at.size()) sent_at.push_back(second + 1);
  }
  EXPECT_EQ(sent_at, (std::vector<int64_t>{15, 30, 44}));
  const std::vector<ReportHandler::Batch> batches = reports_.batches();
  ASSERT_EQ(batches.size(), 3u);
  const uint32_t first_code[] = {0, 15, 30, 40};
  for (size_t b = 0; b < batches.size(); ++b) {
    SCOPED_TRACE(b);
    ASSERT_EQ(batches[b].items.size(), 1u);
    const std::vector<ReportEventRecord>& events = batches[b].items[0].events;
    ASSERT_EQ(events.size(), first_code[b + 1] - first_code[b]);
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].code, first_code[b] + i);
  }
}

// Records keep the user they were queued under: a logout and the next
// login before the send do not put the leaving user's records under the
// next user's head (nor under none), whether or not new records follow.
TEST_F(DataReportChannelTest, RecordsStayWithTheUserTheyWereQueuedUnder) {
  DataReport* report = NewReport();
  SystemConfig::TicketPtr bob(new LoginUserTicket(*service_.MakeLoginTicket()));
  bob->user_id = "bob";
  bob->tiny_id = service_.user().tiny_id + 1;
  auto user_of = [](const ReportRequest& item) { return item.head.user_id + "/" + std::to_string(item.head.tiny_id); };
  const std::string alice = service_.user().user_id + "/" + std::to_string(service_.user().tiny_id);
  const std::string nobody = "/0";
  const std::string bob_user = "bob/" + std::to_string(bob->tiny_id);

  // alice's records, her logout (a record without a user) and bob's login.
  FileEvents(report, 0, 2);
  config_.ClearLoginUserTicket();
  FileEvents(report, 10, 1);
  config_.SetLoginUserTicket(bob);
  FileEvents(report, 20, 1);
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(1));
  std::vector<ReportRequest> items = reports_.batches()[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(user_of(items[0]), alice);
  ASSERT_EQ(items[0].events.size(), 2u);
  EXPECT_EQ(items[0].events[1].code, 1u);
  EXPECT_EQ(user_of(items[1]), nobody);
  EXPECT_EQ(items[1].events[0].code, 10u);
  EXPECT_EQ(user_of(items[2]), bob_user);
  EXPECT_EQ(items[2].events[0].code, 20u);

  // bob's record waits for its send while alice logs in again.
  FileEvents(report, 30, 1);
  config_.SetLoginUserTicket(service_.MakeLoginTicket());
  env_.FastForwardBy(base::Seconds(5));
  ASSERT_TRUE(WaitForBatches(2));
  items = reports_.batches()[1].items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(user_of(items[0]), bob_user);
}

// Without short-connection servers nothing is queued or written, but what
// an earlier run left is still loaded.
TEST_F(DataReportChannelTest, WithoutShortServersRecordsAreDropped) {
  ReportRequest left;
  left.events.resize(2);
  std::optional<im::basic::NQCopyOnWriteBuffer> body = DataReportCodec().EncodeReportRequest({left});
  ASSERT_TRUE(body.has_value());
  ASSERT_TRUE(base::WriteFile(ReportFile(), std::string_view(reinterpret_cast<const char*>(body->cdata()),
                                                             body->size())));
  // No list in the server configuration, and none built in: a custom
  // server with a long-connection list only.
  SetServerConfig("", /*with_short_domain=*/false);
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list.push_back(im::ServerAddress("127.0.0.1", 1));
  config_.SetCustomServerInfo(custom);
  ASSERT_FALSE(config_.HasShortConnectionDomain());
  DataReport* report = NewReport();
  EXPECT_EQ(report->channel()->request_count(), 1u);
  EXPECT_FALSE(base::PathExists(ReportFile()));

  FileEvents(report, 0, 3);
  report->ReportAPICall(1101, 11);
  env_.FastForwardBy(base::Seconds(30));
  EXPECT_TRUE(report->channel()->pending_events().empty());
  EXPECT_FALSE(base::PathExists(APIReportFile()));
  EXPECT_EQ(reports_.batch_count(), 0u);
}

// Files beyond the bound, or that do not parse, are not kept around.
TEST_F(DataReportChannelTest, BadReportFilesAreDeleted) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"too large", std::string(DataReportChannel::kMaxReportFileBytes + 1, '\x0a')},
      {"not a report body", "\xff\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::WriteFile(ReportFile(), c.content));
    DataReport* report = NewReport();
    EXPECT_EQ(report->channel()->request_count(), 0u);
    EXPECT_FALSE(base::PathExists(ReportFile()));
  }
}

// No saved reports is the usual start and says nothing at warning level or
// above; a report file that is there but cannot be read (here a folder in
// its place) is an error that names its whole path.
TEST_F(DataReportChannelTest, OnlyAReportFileThatCannotBeReadIsAnError) {
  {
    LogCapture log(kLogWarn);
    DataReport* report = NewReport();
    EXPECT_EQ(report->channel()->request_count(), 0u);
    EXPECT_EQ(log.Count("LoadDataFromFile"), 0);
    EXPECT_EQ(log.Count("LoadBufferFromFile"), 0);
  }
  ASSERT_TRUE(base::CreateDirectory(ReportFile()));
  LogCapture log(kLogError);
  NewReport();
  EXPECT_EQ(log.Count("|read file failed, path: " + ReportFile() + "\n"), 1);
  EXPECT_EQ(log.Count("read file failed"), 1);
}

}  // namespace
}  // namespace nerova::testing
