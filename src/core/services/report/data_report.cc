/*
 * Collects events, API-call counts and quality figures and hands finished records to channel_.
 * Events are filtered by server configuration, stamped with time and network facts, limited per
 * type, code and message, and passed on at once. API calls are counted in a table that a delayed
 * timer saves. Quality figures gather in statistics_ and leave in periodic batches, started by
 * StartQualityReport and built by RunQualityReport. An observer, when set, takes the calls of
 * three methods instead. Only its slot is guarded by a mutex; the tables and delay_record_ are
 * plain members, so calls on one object must not overlap.
 */
#include "core/services/report/data_report.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "core/foundation/crypto/md5.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/server_value.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/time_delta.h"

namespace {

// Keys under which RuntimeInfoStore holds the connection facts that MakeEventRecord copies into
// each record.
constexpr uint32_t kInfoIPSource = 1001;
constexpr uint32_t kInfoServerIP = 1003;
constexpr uint32_t kInfoServerPort = 1004;
constexpr uint32_t kInfoClientAddress = 1005;
// Quality types as the server's disable list names them: an 11 in report_quality_type_disable
// turns file-upload figures off.
constexpr uint32_t kQualityTypeMessageDelay = 3;
constexpr uint32_t kQualityTypeFileUpload = 11;
constexpr uint32_t kQualityTypeGroupSync = 12;

// True when the configuration value under |key| is a JSON array holding the
// number |number|.
// The integers of the JSON array |value| (other items skipped).
std::vector<uint64_t> ArrayNumbers(const imjson::Value& value) {
  std::vector<uint64_t> numbers;
  if (value.GetType() != imjson::ArrayValue) return numbers;
  for (const imjson::Value& item : value.array_ref()) {
    const imjson::ValueType type = item.GetType();
    if (type != imjson::IntValue && type != imjson::Int64Value && type != imjson::UInt64Value) continue;
    numbers.push_back(item.ToUInt64());
  }
  return numbers;
}

bool ConfigArrayHolds(const SystemConfig& config, const char* key, uint32_t number) {
  const std::vector<uint64_t> numbers = ArrayNumbers(config.GetServerConfigValue(key));
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

struct ObserverSlot {
  std::mutex mutex;
  std::shared_ptr<EventReporter> observer;  // guarded by mutex
};

ObserverSlot& GetObserverSlot() {
  // Never deleted, so the mutex stays usable while other static objects are destroyed at exit.
  static ObserverSlot* const slot = new ObserverSlot();
  return *slot;
}

// The observer a test set, or null (the ordinary case).
std::shared_ptr<EventReporter> Observer() {
  ObserverSlot& slot = GetObserverSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // The copy keeps the observer alive after the lock is gone, so callers run it without holding
  // the mutex.
  return slot.observer;
}

}  // namespace

std::shared_ptr<EventReporter> DataReport::SetObserverForTesting(std::shared_ptr<EventReporter> observer) {
  ObserverSlot& slot = GetObserverSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  std::swap(slot.observer, observer);
  return observer;
}

DataReport* DataReport::GetInstance() {
  static DataReport* const instance = new DataReport();
  return instance;
}

// channel_ is built from config_, so config_ must be declared first in the class: members are
// initialised in declaration order.
DataReport::DataReport(SystemConfig* config)
    : config_(config != nullptr ? config : SystemConfig::GetInstance()), channel_(config_) {}

DataReport::~DataReport() = default;

bool DataReport::IsEventReportEnabled(uint32_t event_type, int32_t level) const {
  if (event_type != kLogEventType) return !ConfigArrayHolds(*config_, "report_event_type_disable", event_type);
  // With report_log_level 3, logs of level 3 and 4 pass and level 2 is held back. The cast to a
  // signed type lets a negative level compare as below the threshold.
  return static_cast<int64_t>(config_->GetServerConfigUInt64("report_log_level")) <= level;
}

// Runs for every reported figure, so the parsed list is cached beside its source text and parsed
// again only when that text differs. The cache members change inside a const method. A missing
// setting enables every type.
bool DataReport::IsQualityReportEnabled(uint32_t quality_type) const {
  static const std::string* const kKey = new std::string("report_quality_type_disable");
  const std::string* text = config_->FindServerConfigText(*kKey);
  if (text == nullptr) return true;
  if (*text != quality_disable_text_) {
    quality_disable_text_ = *text;
    quality_disabled_ = ArrayNumbers(imjson::Deserialize(*text));
  }
  return std::find(quality_disabled_.begin(), quality_disabled_.end(), quality_type) == quality_disabled_.end();
}

ReportEventRecord DataReport::MakeEventRecord() const {
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  ReportEventRecord record;
  record.time = GetServerTimeMs();
  record.network_type = static_cast<uint32_t>(config_->GetNetworkType());
  record.ip_source = info->GetString(kInfoIPSource);
  record.server_ip = info->GetString(kInfoServerIP);
  record.server_port = static_cast<uint32_t>(info->GetNumber(kInfoServerPort));
  record.client_address = info->GetString(kInfoClientAddress);
  return record;
}

QualityReportRecord DataReport::MakeQualityFacts() const {
  ReportEventRecord event = MakeEventRecord();
  QualityReportRecord facts;
  facts.time = event.time;
  facts.network_type = event.network_type;
  facts.ip_source = std::move(event.ip_source);
  facts.server_ip = std::move(event.server_ip);
  facts.server_port = event.server_port;
  facts.client_address = std::move(event.client_address);
  return facts;
}

void DataReport::ReportIMEvent(uint32_t event_type, uint32_t code, const std::string& message,
                               const std::string& extra, uint64_t value, const std::string& text, uint32_t flag,
                               uint32_t level) {
  if (std::shared_ptr<EventReporter> observer = Observer()) {
    return observer->ReportIMEvent(event_type, static_cast<int32_t>(code), message, extra, value, text, flag, level);
  }
  // The level the filter sees is always 4, whatever the event's own.
  if (!IsEventReportEnabled(event_type, static_cast<int32_t>(kEventLevel))) return;
  ReportEventRecord record = MakeEventRecord();
  record.event_type = event_type;
  record.code = code;
  record.message = message;
  record.extra = extra;
  record.text = text;
  record.value = value;
  record.level = level;
  record.flag = flag;

  // extra, text and value aren't part of the key, so events that differ only there share one
  // limit. The digest gives keys of a fixed size however long the message is.
  const std::string key_text = std::to_string(event_type) + std::to_string(code) + message;
  std::string key;
  if (!Md5Digest(key_text.data(), key_text.size(), &key)) {
    NEROVA_LOG(kLogWarn, "calculate md5 failed!%s", key_text.c_str());
    return;
  }
  if (!PassFrequencyLimit(key, &record)) return;
  channel_.AddEventRecord(std::move(record));
}

// Decides whether one more event with this key may go out in its window. Taking a limit of 3 as an
// example: occurrences 1 and 2 pass, the third passes with frequency_limited set, the fourth
// raises count to 4 and is dropped, and later ones leave count at 4 and are dropped too.
// frequency_windows_ holds the same entries as frequency_table_ sorted by start time, so a change
// to one needs the matching change to the other.
bool DataReport::PassFrequencyLimit(const std::string& key, ReportEventRecord* record) {
  const uint64_t now = GetServerTimeSeconds();
  auto it = frequency_table_.find(key);
  if (it == frequency_table_.end()) {
    if (frequency_table_.size() >= kMaxFrequencyEntries) PruneFrequencyTable(now);
    frequency_table_[key] = FrequencyEntry{1, now};
    frequency_windows_.emplace(now, key);
    return true;
  }
  FrequencyEntry& entry = it->second;
  // The window starts at the first occurrence and does not slide. A clock
  // set back counts as a new window too, so an entry cannot stay closed.
  if (now < entry.first_time || now - entry.first_time >= kFrequencyWindowSeconds) {
    // The old pair is found by entry.first_time, so it has to be erased before the entry is
    // overwritten.
    frequency_windows_.erase({entry.first_time, key});
    frequency_windows_.emplace(now, key);
    entry = FrequencyEntry{1, now};
    return true;
  }
  if (entry.count <= kFrequencyLimit) entry.count += 1;
  if (entry.count == kFrequencyLimit) {
    record->frequency_limited = true;
    NEROVA_LOG(kLogInfo, "frequencyLimit = %d", static_cast<int>(entry.count));
  }
  return entry.count <= kFrequencyLimit;
}

void DataReport::EraseFrequencyWindow(std::set<std::pair<uint64_t, std::string>>::iterator window) {
  // The table goes first because its key is read through |window|, which the second erase
  // invalidates.
  frequency_table_.erase(window->second);
  frequency_windows_.erase(window);
}

// Runs only when the table is full and leaves it below kMaxFrequencyEntries, so the insertion that
// follows in PassFrequencyLimit keeps the bound.
void DataReport::PruneFrequencyTable(uint64_t now) {
  // Expired windows: those that started a full window ago, at the front,
  // and those that start after now (the clock was set back), at the back.
  while (!frequency_windows_.empty() && now >= frequency_windows_.begin()->first &&
         now - frequency_windows_.begin()->first >= kFrequencyWindowSeconds) {
    EraseFrequencyWindow(frequency_windows_.begin());
  }
  while (!frequency_windows_.empty() && std::prev(frequency_windows_.end())->first > now) {
    EraseFrequencyWindow(std::prev(frequency_windows_.end()));
  }
  // Then, while still full, the oldest window (the first key among equals).
  while (frequency_table_.size() >= kMaxFrequencyEntries && !frequency_windows_.empty()) {
    EraseFrequencyWindow(frequency_windows_.begin());
  }
}

void DataReport::ReportLogEvent(uint32_t level, const std::string& text) {
  if (std::shared_ptr<EventReporter> observer = Observer()) return observer->ReportLogEvent(level, text);
  // A log event is checked twice: here with its own level and in ReportIMEvent with the fixed one.
  // The first check keeps low-level logs from reaching the record and digest work.
  if (!IsEventReportEnabled(kLogEventType, static_cast<int32_t>(level))) return;
  ReportIMEvent(kLogEventType, 0, text, std::string(), 0, std::string(), 0, level);
}

// Later calls raise only the count: an API called with value 5 and then 9 is saved with count 2
// and value 5. Once the table is full, new IDs are ignored while known ones go on counting.
void DataReport::ReportAPICall(uint32_t api_id, uint32_t value) {
  auto it = api_call_table_.find(api_id);
  if (it != api_call_table_.end()) {
    it->second.count += 1;
  } else if (api_call_table_.size() < kMaxAPICallEntries) {
    api_call_table_[api_id] = ApiCallRecord{1, value};
  } else {
    return;
  }
  uint64_t delay = config_->GetServerConfigUInt64("save_api_call_delay");
  // 0 selects the default rather than the lower bound of 1, so it must be handled before the
  // clamp.
  if (delay == 0) delay = kDefaultSaveAPICallDelaySeconds;
  delay = ClampServerValue("save_api_call_delay", delay, 1, kMaxSaveAPICallDelaySeconds);
  // Counted APIs may be called without pause (a receipt for every message
  // of a busy group): the save is bounded rather than postponed for ever.
  const auto seconds = static_cast<int64_t>(delay);
  api_call_timer_.Trigger(FROM_HERE, base::Seconds(seconds),
                          base::Seconds(seconds * static_cast<int64_t>(kSaveAPICallMaxWaitFactor)),
                          base::BindOnce(&DataReport::SaveAPICalls, weak_factory_.GetWeakPtr()));
}

void DataReport::SaveAPICalls() {
  std::vector<ReportEventRecord> records;
  records.reserve(api_call_table_.size());
  // The table isn't cleared, so each save holds the running totals, not the calls since the last
  // save. The API ID travels in code and the count in flag.
  for (const auto& [api_id, call] : api_call_table_) {
    ReportEventRecord record = MakeEventRecord();
    record.event_type = kAPICallEventType;
    record.code = api_id;
    record.value = call.value;
    record.flag = call.count;
    records.push_back(std::move(record));
  }
  channel_.SaveAPICallRecords(std::move(records));
}

void DataReport::ReportQualityEvent(uint32_t quality_type, int32_t code, uint64_t cost) {
  if (std::shared_ptr<EventReporter> observer = Observer()) {
    return observer->ReportQualityEvent(quality_type, code, cost);
  }
  if (!IsQualityReportEnabled(quality_type)) return;
  statistics_.AddResult(quality_type, code, cost);
}

void DataReport::ReportMessageDelay(const im::MessageKey& key, uint64_t delay_seconds, uint64_t receive_time) {
  if (!IsQualityReportEnabled(kQualityTypeMessageDelay)) return;
  // The limit is at least a second, so the delay of a live message passes
  // it without reading the configuration (which this runs for every
  // message).
  if (delay_seconds > 1) {
    // With 3 retries of 20 seconds the limit is 60: a delay of 60 counts and one of 61 is dropped
    // entirely. A negative timeout is raised to 0 before the unsigned cast, which would otherwise
    // make it huge, and a product of 0 falls back to the default.
    uint64_t limit = static_cast<uint64_t>(config_->GetMaxRetryCount()) *
                     static_cast<uint64_t>(std::max<int64_t>(config_->GetPacketRequestTimeout(), 0));
    if (limit == 0) limit = kDefaultDelayLimitSeconds;
    if (delay_seconds > limit) return;
  }
  // Keeps the worst delay since the last report together with the state at that moment; on a tie
  // the earlier message stays.
  if (delay_seconds > delay_record_.largest_delay) {
    delay_record_.largest_delay = delay_seconds;
    delay_record_.receive_time = receive_time;
    delay_record_.dispatch_time = GetServerTimeMs();
    delay_record_.key = key;
    delay_record_.memory_usage = config_->GetAppMemoryUsage();
    delay_record_.app_cpu = config_->GetAppCPUUsage();
    delay_record_.system_cpu = config_->GetSystemCPUUsage();
  }
  statistics_.AddMessageDelay(delay_seconds);
}

void DataReport::ReportQualityDetail(uint32_t quality_type, const std::string& key, uint64_t sequence) {
  if (!IsQualityReportEnabled(quality_type)) return;
  statistics_.AddSequence(quality_type, key, sequence);
}

void DataReport::ReportGroupMessageSyncQuality(const std::string& group_id, uint32_t expected, uint32_t received) {
  if (!IsQualityReportEnabled(kQualityTypeGroupSync)) return;
  statistics_.AddGroupMessageSyncCounts(expected, received);
}

void DataReport::RemoveGroupSequences(const std::string& group_id) { statistics_.RemoveSequences(group_id); }

void DataReport::ReportFileUploadQuality(int32_t code, uint64_t size, uint64_t cost_ms) {
  if (!IsQualityReportEnabled(kQualityTypeFileUpload)) return;
  statistics_.AddFileUpload(code, size, cost_ms);
}

// The interval is read here only for the log; OnFirstReport reads it again, so a change made
// during the first delay still takes effect.
void DataReport::StartQualityReport() {
  const uint32_t first_delay = config_->GetNetQualityFirstReportDelay();
  const uint32_t interval = config_->GetNetQualityReportInterval();
  NEROVA_LOG(kLogDebug, "first_report_delay: %u, report_interval: %u", first_delay, interval);
  first_report_timer_.Start(FROM_HERE, base::Seconds(first_delay),
                            base::BindOnce(&DataReport::OnFirstReport, weak_factory_.GetWeakPtr()));
}

void DataReport::StopQualityReport() {
  first_report_timer_.Stop();
  quality_timer_.Stop();
  // The next start counts its reports from 0 again.
  quality_report_number_ = 0;
}

void DataReport::OnFirstReport() {
  RunQualityReport();
  // A zero interval would make the timer spin on the logic thread.
  const uint32_t interval = std::max<uint32_t>(config_->GetNetQualityReportInterval(), 1);
  quality_timer_.Start(FROM_HERE, base::Seconds(interval),
                       base::BindRepeating(&DataReport::RunQualityReport, weak_factory_.GetWeakPtr()));
}

void DataReport::RunQualityReport() {
  std::vector<QualityReportRecord> records;
  statistics_.BuildRecords(MakeQualityFacts(), quality_report_number_, &records);
  quality_report_number_ += 1;
  if (!records.empty()) channel_.AddQualityRecords(std::move(records));

  uint64_t peak = config_->GetServerConfigUInt64("report_message_delay_peak");
  if (peak == 0) peak = kDefaultDelayPeakSeconds;
  if (delay_record_.largest_delay > peak) {
    const im::MessageKey& key = delay_record_.key;
    std::string message = FormatString(
        "Serious message delay of end to end occurred|message delay:%llus|dispatch time:%llu|receive time:%llu|"
        "client_time:%llu|server_time:%llu|memory usage:%0.1f|app_cpu:%0.1f|system_cpu:%0.1f|message_id:%s",
        static_cast<unsigned long long>(delay_record_.largest_delay),
        static_cast<unsigned long long>(delay_record_.dispatch_time),
        static_cast<unsigned long long>(delay_record_.receive_time),
        static_cast<unsigned long long>(key.client_time), static_cast<unsigned long long>(key.server_time),
        static_cast<double>(delay_record_.memory_usage), static_cast<double>(delay_record_.app_cpu),
        static_cast<double>(delay_record_.system_cpu), key.GetMessageUniqueID().c_str());
    std::string extra =
        "sender:" + key.sender_user_id + "|receiver:" + key.receiver_user_id + "|groupid:" + key.group_id;
    // Only a delay above the peak gets here, and the event passes the same filter and frequency
    // limit as others. The message text holds the delay, times and message ID, so different cases
    // have their own keys.
    ReportIMEvent(kMessageDelayEventType, 0, message, extra, delay_record_.largest_delay, std::string(), 0,
                  kEventLevel);
  }
  // Zero opens the next interval: any delay of at least one second then replaces the record, so
  // the remaining fields need no reset.
  delay_record_.largest_delay = 0;
  delay_record_.dispatch_time = 0;
}
