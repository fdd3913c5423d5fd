// DataReport: the process-wide hub through which the other components file
// facts about their own behaviour for the service's operators: events, log
// lines of warning or error weight, counts of calls of the public
// operations, and quality statistics (request and send success, message
// delay, group sequence continuity, uploads). It filters what it receives
// by the server configuration ("report_event_type_disable",
// "report_log_level", "report_quality_type_disable"), limits repeats of one
// event to 20 per 60 s, turns statistics into records on its quality timer,
// and hands records to its DataReportChannel, which stores and sends them.
// Nothing is ever reported back to the caller.
//
// GetInstance: one instance, created on first use on the logic thread and
// never destroyed. Every method runs on the logic thread (callers elsewhere
// post first; the storage and transport reach it through DataReportBridge,
// which does). No lock. Tests may make instances of their own.
#ifndef NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_
#define NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/model/message/message_key.h"
#include "core/services/report/data_report_channel.h"
#include "core/services/report/message_delay_record.h"
#include "core/services/report/quality_statistics.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/coalescing_timer.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/repeating_timer.h"
#include "platform/base/weak_ptr.h"

class SystemConfig;

class DataReport {
 public:
  struct FrequencyEntry {
    uint32_t count = 0;
    uint64_t first_time = 0;  // server time, seconds
  };
  struct ApiCallRecord {
    uint32_t count = 0;
    uint32_t value = 0;
  };

  static constexpr uint32_t kLogEventType = 0;
  static constexpr uint32_t kMessageDelayEventType = 13;
  static constexpr uint32_t kAPICallEventType = 15;
  static constexpr uint32_t kEventLevel = 4;
  static constexpr uint64_t kFrequencyWindowSeconds = 60;
  static constexpr uint32_t kFrequencyLimit = 20;
  static constexpr uint64_t kDefaultSaveAPICallDelaySeconds = 10;
  // The longest "save_api_call_delay" taken from the server (a longer one
  // is used as this, and logged): with the maximum wait below, counts are
  // saved within half an hour even while calls never pause.
  static constexpr uint64_t kMaxSaveAPICallDelaySeconds = 600;
  // Under a steady stream of calls the counts are saved at the latest this
  // many "save_api_call_delay" spans after the first unsaved call.
  static constexpr uint64_t kSaveAPICallMaxWaitFactor = 3;
  static constexpr uint64_t kDefaultDelayLimitSeconds = 15;
  static constexpr uint64_t kDefaultDelayPeakSeconds = 5;
  // Bounds of the two tables. Events of more kinds than this within one
  // window first push out the entries whose window has passed, then the
  // oldest. API ids beyond the bound are not counted (the public operations
  // are some hundreds).
  static constexpr std::size_t kMaxFrequencyEntries = 1024;
  static constexpr std::size_t kMaxAPICallEntries = 1024;

  static DataReport* GetInstance();

  // Tests: while an observer is set, ReportIMEvent, ReportLogEvent and
  // ReportQualityEvent of every DataReport go to it as they are called,
  // instead of being filed (DataReportRecorder sets one, so that what a
  // component reports can be checked). Null removes it; returns the one it
  // replaces. Any thread.
  static std::shared_ptr<EventReporter> SetObserverForTesting(std::shared_ptr<EventReporter> observer);

  // |config| (null: the process-wide SystemConfig) must outlive the report.
  // Creates the channel, which loads what an earlier run left.
  explicit DataReport(SystemConfig* config = nullptr);
  ~DataReport();
  DataReport(const DataReport&) = delete;
  DataReport& operator=(const DataReport&) = delete;

  // Files one event (type, code, message, extra text, value, text, flag,
  // level) unless its type is disabled or it repeats too often.
  void ReportIMEvent(uint32_t event_type, uint32_t code, const std::string& message, const std::string& extra,
                     uint64_t value, const std::string& text, uint32_t flag, uint32_t level);
  // Files a log line of |level| as event type 0 when "report_log_level" is
  // at most |level| (and at most 4).
  void ReportLogEvent(uint32_t level, const std::string& text);
  // Counts one call of public operation |api_id| (family x 100 + ordinal;
  // |value| the family); the counts are saved once no call has come for
  // "save_api_call_delay" seconds (10 by default), and at most three such
  // spans after the first unsaved call when calls keep coming.
  void ReportAPICall(uint32_t api_id, uint32_t value);
  // One attempt of quality types 2 to 7.
  void ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost);
  // One received message's end-to-end delay (quality type 3); a delay above
  // the retry limit (retries x time-out, 15 s by default) is ignored.
  void ReportMessageDelay(const im::MessageKey& key, uint64_t delay_seconds, uint64_t receive_time);
  // One sequence number of group |key| for quality type |quality_type|.
  void ReportQualityDetail(uint32_t quality_type, const std::string& key, uint64_t sequence);
  void ReportGroupMessageSyncQuality(const std::string& group_id, uint32_t expected, uint32_t received);
  // Forgets the sequence records of |group_id| (the user left the group).
  void RemoveGroupSequences(const std::string& group_id);
  void ReportFileUploadQuality(int32_t code, uint64_t size, uint64_t cost_ms);

  // The periodic quality report: a first report after the configured first
  // delay (60 s by default), then one per interval (120 s by default). Stop
  // also sets the report number back to 0; the counters stay.
  void StartQualityReport();
  void StopQualityReport();

  bool IsEventReportEnabled(uint32_t event_type, int32_t level) const;
  bool IsQualityReportEnabled(uint32_t quality_type) const;

  // Logic thread only, like every use of the pointer.
  base::WeakPtr<DataReport> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // For tests.
  DataReportChannel* channel() { return &channel_; }
  const QualityStatistics& statistics() const { return statistics_; }
  uint32_t quality_report_number() const { return quality_report_number_; }
  std::size_t frequency_table_size() const { return frequency_table_.size(); }
  std::size_t api_call_table_size() const { return api_call_table_.size(); }
  // Calls of |api_id| counted so far; 0 when none.
  uint32_t api_call_count(uint32_t api_id) const {
    auto it = api_call_table_.find(api_id);
    return it != api_call_table_.end() ? it->second.count : 0;
  }
  // The record of |api_id| (zeros when it was not counted since the last save).
  ApiCallRecord api_call_record(uint32_t api_id) const {
    auto it = api_call_table_.find(api_id);
    return it == api_call_table_.end() ? ApiCallRecord() : it->second;
  }

 private:
  // A record with fields 2 to 7 (time and connection facts) filled now.
  ReportEventRecord MakeEventRecord() const;
  QualityReportRecord MakeQualityFacts() const;
  // True when the record under |key| may be filed; marks the one that
  // reaches the limit.
  bool PassFrequencyLimit(const std::string& key, ReportEventRecord* record);
  void PruneFrequencyTable(uint64_t now);
  // Erases the entry of |window| from both tables.
  void EraseFrequencyWindow(std::set<std::pair<uint64_t, std::string>>::iterator window);
  void OnFirstReport();
  void RunQualityReport();
  void SaveAPICalls();

  SystemConfig* const config_;
  std::map<std::string, FrequencyEntry> frequency_table_;
  // The same keys ordered by the start of their window (then by key), so
  // that pruning finds the expired and the oldest entries at its ends.
  std::set<std::pair<uint64_t, std::string>> frequency_windows_;
  base::OneShotTimer first_report_timer_;
  base::RepeatingTimer quality_timer_;
  base::CoalescingTimer api_call_timer_;
  DataReportChannel channel_;
  QualityStatistics statistics_;
  uint32_t quality_report_number_ = 0;
  MessageDelayRecord delay_record_;
  std::map<uint32_t, ApiCallRecord> api_call_table_;
  // The quality types the server configuration disables, parsed from its
  // text, which is kept to tell when the configuration changed: asked for
  // every received message, the text is compared, not parsed.
  mutable std::string quality_disable_text_;
  mutable std::vector<uint64_t> quality_disabled_;

  base::WeakPtrFactory<DataReport> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_H_
