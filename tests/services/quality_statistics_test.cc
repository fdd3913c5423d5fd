#include "core/services/report/quality_statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QualityReportRecord> Build(QualityStatistics* statistics, uint32_t number = 0) {
  std::vector<QualityReportRecord> records;
  QualityReportRecord facts;
  facts.server_ip = "10.0.0.1";
  statistics->BuildRecords(facts, number, &records);
  return records;
}

TEST(QualityStatisticsTest, AttemptsByType) {
  struct Attempt {
    uint32_t type;
    int32_t code;
    uint64_t cost;
  };
  const Attempt attempts[] = {
      {2, 0, 10},     {2, 0, 11},    {2, 9520, 0},   // long connection: no acceptable count
      {4, 0, 100},    {4, 6017, 0},  {4, 9999, 0},   // 6017 is not the system's fault
      {7, 7005, 0},   {7, 7005, 0},                   // a file too large, on a media send
      {5, 7005, 0},                                   // ... but not on a plain group send
      {3, 0, 50},     {13, 0, 1},                     // type 3 and unknown types do nothing here
  };
  QualityStatistics statistics;
  for (const Attempt& a : attempts) statistics.AddResult(a.type, a.code, a.cost);
  std::vector<QualityReportRecord> records = Build(&statistics, 7);
  ASSERT_EQ(records.size(), 4u);
  struct Expected {
    uint32_t type, total, success, acceptable;
    double average;
  };
  const Expected expected[] = {
      {2, 3, 2, 0, 11},  // ceil(21 / 2)
      {4, 3, 1, 2, 100},
      {5, 1, 0, 0, 0},
      {7, 2, 0, 2, 0},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(expected[i].type);
    EXPECT_EQ(records[i].quality_type, expected[i].type);
    EXPECT_EQ(records[i].total, expected[i].total);
    EXPECT_EQ(records[i].success, expected[i].success);
    EXPECT_EQ(records[i].acceptable, expected[i].acceptable);
    EXPECT_DOUBLE_EQ(records[i].average, expected[i].average);
    EXPECT_EQ(records[i].report_number, 7u);
    EXPECT_EQ(records[i].server_ip, "10.0.0.1");
  }
  EXPECT_NEAR(records[1].success_rate, 100.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(records[3].acceptable_rate, 100.0);
  // The period is over: nothing is left to report.
  EXPECT_TRUE(Build(&statistics).empty());
}

TEST(QualityStatisticsTest, UploadThroughputAndSyncCounts) {
  QualityStatistics statistics;
  statistics.AddFileUpload(0, 3000, 2000);   // 1500 B/s
  statistics.AddFileUpload(0, 1001, 0);      // 4001 B in 2000 ms in all
  statistics.AddFileUpload(7004, 0, 0);      // acceptable
  statistics.AddFileUpload(6008, 0, 0);
  statistics.AddGroupMessageSyncCounts(10, 8);
  std::vector<QualityReportRecord> records = Build(&statistics);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].quality_type, 11u);
  EXPECT_EQ(records[0].total, 4u);
  EXPECT_EQ(records[0].acceptable, 3u);
  EXPECT_DOUBLE_EQ(records[0].average, 2001);  // ceil(4001 / 2000 * 1000) = ceil(2000.5)
  EXPECT_EQ(records[1].quality_type, 12u);
  EXPECT_EQ(records[1].total, 10u);
  EXPECT_DOUBLE_EQ(records[1].success_rate, 80.0);
}

TEST(QualityStatisticsTest, SequencesCountOnePeriodLateAndFillGaps) {
  QualityStatistics statistics;
  for (uint64_t sequence : {1, 2, 4}) statistics.AddSequence(8, "group-a", sequence);
  statistics.AddSequence(9, "group-b", 100);
  EXPECT_TRUE(Build(&statistics).empty());

  statistics.AddSequence(8, "group-a", 3);  // the late one fills the gap
  std::vector<QualityReportRecord> records = Build(&statistics);
  ASSERT_EQ(records.size(), 1u);  // group-b had one number: no range
  EXPECT_EQ(records[0].quality_type, 8u);
  EXPECT_EQ(records[0].total, 4u);
  EXPECT_EQ(records[0].success, 4u);

  // The next period starts at the largest number of the one before: 4, 6.
  statistics.AddSequence(8, "group-a", 6);
  Build(&statistics);
  records = Build(&statistics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].total, 3u);
  EXPECT_EQ(records[0].success, 2u);
}

TEST(QualityStatisticsTest, RemovedGroupIsCountedNowhere) {
  QualityStatistics statistics;
  statistics.AddSequence(8, "group-a", 1);
  statistics.AddSequence(8, "group-a", 5);
  Build(&statistics);
  statistics.RemoveSequences("group-a");
  statistics.AddSequence(8, "group-a", 3);  // no longer a gap of a known range
  EXPECT_TRUE(Build(&statistics).empty());
  std::vector<QualityReportRecord> records = Build(&statistics);
  EXPECT_TRUE(records.empty());  // a new record with one number: no range yet
  statistics.AddSequence(8, "group-a", 4);
  Build(&statistics);
  records = Build(&statistics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].total, 2u);  // 3 (carried) and 4
}

}  // namespace
