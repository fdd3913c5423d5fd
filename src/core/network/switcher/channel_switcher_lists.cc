// The address-list half of ChannelSwitcher: HTTP DNS, anycast, local DNS and
// the concurrent request, and what happens with their answers.
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/model/server/server_address_list_text.h"
#include "core/network/address/http_dns_codec.h"
#include "core/network/address/ip_list_codec.h"
#include "core/network/http/url_log_text.h"
#include "core/network/switcher/channel_switcher.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

// Must equal kInfoChooseCost in channel_switcher.cc, which zeroes this entry at the start of a
// cycle and reads it for the report texts.
constexpr uint32_t kListInfoChooseCost = 1009;

const char* ListBoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Looks the list up for the network in use at the moment of the call. OnListReady calls it when
// the other list arrives, so after a network change the pushed list is that of the new network.
std::vector<im::ServerAddress> ChannelSwitcher::CurrentPushList() const {
  return config_->GetPushIPList(config_->GetNetworkIdentifier());
}

// Both tests are needed. ReportResult ends a cycle without raising cycle_id_, so a late answer of
// cycle 5 still matches 5 and is stopped by connecting_. After a restart connecting_ is true
// again, but cycle_id_ has moved from 5 to 7 (one step in AbortPendingCycle, one in StartCycle).
bool ChannelSwitcher::IsCycleAlive(uint64_t cycle_id) const {
  if (connecting_ && cycle_id == cycle_id_) return true;
  NEROVA_LOG(kLogWarn, "Has been canceled");
  return false;
}

// Binds the start time and the pushed-list choice now; Continue supplies the list and its source
// later. The callback is a BindOnce, so a request may continue only once, even when two answers
// share it.
std::shared_ptr<IPListRequest> ChannelSwitcher::NewRequest(bool is_concurrent, bool with_push_list) {
  uint64_t start_ms = GetSteadyClockMs();
  return std::make_shared<IPListRequest>(
      is_concurrent, cycle_id_, start_ms,
      base::BindOnce(&ChannelSwitcher::OnListReady, weak_factory_.GetWeakPtr(), start_ms, with_push_list));
}

// The cost runs from NewRequest, so it includes the fallbacks: an HTTP DNS request that fails
// after 3000 ms and a local DNS answer 50 ms later give 3050.
void ChannelSwitcher::OnListReady(uint64_t start_ms, bool with_push_list, std::vector<im::ServerAddress> list,
                                  uint32_t source) {
  RuntimeInfoStore::GetInstance()->SetNumber(kListInfoChooseCost, GetSteadyClockElapsedMs(start_ms));
  ConnectIPList(std::move(list), with_push_list ? CurrentPushList() : std::vector<im::ServerAddress>(), source);
}

// Decides what follows an answer whose list is already stored in the request. A list goes straight
// to the race. An empty one moves a single request from HTTP DNS or anycast to local DNS, and from
// local DNS to the built-in list. A concurrent request has local DNS under way already, so it must
// not start it again: the first empty answer waits, and the second (count 2) takes the built-in
// list.
void ChannelSwitcher::OnListResult(const std::shared_ptr<IPListRequest>& request, uint32_t source) {
  request->AddCompleted();
  if (!request->ip_list().empty()) {
    request->Continue(request->ip_list(), source);
    return;
  }
  if (request->is_concurrent()) {
    // The other answer may still bring a list.
    if (request->completed_count() == 2) request->Continue(config_->GetHardcodeIPList(), kSourceHardCode);
    return;
  }
  if (source != kSourceLocalDns) {
    RequestLocalDns(request);
    return;
  }
  request->Continue(config_->GetHardcodeIPList(), kSourceHardCode);
}

// ---- HTTP DNS ----

void ChannelSwitcher::RequestHttpDns(std::shared_ptr<IPListRequest> request) {
  std::string url = config_->GetURLForHttpDNS();
  // The query holds the service account and the enciphered domain: only the
  // URL's shape is logged.
  NEROVA_LOG(kLogInfo, "request url:%s", UrlLogText(url).c_str());
  // The callback holds a share of the request and so keeps it alive until the answer comes.
  http_requester_->Get(url, base::BindOnce(&ChannelSwitcher::OnHttpDNSResponse, weak_factory_.GetWeakPtr(),
                                           std::move(request), GetSteadyClockMs()));
}

void ChannelSwitcher::OnHttpDNSResponse(std::shared_ptr<IPListRequest> request, uint64_t start_ms, int32_t code,
                                        const im::basic::NQCopyOnWriteBuffer& body) {
  // Tested before IsCycleAlive so that the slower answer of a concurrent request is dropped
  // without the "Has been canceled" warning.
  if (!request->ip_list().empty()) return;
  if (!IsCycleAlive(request->cycle_id())) return;
  std::string text(reinterpret_cast<const char*>(body.cdata()), body.size());
  std::vector<im::ServerAddress> list =
      HttpDnsCodec::DecodeAnswer(code, text, config_->GetHttpDNSKey(), config_->GetPortForHttpDNS());
  NEROVA_LOG(kLogInfo, "error_code:%d|cost_time:%lldms|iplist size:%u", code,
             static_cast<long long>(GetSteadyClockElapsedMs(start_ms)), static_cast<unsigned>(list.size()));
  // An empty list is stored as well; OnListResult takes it as a failed source and picks the
  // fallback.
  request->set_ip_list(std::move(list));
  OnListResult(request, kSourceHttpDns);
}

// ---- Anycast ----

void ChannelSwitcher::RequestAnycast(std::shared_ptr<IPListRequest> request) {
  std::string network_id = config_->GetNetworkIdentifier();
  // A cached list is used without an HTTP request, and the race then starts inside this call. In a
  // concurrent request local DNS is still asked afterwards, but its answer finds the list set and
  // is dropped.
  std::vector<im::ServerAddress> cached = config_->GetAnycastIPList(network_id);
  if (!cached.empty()) {
    request->set_ip_list(std::move(cached));
    OnListResult(request, kSourceAnycast);
    return;
  }
  std::string url = config_->GetURLForAnycast();
  bool want_quic = config_->IsQuicChannelEnabled();
  // The query names the application and the user: only the URL's shape is
  // logged.
  NEROVA_LOG(kLogInfo, "request url:%s|need_use_quic_channel:%s", UrlLogText(url).c_str(),
             ListBoolText(want_quic));
  im::basic::NQCopyOnWriteBuffer body =
      IPListCodec::Encode(static_cast<uint32_t>(config_->GetServerType()), config_->GetSDKAppID(), 0,
                          static_cast<uint32_t>(config_->GetNetworkType()), want_quic);
  http_requester_->Post(url, body,
                        base::BindOnce(&ChannelSwitcher::OnAnycastResponse, weak_factory_.GetWeakPtr(),
                                       std::move(request), std::move(network_id), GetSteadyClockMs()));
}

void ChannelSwitcher::OnAnycastResponse(std::shared_ptr<IPListRequest> request, std::string network_id,
                                        uint64_t start_ms, int32_t code,
                                        const im::basic::NQCopyOnWriteBuffer& body) {
  std::vector<im::ServerAddress> list;
  uint32_t cache_seconds = 0;
  bool force_use = false;
  bool quic_enabled = false;
  uint32_t control_bits = 0;
  // With another status or an empty body the values above stay at their defaults: they are logged,
  // but not stored.
  if (code == 200 && !body.empty()) {
    list = IPListCodec::Decode(body, &cache_seconds, &force_use, &quic_enabled, &control_bits);
  }
  NEROVA_LOG(kLogInfo,
             "error_code:%d|cost_time:%lldms|iplist size:%zu|expired_second:%us|force_use:%s|"
             "is_quic_channel_enabled:%s|dual_socket_control_bits:0x%X",
             code, static_cast<long long>(GetSteadyClockElapsedMs(start_ms)), list.size(), cache_seconds,
             ListBoolText(force_use), ListBoolText(quic_enabled), control_bits);
  // The cache is worth keeping even when the cycle is over. It belongs to
  // the network the request went out on, which may have changed since.
  if (!list.empty()) {
    config_->SetAnycastIPList(network_id, list, cache_seconds);
    // Stored only together with a list, so a failed request leaves the earlier settings in force.
    // InitialChoice reads the QUIC flag when a later series begins.
    config_->SetQuicChannelEnabled(quic_enabled);
    config_->SetDualSocketControlBits(control_bits);
  }
  if (!request->ip_list().empty()) return;
  if (!IsCycleAlive(request->cycle_id())) return;
  request->set_ip_list(std::move(list));
  OnListResult(request, kSourceAnycast);
}

// ---- Local DNS ----

void ChannelSwitcher::RequestLocalDns(std::shared_ptr<IPListRequest> request) {
  std::vector<im::ServerAddress> domains = config_->GetConnectionDomainAddressList(true);
  NEROVA_LOG(kLogInfo, "domain list:<%s>", CommonUtil::ServerAddressListToString(domains).c_str());
  local_dns_.GetIPList(domains,
                       base::BindOnce(&ChannelSwitcher::OnLocalDnsResponse, weak_factory_.GetWeakPtr(),
                                      std::move(request)),
                       false);
}

void ChannelSwitcher::OnLocalDnsResponse(std::shared_ptr<IPListRequest> request,
                                         std::vector<im::ServerAddress> list) {
  if (!request->ip_list().empty()) return;
  if (!IsCycleAlive(request->cycle_id())) return;
  // Measured from the start of the request, not of the lookup: after a fallback it includes the
  // time the HTTP side took.
  NEROVA_LOG(kLogInfo, "cost_time:%lldms|iplist size:%zu",
             static_cast<long long>(GetSteadyClockElapsedMs(request->start_ms())), list.size());
  request->set_ip_list(std::move(list));
  OnListResult(request, kSourceLocalDns);
}

// Serves the test and custom servers, which have no fallback: no IPListRequest is made, the cycle
// number travels in the callback instead, and an empty answer goes on to ConnectIPList, which
// reports the error. |source| is passed through so that the race is logged under the test or
// custom source and not under local DNS.
void ChannelSwitcher::RequestLocalDnsOnly(uint32_t source) {
  std::vector<im::ServerAddress> domains = config_->GetConnectionDomainAddressList(true);
  NEROVA_LOG(kLogInfo, "domain list:<%s>", CommonUtil::ServerAddressListToString(domains).c_str());
  local_dns_.GetIPList(domains,
                       base::BindOnce(&ChannelSwitcher::OnLocalDnsOnlyResponse, weak_factory_.GetWeakPtr(),
                                      cycle_id_, source, GetSteadyClockMs()),
                       false);
}

void ChannelSwitcher::OnLocalDnsOnlyResponse(uint64_t cycle_id, uint32_t source, uint64_t start_ms,
                                             std::vector<im::ServerAddress> list) {
  if (!IsCycleAlive(cycle_id)) return;
  uint64_t cost_ms = GetSteadyClockElapsedMs(start_ms);
  RuntimeInfoStore::GetInstance()->SetNumber(kListInfoChooseCost, cost_ms);
  NEROVA_LOG(kLogInfo, "cost_time:%lldms|iplist size:%zu", static_cast<long long>(cost_ms), list.size());
  ConnectIPList(std::move(list), {}, source);
}

// ---- Concurrent ----

void ChannelSwitcher::RequestConcurrent() {
  // One request is shared by both lookups, so it is copied into each call and not moved. It counts
  // their answers, and the first list to arrive is raced with the pushed list.
  std::shared_ptr<IPListRequest> request = NewRequest(true, true);
  if (config_->IsAnycastEnabled()) {
    RequestAnycast(request);
  } else {
    RequestHttpDns(request);
  }
  RequestLocalDns(request);
}
