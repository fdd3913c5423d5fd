/*
 * Queues event and quality records, sends them in batches over the short connection and keeps what
 * failed to go out in a file under the SDK init folder. New records wait in the pending
 * containers, a change of login user moves them to earlier_users_items_, and SendDataToServer
 * gathers both into requests_, which is encoded as one body. While sending_ is set no new send is
 * scheduled; OnSendComplete then clears requests_ or saves it, and schedules what was queued
 * meanwhile. API call records skip the queue: they are written to their own file, which a later
 * load turns into requests.
 */
#include "core/services/report/data_report_channel.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/util/common_util.h"
#include "core/foundation/util/server_value.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/base/location.h"
#include "platform/base/time_delta.h"

namespace {

// Keys of the RuntimeInfoStore numbers that BuildReportHead copies into each head.
constexpr uint32_t kInfoOnlineTime = 2004;
constexpr uint32_t kInfoIsQuic = 1018;

}  // namespace

// Loading starts no timer: requests found in the files go out with the first send that a new
// record triggers.
DataReportChannel::DataReportChannel(SystemConfig* config) : config_(config) { LoadFilesOnce(); }

DataReportChannel::~DataReportChannel() = default;

// Plain concatenation, so the separator has to come from the init path or from the file name.
std::string DataReportChannel::FilePath(const std::string& file_name) const {
  return config_->GetSDKInitPath() + file_name;
}

void DataReportChannel::LoadFilesOnce() {
  // Without the init folder the names would point at the file-system root.
  if (files_loaded_ || config_->GetSDKInitPath().empty()) return;
  // Set only once the init folder is known, so a channel made before that tries again when the
  // next record arrives. It is set before the reads, so a file that fails to load is not tried
  // again by this channel.
  files_loaded_ = true;
  LoadDataFromFile(kReportFileName);
  LoadDataFromFile(kAPIReportFileName);
}

void DataReportChannel::LoadDataFromFile(const std::string& file_name) {
  const std::string path = FilePath(file_name);
  // No file is the usual case: nothing was left unsent, or the last start
  // loaded it and deleted it. A file that is there but cannot be read is an
  // error.
  if (!base::PathExists(path)) return;
  // A file beyond the bound was not written by this channel: it is not read
  // into memory, and it goes so that it is not met again at every start.
  if (base::GetFileSize(path).value_or(0) > static_cast<int64_t>(kMaxReportFileBytes)) {
    NEROVA_LOG(kLogError, "report file too large, path: %s", path.c_str());
    DeleteFile(file_name);
    return;
  }
  // The bound is passed again here, so the read itself is limited too and does not rest on the
  // size check above alone.
  im::basic::NQCopyOnWriteBuffer body =
      CommonUtil::LoadBufferFromFile(path, static_cast<int64_t>(kMaxReportFileBytes));
  // A file that yields no bytes stays on disk, unlike one that was read, which is deleted below
  // whether or not it decodes.
  if (body.empty()) {
    NEROVA_LOG(kLogError, "read file failed, path: %s", path.c_str());
    return;
  }
  if (!DecodeReportRequest(body, &requests_)) NEROVA_LOG(kLogError, "decode local data failed");
  // From here the loaded requests live in memory only, until a failed send writes requests_ to the
  // report file again.
  DeleteFile(file_name);
}

// Without a short connection domain the record is dropped, not queued. The pending items of
// another user must be set aside before the push, or this record would be sent under that user's
// IDs.
void DataReportChannel::AddEventRecord(ReportEventRecord record) {
  if (!config_->HasShortConnectionDomain()) return;
  LoadFilesOnce();
  KeepPendingWithTheirUser();
  // Making room before the push keeps the queue at or below its bound; the oldest event is the one
  // lost.
  if (pending_events_.size() >= kMaxPendingEvents) pending_events_.pop_front();
  pending_events_.push_back(std::move(record));
  DelaySendDataToServer();
}

void DataReportChannel::AddQualityRecords(std::vector<QualityReportRecord> records) {
  if (!config_->HasShortConnectionDomain()) return;
  LoadFilesOnce();
  KeepPendingWithTheirUser();
  for (QualityReportRecord& record : records) pending_quality_records_.push_back(std::move(record));
  // The bound is applied after the whole batch is appended, so the newest records survive. With
  // three records too many, the first three go, and these can belong to the new batch itself when
  // it is large.
  if (pending_quality_records_.size() > kMaxPendingQualityRecords) {
    pending_quality_records_.erase(pending_quality_records_.begin(),
                                   pending_quality_records_.end() - kMaxPendingQualityRecords);
  }
  DelaySendDataToServer();
}

// Starts no send. The records become a request under the current user's head and wait in the API
// file for a later load.
void DataReportChannel::SaveAPICallRecords(std::vector<ReportEventRecord> records) {
  if (!config_->HasShortConnectionDomain()) return;
  // Has to come before the save below, which replaces the API file: what an earlier run left there
  // must be in requests_ first.
  LoadFilesOnce();
  ReportRequest request;
  request.head = BuildReportHead();
  request.events = std::move(records);
  std::vector<ReportRequest> requests;
  requests.push_back(std::move(request));
  SaveReportData(kAPIReportFileName, std::move(requests));
}

std::optional<im::basic::NQCopyOnWriteBuffer> DataReportChannel::EncodeReportRequest(
    const std::vector<ReportRequest>& requests) const {
  return codec_.EncodeReportRequest(requests);
}

bool DataReportChannel::DecodeReportRequest(const im::basic::NQCopyOnWriteBuffer& body,
                                            std::vector<ReportRequest>* requests) const {
  return codec_.DecodeReportRequest(body, requests);
}

std::optional<base::Value> DataReportChannel::DecodeReportResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  return codec_.DecodeReportResponse(body);
}

// Reads the configuration and the login state at the moment of the call. With nobody logged in,
// the user fields keep their defaults.
ReportHead DataReportChannel::BuildReportHead() const {
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  ReportHead head;
  head.sdk_type = static_cast<uint32_t>(GetSDKType());
  head.sdk_version = GetSDKVersionString();
  head.device_type = config_->GetDeviceType();
  head.platform = static_cast<uint32_t>(config_->GetPlatform());
  head.system_version = config_->GetSystemVersion();
  head.device_id = config_->GetDeviceID();
  head.online_time = info->GetNumber(kInfoOnlineTime);
  head.app_id = config_->GetSDKAppID();
  // Only the user's IDs leave the ticket; its signature and keys never do.
  SystemConfig::TicketPtr ticket = config_->GetLoginUserTicket();
  if (ticket) {
    head.user_id = ticket->user_id;
    head.tiny_id = ticket->tiny_id;
  }
  head.quic = static_cast<uint32_t>(info->GetNumber(kInfoIsQuic));
  return head;
}

// Call before adding a record. It keeps the rule that all pending records belong to
// pending_user_id_ and pending_tiny_id_, because one request has one head and so one user. Logging
// out counts as a change too: the user becomes an empty ID with tiny ID 0.
void DataReportChannel::KeepPendingWithTheirUser() {
  SystemConfig::TicketPtr ticket = config_->GetLoginUserTicket();
  const std::string user_id = ticket ? ticket->user_id : std::string();
  const uint64_t tiny_id = ticket ? ticket->tiny_id : 0;
  if (HasPending()) {
    // Same user: the new record may join the pending ones.
    if (user_id == pending_user_id_ && tiny_id == pending_tiny_id_) return;
    earlier_users_items_.push_back(TakePendingItem());
    if (earlier_users_items_.size() > kMaxKeptRequests) {
      earlier_users_items_.erase(earlier_users_items_.begin(), earlier_users_items_.end() - kMaxKeptRequests);
    }
  }
  // Reached with nothing pending, either from the start or because the items were just set aside,
  // so the IDs can change without relabelling a record.
  pending_user_id_ = user_id;
  pending_tiny_id_ = tiny_id;
}

ReportRequest DataReportChannel::TakePendingItem() {
  ReportRequest item;
  item.head = BuildReportHead();
  // The login may have changed since the records were queued, so the IDs remembered with them
  // replace those of the current ticket. The other head fields describe the present moment.
  item.head.user_id = pending_user_id_;
  item.head.tiny_id = pending_tiny_id_;
  item.events.assign(pending_events_.begin(), pending_events_.end());
  item.quality_records = std::move(pending_quality_records_);
  pending_events_.clear();
  // A moved-from vector has no guaranteed content; clearing it makes HasPending dependable again.
  pending_quality_records_.clear();
  return item;
}

// Called for each added record. A send in flight needs no timer, as OnSendComplete calls this
// again when records are waiting.
void DataReportChannel::DelaySendDataToServer() {
  if (sending_) return;
  uint64_t delay = config_->GetServerConfigUInt64("report_frequency_delay");
  // Zero stands for "not configured" and takes the default; other values are then brought into the
  // range from 1 to kMaxSendDelaySeconds.
  if (delay == 0) delay = kDefaultSendDelaySeconds;
  delay = ClampServerValue("report_frequency_delay", delay, 1, kMaxSendDelaySeconds);
  // A steady stream of records is sent in bounded time rather than
  // postponed for ever (while records wait, the oldest give way beyond 50).
  const auto seconds = static_cast<int64_t>(delay);
  send_timer_.Trigger(FROM_HERE, base::Seconds(seconds),
                      base::Seconds(seconds * static_cast<int64_t>(kSendMaxWaitFactor)),
                      base::BindOnce(&DataReportChannel::SendDataToServer, weak_factory_.GetWeakPtr()));
}

void DataReportChannel::SendDataToServer() {
  if (short_connection_.IsSending()) {
    NEROVA_LOG(kLogWarn, "datareport lastest request is not response");
    return;
  }
  // Earlier users' items go in before the current ones, behind whatever a file or a failed send
  // left in requests_. This keeps the oldest at the front, where OnSendComplete trims.
  for (ReportRequest& item : earlier_users_items_) requests_.push_back(std::move(item));
  earlier_users_items_.clear();
  if (HasPending()) requests_.push_back(TakePendingItem());
  if (requests_.empty()) {
    sending_ = false;
    return;
  }
  std::optional<im::basic::NQCopyOnWriteBuffer> body = EncodeReportRequest(requests_);
  if (!body) {
    NEROVA_LOG(kLogError, "EncodeRequest fail");
    sending_ = false;
    return;
  }
  // requests_ is not emptied here: it stays as the copy to save or resend until OnSendComplete
  // knows the outcome.
  sending_ = true;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kReportCommand);
  packet->SetBody(std::move(*body));
  short_connection_.Send(std::move(packet), kSendTimeoutMs,
                         base::BindOnce(&DataReportChannel::OnSendComplete, weak_factory_.GetWeakPtr()));
}

void DataReportChannel::OnSendComplete(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  // Must be reset before the last line of this method, since DelaySendDataToServer returns at once
  // while it is set.
  sending_ = false;
  bool failed = false;
  // Only a non-zero code or an empty body counts as failure. An answer that arrives but cannot be
  // decoded is logged and still ends the batch.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    failed = true;
  } else if (body.empty()) {
    NEROVA_LOG(kLogError, "invalid response data");
    failed = true;
  }
  if (failed) {
    // Bounds what repeated failures pile up: with two requests too many, the two at the front, the
    // oldest, are dropped.
    if (requests_.size() > kMaxKeptRequests) {
      requests_.erase(requests_.begin(), requests_.end() - kMaxKeptRequests);
    }
    // The file gets a copy and requests_ stays in memory, so the next send carries these requests
    // again together with newer ones. A failure alone starts no timer; the resend comes with the
    // next records.
    SaveReportData(kReportFileName, requests_);
    report_file_saved_ = true;
  } else {
    std::optional<base::Value> answer = DecodeReportResponse(body);
    if (!answer) {
      NEROVA_LOG(kLogError, "decode failed");
    } else {
      // An answer without this key counts as result 0, which is success.
      const uint32_t result = answer->FindUint32Key("uint32_result").value_or(0);
      if (result != 0) {
        const std::string* error = answer->FindStringKey("string_err_msg");
        NEROVA_LOG(kLogError, "rsp_result:%d|err_msg:%s", static_cast<int>(result),
                   error != nullptr ? error->c_str() : "");
      }
    }
    // Delivered or refused: a refusal by the server is not retried.
    requests_.clear();
    // The saved copy is now out of date; left on disk, it would be loaded and sent a second time
    // at the next start.
    if (report_file_saved_) {
      DeleteFile(kReportFileName);
      report_file_saved_ = false;
    }
  }
  // Records queued while the request was in flight started no timer; they
  // get theirs now instead of waiting for a later record.
  if (HasPending() || !earlier_users_items_.empty()) DelaySendDataToServer();
}

// The list is taken by value, so the trimming below shortens only what is written and not the
// caller's requests_.
void DataReportChannel::SaveReportData(const std::string& file_name, std::vector<ReportRequest> requests) {
  if (requests.empty()) {
    NEROVA_LOG(kLogError, "data_list_ is empty!");
    return;
  }
  if (config_->GetSDKInitPath().empty()) {
    NEROVA_LOG(kLogError, "write file failed, file name: %s", file_name.c_str());
    return;
  }
  std::optional<im::basic::NQCopyOnWriteBuffer> body = EncodeReportRequest(requests);
  // The oldest items give way until the file fits its bound.
  while (body && body->size() > kMaxReportFileBytes && requests.size() > 1) {
    // Each removal is followed by a new encoding, as the size is known only from the result. The
    // last request is not removed; if it alone is too large, nothing is written and an existing
    // file stays as it was.
    requests.erase(requests.begin());
    body = EncodeReportRequest(requests);
  }
  if (!body) {
    NEROVA_LOG(kLogError, "EncodeRequest failed");
    return;
  }
  if (body->size() > kMaxReportFileBytes) {
    NEROVA_LOG(kLogError, "report data too large|size:%zu", body->size());
    return;
  }
  // Replaced whole through a private temporary file: the file holds user,
  // device and address facts, and a crash mid-write leaves the old one.
  const std::string_view data(reinterpret_cast<const char*>(body->cdata()), body->size());
  if (!base::WriteFileAtomically(FilePath(file_name), data, 0600)) {
    NEROVA_LOG(kLogError, "write file failed, file name: %s", file_name.c_str());
  }
}

void DataReportChannel::DeleteFile(const std::string& file_name) {
  if (!CommonUtil::DeleteFile(FilePath(file_name))) {
    NEROVA_LOG(kLogError, "delete file failed, file name: %s", file_name.c_str());
  }
}
