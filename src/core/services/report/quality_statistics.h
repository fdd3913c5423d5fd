// QualityStatistics: the counters behind the periodic quality report: per
// quality type (2 to 12, a fixed table) the attempts, successes, accepted
// failures and cost sums of the current period, and per group the sequence
// numbers of pushed group messages, counted one period late so that late
// arrivals can fill gaps. BuildRecords turns a period into records and
// starts the next one.
//
// Owned by DataReport; logic thread only; no lock.
#ifndef NEROVA_CORE_SERVICES_REPORT_QUALITY_STATISTICS_H_
#define NEROVA_CORE_SERVICES_REPORT_QUALITY_STATISTICS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/services/report/quality_report_record.h"

class QualityStatistics {
 public:
  struct QualityTypeStat {
    uint32_t total = 0;
    uint32_t success = 0;
    uint64_t cost_sum = 0;
    uint64_t second_sum = 0;
    uint32_t acceptable = 0;
  };
  struct SequenceRecord {
    uint32_t quality_type = 0;
    std::set<uint64_t> sequences;
  };

  static constexpr uint32_t kFirstQualityType = 2;
  static constexpr uint32_t kLastQualityType = 12;

  QualityStatistics();

  // Failure codes not counted against the system.
  static bool IsExpectedErrorCode(int32_t code);

  // One attempt of types 2 and 4 to 7 (type 3 and the others do nothing).
  void AddResult(uint32_t quality_type, int32_t code, uint64_t cost);
  // One received message's delay (type 3): 0-1 s success, 2-3 s acceptable.
  void AddMessageDelay(uint64_t delay_seconds);
  // Type 12: |expected| attempts, |received| successes.
  void AddGroupMessageSyncCounts(uint32_t expected, uint32_t received);
  // Type 11: one upload of |size| bytes in |cost_ms|.
  void AddFileUpload(int32_t code, uint64_t size, uint64_t cost_ms);
  // Notes |sequence| of group |key| under |quality_type|.
  void AddSequence(uint32_t quality_type, const std::string& key, uint64_t sequence);
  // Forgets |key| in both the previous and the current sequences.
  void RemoveSequences(const std::string& key);
  // Counts the previous period's sequences and makes the current ones the
  // previous ones.
  void RollOverSequences();
  // Rolls the sequences over, then appends to |records| one record per type
  // with attempts (ascending type; fields 2 to 7 copied from |facts|, field
  // 8 |report_number|) and zeroes those types' counters.
  void BuildRecords(const QualityReportRecord& facts, uint32_t report_number,
                    std::vector<QualityReportRecord>* records);

  // For tests and the report: the counters of one type (zeroes for a type
  // outside the table).
  QualityTypeStat GetStat(uint32_t quality_type) const;

 private:
  QualityTypeStat* Find(uint32_t quality_type);

  std::map<uint32_t, QualityTypeStat> types_;
  std::map<std::string, SequenceRecord> previous_sequences_;
  std::map<std::string, SequenceRecord> current_sequences_;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_QUALITY_STATISTICS_H_
