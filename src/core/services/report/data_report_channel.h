// DataReportChannel: the batching channel of the data report. It queues the
// event and quality records DataReport files, puts them under a head that
// describes the device and the user into report items, and sends every
// waiting item in one "imopenstat.im_native_sdk_report_v2" request over a
// short connection, once no record has been queued for "report_frequency_
// delay" seconds (5 by default), or, while records keep coming, three such
// spans after the first record waiting. Items a failed send leaves (the
// newest 10) are kept in "/nerova_report" under the init folder and go with
// the next send, also after a restart; "/nerova_api_report" carries the
// API-call counts of one run to the next. Both files are private (0600),
// replaced whole and bounded in size (kMaxReportFileBytes).
//
// Records keep the user they were queued under: the head of their item
// names the user of the first pending record, and when the logged-in user
// changes (logout, another login) the pending records become an item of
// their own before the new user's records queue, so that no user's records
// go out under another user's head.
//
// Owned by DataReport; logic thread only, timer and short connection
// included; no lock. Destroying it drops a send in flight unanswered.
#ifndef NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CHANNEL_H_
#define NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/network/short/short_connection.h"
#include "core/services/report/data_report_codec.h"
#include "core/services/report/report_request.h"
#include "platform/base/coalescing_timer.h"
#include "platform/base/weak_ptr.h"

class SystemConfig;

class DataReportChannel {
 public:
  static constexpr char kReportCommand[] = "imopenstat.im_native_sdk_report_v2";
  static constexpr char kReportFileName[] = "/nerova_report";
  static constexpr char kAPIReportFileName[] = "/nerova_api_report";
  static constexpr std::size_t kMaxPendingEvents = 50;
  static constexpr std::size_t kMaxPendingQualityRecords = 30;
  // Items kept after a failed send.
  static constexpr std::size_t kMaxKeptRequests = 10;
  static constexpr int64_t kSendTimeoutMs = 15000;
  static constexpr uint64_t kDefaultSendDelaySeconds = 5;
  // The longest "report_frequency_delay" taken from the server (a longer
  // one is used as this, and logged): with the maximum wait below, a
  // record leaves within half an hour, also under a steady stream.
  static constexpr uint64_t kMaxSendDelaySeconds = 600;
  // Under a steady stream of records a send comes at the latest this many
  // "report_frequency_delay" spans after the first record waiting.
  static constexpr uint64_t kSendMaxWaitFactor = 3;
  // A report file never grows beyond this: the oldest items are left out
  // of a body that would, and a larger file found on disk is deleted
  // unread. Ten full items of ordinary records take some tens of KiB.
  static constexpr std::size_t kMaxReportFileBytes = 1024 * 1024;

  // Loads what earlier runs left in both files (see LoadDataFromFile).
  // |config| must outlive the channel.
  explicit DataReportChannel(SystemConfig* config);
  ~DataReportChannel();
  DataReportChannel(const DataReportChannel&) = delete;
  DataReportChannel& operator=(const DataReportChannel&) = delete;

  // Both do nothing without a short-connection address list in the server
  // configuration. Queue one event (the oldest is dropped beyond 50) /
  // records (only the newest 30 stay), then move the send to "report_
  // frequency_delay" from now, within three such spans of the first
  // record waiting.
  void AddEventRecord(ReportEventRecord record);
  void AddQualityRecords(std::vector<QualityReportRecord> records);
  // Replaces "/nerova_api_report" with one item holding |records|; sent at
  // the next start of the process. Nothing without a short-connection list.
  void SaveAPICallRecords(std::vector<ReportEventRecord> records);

  std::optional<im::basic::NQCopyOnWriteBuffer> EncodeReportRequest(const std::vector<ReportRequest>& requests) const;
  bool DecodeReportRequest(const im::basic::NQCopyOnWriteBuffer& body, std::vector<ReportRequest>* requests) const;
  std::optional<base::Value> DecodeReportResponse(const im::basic::NQCopyOnWriteBuffer& body) const;

  // The head of an item made now: the library, the device, the login user.
  ReportHead BuildReportHead() const;

  bool IsSending() const { return sending_; }
  bool IsSendTimerRunning() const { return send_timer_.IsRunning(); }
  const std::deque<ReportEventRecord>& pending_events() const { return pending_events_; }
  const std::vector<QualityReportRecord>& pending_quality_records() const { return pending_quality_records_; }
  // Items waiting in memory (loaded, left by a failed send).
  std::size_t request_count() const { return requests_.size(); }

 private:
  // Reads the items of both files once the init folder is known (the data
  // report may be created before initialisation gives it).
  void LoadFilesOnce();
  void LoadDataFromFile(const std::string& file_name);
  void DelaySendDataToServer();
  // Called before a record queues: records of an earlier user leave the
  // pending lists as an item of their own; the first pending record sets
  // the user of the lists.
  void KeepPendingWithTheirUser();
  // The pending records as one item under their user; the lists empty.
  ReportRequest TakePendingItem();
  bool HasPending() const { return !pending_events_.empty() || !pending_quality_records_.empty(); }
  void SendDataToServer();
  void OnSendComplete(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void SaveReportData(const std::string& file_name, std::vector<ReportRequest> requests);
  void DeleteFile(const std::string& file_name);
  std::string FilePath(const std::string& file_name) const;

  SystemConfig* const config_;
  base::CoalescingTimer send_timer_;
  bool sending_ = false;
  bool report_file_saved_ = false;
  bool files_loaded_ = false;
  const DataReportCodec codec_{};
  std::deque<ReportEventRecord> pending_events_;
  std::vector<QualityReportRecord> pending_quality_records_;
  // The user the pending records were queued under.
  std::string pending_user_id_;
  uint64_t pending_tiny_id_ = 0;
  // Items of earlier users' records waiting for the next send (at most
  // kMaxKeptRequests, the newest).
  std::vector<ReportRequest> earlier_users_items_;
  std::vector<ReportRequest> requests_;
  ShortConnection short_connection_;

  base::WeakPtrFactory<DataReportChannel> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CHANNEL_H_
