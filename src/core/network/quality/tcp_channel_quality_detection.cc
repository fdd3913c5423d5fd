/*
 * Probes the TCP targets of a task over short connections and gathers a result item for each
 * address or unresolved name. Literal addresses are queued at once, host names after their lookup,
 * and sending starts when no lookup is pending. A timer then takes one probe per tick from the
 * queue; each completion updates its item, and the connection is released in a later turn. The run
 * finishes when queue and connections are both empty. Callbacks carry the run number, which
 * ResetProbe raises, so that late ones can be recognized.
 */
#include "core/network/quality/tcp_channel_quality_detection.h"

#include <optional>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/model/server/server_address_list_text.h"
#include "core/network/quality/quality_detection_codec.h"
#include "core/network/quality/quality_probe_target_policy.h"
#include "core/network/short/short_connection.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/time_delta.h"
#include "platform/net/ip_address.h"

namespace {

constexpr int32_t kNetworkTypeWifi = 1;
constexpr int32_t kNetworkTypeWired = 200;
// The client's IPv4 address closes the server's answer.
constexpr size_t kClientAddressBytes = 4;

bool IsIPLiteral(const std::string& text) { return net::IPAddress::FromIPLiteral(text).has_value(); }

std::string Hex(const im::basic::NQCopyOnWriteBuffer& bytes) {
  return bytes.size() == 0 ? std::string() : CommonUtil::HexEncode(bytes.cdata(), bytes.size());
}

}  // namespace

TcpChannelQualityDetection::TcpChannelQualityDetection()
    : ChannelQualityDetection(QualityDetectionTask::kTypeTcp, "tcp") {}

TcpChannelQualityDetection::~TcpChannelQualityDetection() = default;

bool TcpChannelQualityDetection::HasTargets(const QualityDetectionTask& task) const {
  return !task.tcp_server_address_list.empty();
}

// A single refused literal fails the check for the whole task. Host names pass at this point, and
// their addresses are checked in OnLocalDNSCompleted.
bool TcpChannelQualityDetection::CheckTargets(const QualityDetectionTask& task) const {
  for (const im::ServerAddress& target : task.tcp_server_address_list) {
    if (!QualityProbeTargetPolicy::IsAllowedLiteral(target.ip)) {
      NEROVA_LOG(kLogError, "quality detection target refused|ip:%s", target.ToString().c_str());
      return false;
    }
  }
  return true;
}

void TcpChannelQualityDetection::DoDelayExecuteTask() {
  for (const im::ServerAddress& target : task().tcp_server_address_list) {
    if (IsIPLiteral(target.ip)) {
      // A literal needs no lookup, so its item has an empty domain, a DNS time of 0 and
      // dns_success false.
      CreateResultItem(target, im::ServerAddress(), 0, false);
    } else {
      domain_map_[target] = target;
    }
  }
  // One pending name holds back the literals too: sending starts only after the last lookup is
  // answered.
  if (!domain_map_.empty()) {
    ResolveDomains();
  } else {
    ScheduleSendPackage();
  }
}

void TcpChannelQualityDetection::ResolveDomains() {
  // A copy: an answer may come before the loop ends only on another turn,
  // but the map is the answers' to change.
  const std::map<im::ServerAddress, im::ServerAddress> domains = domain_map_;
  for (const auto& [key, target] : domains) {
    // Taken for each name and bound into its callback, so that every answer measures its own
    // lookup.
    const uint64_t start_ms = GetServerTimeMs();
    local_dns_.GetIPList({target},
                         base::BindOnce(&TcpChannelQualityDetection::OnLocalDNSCompleted,
                                        weak_factory_.GetWeakPtr(), run_, target, start_ms),
                         true);
  }
}

void TcpChannelQualityDetection::OnLocalDNSCompleted(uint64_t run, const im::ServerAddress& target,
                                                     uint64_t start_ms, std::vector<im::ServerAddress> list) {
  if (run != run_ || !CheckTesting()) return;
  // A name is erased once answered, so a second answer for it stops here and cannot queue its
  // probes again.
  if (domain_map_.find(target) == domain_map_.end()) return;
  const uint64_t cost = GetServerTimeMs() - start_ms;
  NEROVA_LOG(kLogInfo, "domain:%s|cost_time:%llums|first_ip_prior:%s|iplist:%s", target.ToString().c_str(),
             static_cast<unsigned long long>(cost), BoolToString(task().first_ip_prior).c_str(),
             CommonUtil::ServerAddressListToString(list).c_str());

  std::vector<im::ServerAddress> allowed;
  for (const im::ServerAddress& address : list) {
    if (QualityProbeTargetPolicy::IsAllowedLiteral(address.ip)) {
      allowed.push_back(address);
    } else {
      NEROVA_LOG(kLogError, "quality detection target refused|domain:%s|ip:%s", target.ToString().c_str(),
                 address.ToString().c_str());
    }
  }
  const uint32_t dns_time = static_cast<uint32_t>(cost);
  // An empty lookup and one whose addresses were all refused end alike: the name gets an item with
  // dns_success false and no probes.
  if (allowed.empty()) {
    CreateResultItem(im::ServerAddress(), target, dns_time, false);
  } else {
    // Without first_ip_prior the whole seconds of the clock pick the address: at second 100, three
    // addresses give index 1. The list is not empty in this branch, so the modulo has a divisor.
    const size_t index =
        task().first_ip_prior ? 0 : static_cast<size_t>((GetSystemClockMs() / 1000) % allowed.size());
    CreateResultItem(allowed[index], target, dns_time, true);
  }
  domain_map_.erase(target);
  // The item and its probes are in place before this test, so the last answer starts sending with
  // a complete queue.
  if (domain_map_.empty()) ScheduleSendPackage();
}

// Makes one of two kinds of item: with an address it is keyed by that address and its probes are
// queued; without one it is keyed by the name and nothing is queued.
void TcpChannelQualityDetection::CreateResultItem(const im::ServerAddress& address, const im::ServerAddress& domain,
                                                  uint32_t dns_time, bool dns_success) {
  SystemConfig* config = SystemConfig::GetInstance();
  if (!address.ip.empty()) {
    auto existing = result_map_.find(address);
    if (existing != result_map_.end()) {
      // The address is probed already (listed twice, or a name that resolved
      // to it): its item takes this share of probes too. Replacing the item
      // would leave it expecting one share while both are sent, so its end
      // would be accounted halfway and the later bytes added to speeds
      // already turned into bytes per second.
      existing->second.detect_package_count += task().detect_package_count;
      // With 5 probes per target, an address listed twice now expects 10 completions and stands in
      // the queue 10 times.
      send_queue_.insert(send_queue_.end(), task().detect_package_count, address);
      return;
    }
  }
  QualityDetectionResultItem item;
  item.ip_type = config->GetIPType();
  item.domain = domain.ip;
  item.dns_time = dns_time;
  item.dns_success = dns_success;
  if (!address.ip.empty()) {
    item.server_address = address;
    item.detect_package_count = task().detect_package_count;
    result_map_[address] = item;
    // The probes of a target stand together, so 3 probes each for A and B go out as A, A, A, B, B,
    // B.
    send_queue_.insert(send_queue_.end(), task().detect_package_count, address);
    return;
  }
  const int32_t network_type = config->GetNetworkType();
  const std::string signal = NetworkStatusToString(network_status());
  // Reached only for a name without a usable address. Wired networks share the wifi field, and all
  // other types use signal_xg.
  if (network_type == kNetworkTypeWifi || network_type == kNetworkTypeWired) {
    item.signal_wifi = signal;
  } else {
    item.signal_xg = signal;
  }
  result_map_[domain] = item;
}

void TcpChannelQualityDetection::ScheduleSendPackage() {
  if (!CheckTesting()) return;
  // With nothing queued no completion would ever come to end the run, so it finishes here with the
  // items it has, such as those of failed names.
  if (send_queue_.empty()) {
    Finish();
    return;
  }
  send_timer().Start(FROM_HERE, base::Milliseconds(task().packet_interval),
                     base::BindRepeating(&TcpChannelQualityDetection::DoSendPackage, weak_factory_.GetWeakPtr()));
}

void TcpChannelQualityDetection::DoSendPackage() {
  if (!CheckTesting()) return;
  if (send_queue_.empty()) {
    send_timer().Stop();
    return;
  }
  // At the limit this tick sends nothing and leaves the queue untouched. The timer keeps running,
  // so a later tick tries again once Release has freed an entry.
  if (connection_map_.size() >= kMaxProbesInFlight) return;
  // A copy, because pop_front destroys the element that a reference would point to.
  const im::ServerAddress address = send_queue_.front();
  send_queue_.pop_front();
  auto connection = std::make_shared<ShortConnection>();
  const uint32_t connection_id = connection->GetConnectionID();
  // Stored before Send: the map keeps the connection alive after this method returns, and the
  // completion looks it up by its id.
  connection_map_[connection_id] = connection;
  NEROVA_LOG(kLogTest, "connection_id:%u|ip:%s", connection_id, address.ToString().c_str());

  // The entry exists already, since CreateResultItem stores the item before it queues the address.
  QualityDetectionResultItem& item = result_map_[address];
  item.sent_package_count += 1;
  if (item.send_package_begin_time == 0) item.send_package_begin_time = GetServerTimeMs();

  connection->Send(address, task().package_data, task().packet_timeout,
                   base::BindOnce(&TcpChannelQualityDetection::OnSendPackageCompleted, weak_factory_.GetWeakPtr(),
                                  run_, address, connection_id));
  // Only the timer ends here. Probes are still in flight, so finishing is left to Release.
  if (send_queue_.empty()) send_timer().Stop();
}

void TcpChannelQualityDetection::OnSendPackageCompleted(uint64_t run, const im::ServerAddress& address,
                                                        uint32_t connection_id, int32_t code,
                                                        const std::string& message,
                                                        im::basic::NQCopyOnWriteBuffer body) {
  auto connection = connection_map_.find(connection_id);
  auto result = result_map_.find(address);
  // Finding the address is not enough, as a later run may probe the same one; hence the comparison
  // of run numbers. A stale completion leaves the statistics alone.
  if (run != run_ || !testing() || connection == connection_map_.end() || result == result_map_.end()) {
    NEROVA_LOG(kLogWarn, "quality detection has been stopped|connection_id:%u|ip:%s|error_code:%u|error_message:%s",
               connection_id, address.ToString().c_str(), static_cast<uint32_t>(code), message.c_str());
    CheckRestart();
    return;
  }
  NEROVA_LOG(kLogTest, "connection_id:%u|ip:%s|error_code:%u|error_message:%s|buffer:%s", connection_id,
             address.ToString().c_str(), static_cast<uint32_t>(code), message.c_str(), Hex(body).c_str());

  QualityDetectionResultItem& item = result->second;
  const ShortConnection& probe = *connection->second;
  // Overwritten by each completion, so the item shows the latest answer, even when that one is
  // empty and an earlier one was not.
  item.receive_package_length = static_cast<uint32_t>(body.size());
  item.response_data = body;
  // One success is enough: the code goes from its initial 1 to 0, and later failures do not set it
  // back.
  if (code == 0 && item.result_code != 0) item.result_code = 0;
  item.connection_list.emplace_back(static_cast<uint32_t>(probe.GetConnectCost().InMilliseconds()),
                                    static_cast<uint32_t>(probe.GetRequestCost().InMilliseconds()));
  // The last four bytes hold the first octet lowest, so an answer ending in 7f 00 00 01 gives
  // 127.0.0.1. A body of exactly four bytes is not taken for an address.
  if (body.size() > kClientAddressBytes) {
    const uint8_t* last = body.cdata() + body.size() - kClientAddressBytes;
    const uint32_t number = static_cast<uint32_t>(last[0]) | static_cast<uint32_t>(last[1]) << 8 |
                            static_cast<uint32_t>(last[2]) << 16 | static_cast<uint32_t>(last[3]) << 24;
    item.client_address = im::ServerAddress(QualityDetectionCodec::NumberToIPv4(number), 0);
  }
  // Each completion raises exactly one of three counters, on whose sum the end of the target
  // depends. Any failure after the connection was made counts as a timeout, whatever its code.
  if (code == 0) {
    item.receive_package_count += 1;
  } else if (!probe.IsConnected()) {
    item.connect_fail_count += 1;
  } else {
    item.package_timeout_count += 1;
  }
  // Byte totals at this stage; the payload is added for every completion, successful or not.
  item.up_speed += static_cast<uint32_t>(task().package_data.size());
  item.down_speed += static_cast<uint32_t>(body.size());
  // The expected count is settled before sending starts and the sum grows by one each time, so
  // they meet once: 3 received, 1 timed out and 1 failed to connect end a target of 5.
  if (item.receive_package_count + item.package_timeout_count + item.connect_fail_count ==
      item.detect_package_count) {
    AccountTargetEnd(&item);
  }
  // Posted instead of erased here, because this call may come from the connection itself, which
  // must not be destroyed while its code is still running.
  PostToCurrentThread(FROM_HERE, base::BindOnce(&TcpChannelQualityDetection::Release, weak_factory_.GetWeakPtr(),
                                                run_, connection_id));
}

void TcpChannelQualityDetection::Release(uint64_t run, uint32_t connection_id) {
  if (run != run_ || !CheckTesting()) return;
  connection_map_.erase(connection_id);
  // Both must be empty: with a long packet interval the last open connection may be gone while
  // probes still wait in the queue.
  if (send_queue_.empty() && connection_map_.empty()) Finish();
}

// Raising the run number makes lookups, completions and releases that are still under way
// recognize themselves as stale, even if the next run probes the same addresses.
void TcpChannelQualityDetection::ResetProbe() {
  ++run_;
  domain_map_.clear();
  send_queue_.clear();
  // Destroying a connection closes its channel and drops its completion.
  connection_map_.clear();
  result_map_.clear();
}

std::vector<QualityDetectionResultItem> TcpChannelQualityDetection::GetResultItems() const {
  // Items come out in the key order of the map, not in the order of the request, and include the
  // names that could not be resolved.
  std::vector<QualityDetectionResultItem> items;
  items.reserve(result_map_.size());
  for (const auto& [address, item] : result_map_) items.push_back(item);
  return items;
}
