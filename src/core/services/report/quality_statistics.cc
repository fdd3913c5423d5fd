/*
 * Gathers counters per quality type and turns them into averaged, rounded report records. Single
 * results go straight into the counters, while sequence numbers wait in two maps, previous and
 * current, and reach the counters only when a period rolls over. BuildRecords does that roll-over
 * first, then emits and resets each type that has attempts. What the cost sums mean, and what they
 * are divided by, depends on the type, so an Add method and its branch in BuildRecords have to
 * change together.
 */
#include "core/services/report/quality_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr uint32_t kTypeLongConnection = 2;
constexpr uint32_t kTypeMessageDelay = 3;
constexpr uint32_t kTypeMediaSend = 7;
constexpr uint32_t kTypeFileUpload = 11;
constexpr uint32_t kTypeGroupSync = 12;

// Local file failures of a transfer (7004 to 7007): the user's file, not
// the system.
bool IsFileErrorCode(int32_t code) { return code >= 7004 && code <= 7007; }

// |total| must not be 0; BuildRecords skips such types before calling. The cap matters where
// successes can exceed attempts, as in the group sync counts: 12 received of 10 expected would be
// 120 percent and is given as 100.
double Rate(uint32_t part, uint32_t total) {
  return std::min(100.0, static_cast<double>(part) / static_cast<double>(total) * 100.0);
}

}  // namespace

// Fills the table once for types 2 to 12, and no entry is ever erased. This is why the Add methods
// use the result of Find without a null check for their fixed types.
QualityStatistics::QualityStatistics() {
  for (uint32_t type = kFirstQualityType; type <= kLastQualityType; ++type) types_[type] = QualityTypeStat();
}

bool QualityStatistics::IsExpectedErrorCode(int32_t code) {
  struct Range {
    int32_t first;
    int32_t last;
  };
  // Both ends are inclusive, and a single code is a range with equal ends: 10017 matches {10015,
  // 10017}, while 10018 matches nothing.
  static constexpr Range kExpected[] = {
      {6017, 6017},   {7009, 7009},   {9523, 9525},   {10004, 10004}, {10007, 10007}, {10010, 10010},
      {10015, 10017}, {10100, 10200}, {20001, 20003}, {20006, 20007}, {20009, 20012}, {80001, 80002},
      {120001, 130000},
  };
  for (const Range& range : kExpected) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

QualityStatistics::QualityTypeStat* QualityStatistics::Find(uint32_t quality_type) {
  auto it = types_.find(quality_type);
  return it == types_.end() ? nullptr : &it->second;
}

QualityStatistics::QualityTypeStat QualityStatistics::GetStat(uint32_t quality_type) const {
  auto it = types_.find(quality_type);
  return it == types_.end() ? QualityTypeStat() : it->second;
}

void QualityStatistics::AddResult(uint32_t quality_type, int32_t code, uint64_t cost) {
  if (quality_type < kTypeLongConnection || quality_type > kTypeMediaSend || quality_type == kTypeMessageDelay) {
    return;
  }
  QualityTypeStat* stat = Find(quality_type);
  stat->total += 1;
  if (code == 0) {
    stat->success += 1;
    // Cost is summed for successes only, matching the division by the success count in
    // BuildRecords. A failed attempt's cost is ignored.
    stat->cost_sum += cost;
    if (quality_type != kTypeLongConnection) stat->acceptable += 1;
    return;
  }
  // For long connections the acceptable count stays 0 on success and failure alike; the other
  // types here count a success as acceptable too.
  if (quality_type == kTypeLongConnection) return;
  if (IsExpectedErrorCode(code) || (quality_type == kTypeMediaSend && IsFileErrorCode(code))) {
    stat->acceptable += 1;
  }
}

void QualityStatistics::AddMessageDelay(uint64_t delay_seconds) {
  QualityTypeStat* stat = Find(kTypeMessageDelay);
  stat->total += 1;
  // The two counts are disjoint here: a 1 s delay is a success only, a 3 s delay acceptable only,
  // and a 4 s delay neither. All three still add to the total and the sum.
  if (delay_seconds <= 1) {
    stat->success += 1;
  } else if (delay_seconds <= 3) {
    stat->acceptable += 1;
  }
  stat->cost_sum += delay_seconds;
}

void QualityStatistics::AddGroupMessageSyncCounts(uint32_t expected, uint32_t received) {
  QualityTypeStat* stat = Find(kTypeGroupSync);
  stat->total += expected;
  stat->success += received;
}

void QualityStatistics::AddFileUpload(int32_t code, uint64_t size, uint64_t cost_ms) {
  QualityTypeStat* stat = Find(kTypeFileUpload);
  stat->total += 1;
  if (code == 0) {
    stat->success += 1;
    stat->acceptable += 1;
    stat->cost_sum += size;
    stat->second_sum += cost_ms;
  } else if (IsFileErrorCode(code)) {
    stat->acceptable += 1;
  }
}

void QualityStatistics::AddSequence(uint32_t quality_type, const std::string& key, uint64_t sequence) {
  auto previous = previous_sequences_.find(key);
  if (previous != previous_sequences_.end() && !previous->second.sequences.empty()) {
    const std::set<uint64_t>& set = previous->second.sequences;
    // A late arrival inside the previous period's range fills its gap there.
    if (sequence > *set.begin() && sequence < *set.rbegin()) {
      previous->second.sequences.insert(sequence);
      return;
    }
  }
  auto current = current_sequences_.find(key);
  if (current != current_sequences_.end()) {
    current->second.sequences.insert(sequence);
  } else if (quality_type != 0) {
    // A key's record keeps the type it was opened with, even if later calls pass another. Type 0
    // adds to an existing record but never opens one.
    current_sequences_[key] = SequenceRecord{quality_type, {sequence}};
  }
}

void QualityStatistics::RemoveSequences(const std::string& key) {
  previous_sequences_.erase(key);
  current_sequences_.erase(key);
}

void QualityStatistics::RollOverSequences() {
  for (const auto& [key, record] : previous_sequences_) {
    if (record.sequences.empty()) continue;
    const uint64_t max = *record.sequences.rbegin();
    const uint64_t min = *record.sequences.begin();
    auto current = current_sequences_.find(key);
    if (current == current_sequences_.end()) {
      // The highest number is carried over as the start of the next period, so a gap between two
      // periods is still seen. With 13 carried and only 15 arriving, the next count is 2 of 3. A
      // quiet group keeps its number this way too.
      current_sequences_[key] = SequenceRecord{record.quality_type, {max}};
    } else {
      current->second.sequences.insert(max);
    }
    if (record.sequences.size() < 2) continue;
    QualityTypeStat* stat = Find(record.quality_type);
    if (stat == nullptr) continue;
    // The range gives the attempts and the set size the successes: {10, 12, 13} adds 4 and 3, so
    // the missing 11 lowers the rate. A single number spans no range and was skipped above.
    stat->total += static_cast<uint32_t>(max - min + 1);
    stat->success += static_cast<uint32_t>(record.sequences.size());
  }
  previous_sequences_ = std::move(current_sequences_);
  // A moved-from map has an unspecified content, so it is cleared explicitly before the new period
  // fills it.
  current_sequences_.clear();
}

void QualityStatistics::BuildRecords(const QualityReportRecord& facts, uint32_t report_number,
                                     std::vector<QualityReportRecord>* records) {
  // Has to come before the loop, or the sequences of the previous period would miss this report.
  RollOverSequences();
  for (auto& [type, stat] : types_) {
    if (stat.total == 0) continue;
    QualityReportRecord record = facts;
    record.quality_type = type;
    record.report_number = report_number;
    record.total = stat.total;
    record.success = stat.success;
    record.success_rate = Rate(stat.success, stat.total);
    record.acceptable = stat.acceptable;
    record.acceptable_rate = Rate(stat.acceptable, stat.total);
    double average = 0;
    if (type == kTypeMessageDelay) {
      average = static_cast<double>(stat.cost_sum) / stat.total;
    } else if (type == kTypeFileUpload) {
      if (stat.cost_sum != 0 && stat.second_sum != 0) {
        // Bytes over milliseconds, times 1000, gives bytes per second: 3000 bytes in 2000 ms is
        // 1500. With either sum at 0 the average stays 0, which also avoids dividing by zero.
        average = static_cast<double>(stat.cost_sum) / static_cast<double>(stat.second_sum) * 1000.0;
      }
    } else if (stat.success != 0) {
      average = static_cast<double>(stat.cost_sum) / stat.success;
    }
    // Rounds up, so delays of 0, 1 and 3 s, averaging 1.33, are reported as 2.
    record.average = std::ceil(average);
    records->push_back(std::move(record));
    // |stat| refers to the table entry itself, so this starts the type's next period. It has to
    // follow the reads above.
    stat = QualityTypeStat();
  }
}
