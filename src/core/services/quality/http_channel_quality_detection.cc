/*
 * Probes HTTP targets with a paced series of requests and gathers one result item per distinct
 * target. DoDelayExecuteTask fills result_map_ and request_queue_, the send timer makes DoRequest
 * take one queue entry per tick, OnResponse adds the answer to its item, and Release drops the
 * client afterwards. The task finishes once the queue and client_map_ are both empty. ResetProbe
 * raises run_, by which late answers and releases of an earlier run are recognised and ignored.
 */
#include "core/services/quality/http_channel_quality_detection.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/network/quality/quality_detection.h"
#include "core/network/quality/quality_probe_target_policy.h"
#include "core/services/http/http_client.h"
#include "core/services/http/http_statistics_info.h"
#include "core/services/http/http_url.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/time_delta.h"
#include "platform/net/ip_address.h"

namespace {

constexpr int32_t kHttpOk = 200;
// Codes below this are the HTTP client's own errors, not statuses; their
// body is the error's description, not an answer.
constexpr int32_t kFirstHttpStatus = 100;

bool IsIPv6Literal(const std::string& text) {
  // A host name doesn't parse as an address, so the optional is empty and the answer is false.
  std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(text);
  return address.has_value() && address->IsIPv6();
}

std::string Hex(const im::basic::NQCopyOnWriteBuffer& bytes) {
  return bytes.size() == 0 ? std::string() : CommonUtil::HexEncode(bytes.cdata(), bytes.size());
}

}  // namespace

void HttpChannelQualityDetection::Install() {
  QualityDetection::InstallHttpDetectionFactory(
      [] { return std::unique_ptr<ChannelQualityDetection>(new HttpChannelQualityDetection()); });
}

HttpChannelQualityDetection::HttpChannelQualityDetection()
    : ChannelQualityDetection(QualityDetectionTask::kTypeHttp, "http") {}

HttpChannelQualityDetection::~HttpChannelQualityDetection() = default;

bool HttpChannelQualityDetection::HasTargets(const QualityDetectionTask& task) const {
  return !task.http_url_address_list.empty();
}

bool HttpChannelQualityDetection::CheckTargets(const QualityDetectionTask& task) const {
  for (const im::common::HttpURLAddress& target : task.http_url_address_list) {
    const std::string host = HttpUrl(target.url).GetHost();
    if (!QualityProbeTargetPolicy::IsAllowedLiteral(host) ||
        !QualityProbeTargetPolicy::IsAllowedLiteral(target.direct_ip)) {
      NEROVA_LOG(kLogError, "quality detection target refused|%s", target.ToString().c_str());
      return false;
    }
  }
  return true;
}

void HttpChannelQualityDetection::DoDelayExecuteTask() {
  const QualityDetectionTask& run_task = task();
  for (const im::common::HttpURLAddress& target : run_task.http_url_address_list) {
    auto found = result_map_.find(target);
    if (found == result_map_.end()) {
      QualityDetectionResultItem item;
      item.ip_type = SystemConfig::GetInstance()->GetIPType();
      item.http_url_address = target;
      item.domain = HttpUrl(target.url).GetHost();
      item.detect_package_count = run_task.detect_package_count;
      result_map_.emplace(target, std::move(item));
    } else {
      // A target listed twice shares one item. With detect_package_count 5 the item expects 10
      // answers and the queue gets 10 entries; the two must agree, because OnResponse closes the
      // item when its counts reach the expected number.
      found->second.detect_package_count += run_task.detect_package_count;
    }
    request_queue_.insert(request_queue_.end(), run_task.detect_package_count, target);
  }
  ScheduleRequest();
}

void HttpChannelQualityDetection::ScheduleRequest() {
  if (!CheckTesting()) return;
  // With a package count of 0 nothing was queued and no answer would ever arrive to end the task,
  // so it finishes here.
  if (request_queue_.empty()) {
    Finish();
    return;
  }
  send_timer().Start(FROM_HERE, base::Milliseconds(task().packet_interval),
                     base::BindRepeating(&HttpChannelQualityDetection::DoRequest, weak_factory_.GetWeakPtr()));
}

void HttpChannelQualityDetection::DoRequest() {
  if (!CheckTesting()) return;
  if (request_queue_.empty()) {
    send_timer().Stop();
    return;
  }
  // The entry stays queued while the limit is reached, and a later tick tries again.
  if (client_map_.size() >= kMaxProbesInFlight) return;
  const im::common::HttpURLAddress target = request_queue_.front();
  request_queue_.pop_front();
  auto client = std::make_shared<HttpClient>();
  const uint32_t client_id = client->GetClientID();
  // Held before the request starts: the map keeps the client alive, and OnResponse drops an answer
  // whose ID it can't find there.
  client_map_[client_id] = client;
  NEROVA_LOG(kLogTest, "http_client id:%u|%s", client_id, target.ToString().c_str());

  QualityDetectionResultItem& item = result_map_[target];
  item.sent_package_count += 1;
  if (item.send_package_begin_time == 0) item.send_package_begin_time = GetServerTimeMs();

  const QualityDetectionTask& run_task = task();
  std::string url = target.url;
  // Taken before ReplaceHost puts the direct IP into the URL, so the Host header still names the
  // original host.
  const std::string host = HttpUrl(url).GetHost();
  im::common::HttpHeaders headers = run_task.http_headers;
  // Added only when the task brought no "Host" of its own.
  headers.AddHeader("Host", IsIPv6Literal(host) ? "[" + host + "]" : host);
  if (!target.direct_ip.empty() && HttpUrl::ReplaceHost(&url, host, target.direct_ip)) client->SetDirectIPMode(1);
  client->SetTimeout(run_task.packet_timeout);
  client->SetHeaders(headers);
  client->EnableStatistics(true);
  client->SetLocalPeersRefused(!QualityProbeTargetPolicy::AreLocalTargetsAllowed());

  auto done = base::BindOnce(&HttpChannelQualityDetection::OnResponse, weak_factory_.GetWeakPtr(), run_, target,
                             client_id);
  if (run_task.http_method == QualityDetectionTask::kHttpMethodPost) {
    client->Post(url, run_task.package_data, nullptr, std::move(done));
  } else if (run_task.http_method == QualityDetectionTask::kHttpMethodGet) {
    client->Get(url, nullptr, std::move(done));
  } else {
    NEROVA_LOG(kLogError, "unknown http method");
  }
  // Only the sending ends here; requests still in flight are waited for, and Release finishes the
  // task.
  if (request_queue_.empty()) send_timer().Stop();
}

void HttpChannelQualityDetection::OnResponse(uint64_t run, const im::common::HttpURLAddress& target,
                                             uint32_t client_id, int32_t code,
                                             const im::common::HttpHeaders& /*headers*/,
                                             const im::basic::NQCopyOnWriteBuffer& body) {
  auto client = client_map_.find(client_id);
  auto result = result_map_.find(target);
  // Covers answers of an earlier run as well as answers after the probe has stopped; past this
  // check both iterators are valid.
  if (run != run_ || !testing() || client == client_map_.end() || result == result_map_.end()) {
    NEROVA_LOG(kLogWarn, "quality detection has been stopped|%s|error_code:%d", target.ToString().c_str(), code);
    CheckRestart();
    return;
  }
  QualityDetectionResultItem& item = result->second;
  const bool answered = code >= kFirstHttpStatus;
  const size_t answer_size = answered ? body.size() : 0;
  if (answer_size != 0) {
    // The stored part is capped while down_speed below takes the full size: a 5000-byte answer
    // stores 1024 bytes and adds 5000.
    item.receive_package_length = static_cast<uint32_t>(std::min(answer_size, kMaxResponseDataSize));
    item.response_data = body.Slice(0, item.receive_package_length);
  }
  const HttpStatisticsInfo statistics = client->second->GetStatisticsInfo();
  NEROVA_LOG(kLogTest, "http_client id:%u|%s|error_code:%d|%s|response_data:%s", client_id,
             target.ToString().c_str(), code, statistics.ToString().c_str(), Hex(item.response_data).c_str());

  // One 200 is enough to make the target's result 0, and later failures don't change it back here.
  if (code == kHttpOk && item.result_code != 0) item.result_code = 0;
  item.dns_time += statistics.GetDnsCostTime();
  if (!item.dns_success) item.dns_success = statistics.IsDnsSuccess();
  item.connection_list.emplace_back(statistics.GetConnectCostTime(), statistics.GetRequestResponseCostTime());
  item.server_address = im::ServerAddress(statistics.GetRemoteAddress(), statistics.GetRemotePort());
  // Each answer raises exactly one of three counters, which the end check below relies on. A 404
  // on an established connection, for example, is counted in package_timeout_count.
  if (code == kHttpOk) {
    item.receive_package_count += 1;
  } else if (!statistics.IsConnectSuccess()) {
    item.connect_fail_count += 1;
  } else {
    item.package_timeout_count += 1;
  }
  item.up_speed += static_cast<uint32_t>(task().package_data.size());
  item.down_speed += static_cast<uint32_t>(answer_size);
  const uint32_t accounted = item.receive_package_count + item.package_timeout_count + item.connect_fail_count;
  if (accounted == item.detect_package_count) {
    // dns_time was a sum until now and becomes the average: 30, 0 and 0 over three requests give
    // 10.
    if (accounted != 0) item.dns_time /= accounted;
    AccountTargetEnd(&item);
  }
  // Posted rather than done here, because erasing the map entry could destroy the client while its
  // own callback is still running.
  PostToCurrentThread(FROM_HERE, base::BindOnce(&HttpChannelQualityDetection::Release, weak_factory_.GetWeakPtr(),
                                                run_, client_id));
}

void HttpChannelQualityDetection::Release(uint64_t run, uint32_t client_id) {
  if (run != run_ || !CheckTesting()) return;
  client_map_.erase(client_id);
  if (request_queue_.empty() && client_map_.empty()) Finish();
}

void HttpChannelQualityDetection::ResetProbe() {
  // Raised first, so that an answer delivered during Cancel already belongs to an old run and is
  // dropped by OnResponse.
  ++run_;
  request_queue_.clear();
  for (auto& [id, client] : client_map_) {
    if (client->IsRunning()) client->Cancel();
  }
  client_map_.clear();
  result_map_.clear();
}

std::vector<QualityDetectionResultItem> HttpChannelQualityDetection::GetResultItems() const {
  std::vector<QualityDetectionResultItem> items;
  items.reserve(result_map_.size());
  // The order is that of the map's keys, not of the task's list.
  for (const auto& [target, item] : result_map_) items.push_back(item);
  return items;
}
