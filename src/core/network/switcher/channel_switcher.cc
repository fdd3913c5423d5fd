/*
 * Carries a connect cycle from the choice of a source to the result given to the delegate.
 * StartCycle resets the per-cycle state and picks a source, whose list reaches ConnectIPList
 * either at once or later through a request. ConnectIPList makes a ConnectTask per address in
 * connect_tasks_, keyed by channel id; DoConnect and OnConnectComplete look their task up by that
 * id, so a late timer or result whose task is gone starts and ends nothing. OnConnectComplete
 * finishes the race on the first success and starts the next cycle, or reports, after the last
 * failure.
 */
#include "core/network/switcher/channel_switcher.h"

#include <algorithm>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/model/server/server_address_list_text.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/http/url_log_text.h"
#include "core/storage/config/system_config.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/time_delta.h"

namespace {

// Run-time information ids written here.
constexpr uint32_t kInfoIPSource = 1001;
constexpr uint32_t kInfoConnectReason = 1002;
constexpr uint32_t kInfoServerIP = 1003;
constexpr uint32_t kInfoServerPort = 1004;
constexpr uint32_t kInfoChooseCost = 1009;
constexpr uint32_t kInfoConnectCost = 1010;
constexpr uint32_t kInfoPingCost = 1011;
// StartCycle clears 1012 to 1017 for each cycle, so that a success does not report binding results
// left by an earlier one.
constexpr uint32_t kInfoQuicBindReported = 1012;
constexpr uint32_t kInfoWifiInterface = 1013;
constexpr uint32_t kInfoCellularInterface = 1014;
constexpr uint32_t kInfoWifiBindError = 1015;
constexpr uint32_t kInfoCellularBindError = 1016;
constexpr uint32_t kInfoBindErrorText = 1017;
constexpr uint32_t kInfoIsQuic = 1018;

// Data-report event types and level.
constexpr uint32_t kEventConnectResult = 3;
constexpr uint32_t kEventFirstIPResult = 12;
constexpr uint32_t kEventQuicBinding = 20;
constexpr uint32_t kReportLevel = 4;

const char* BoolText(bool value) { return value ? "true" : "false"; }

// channel_type is not compared: one ip and port listed for both TCP and QUIC counts as a single
// address.
bool SameAddress(const im::ServerAddress& a, const im::ServerAddress& b) { return a.ip == b.ip && a.port == b.port; }

// x then y, without entries equal (ip and port) to one kept before or to
// |skip|; at most |limit| entries.
std::vector<im::ServerAddress> Merge(const std::vector<im::ServerAddress>& x, const std::vector<im::ServerAddress>& y,
                                     const im::ServerAddress* skip, std::size_t limit) {
  std::vector<im::ServerAddress> kept;
  // The first entry seen wins, so its channel_type decides how a server listed twice is connected.
  // With x = {A, B}, y = {B, C} and skip = A the result is {B, C}.
  auto add = [&](const im::ServerAddress& entry) {
    if (kept.size() >= limit || (skip != nullptr && SameAddress(entry, *skip))) return;
    for (const im::ServerAddress& other : kept) {
      if (SameAddress(entry, other)) return;
    }
    kept.push_back(entry);
  };
  for (const im::ServerAddress& entry : x) add(entry);
  for (const im::ServerAddress& entry : y) add(entry);
  return kept;
}

}  // namespace

ChannelSwitcher::ChannelSwitcher(SystemConfig* config, ChannelCreator creator)
    : config_(config != nullptr ? config : SystemConfig::GetInstance()),
      channel_creator_(std::move(creator)),
      http_requester_(HttpRequester::Create()) {
  // The factory is looked up when a channel is made, not while the switcher is built.
  if (!channel_creator_) {
    channel_creator_ = [](bool use_quic, bool is_long_connection) {
      return ChannelFactory::GetInstance()->CreateChannel(use_quic, is_long_connection);
    };
  }
  if (!wall_clock_) wall_clock_ = [] { return GetSystemClockMs() / 1000; };
}

// Tasks still waiting for their delay are in the map too, so channels that have not begun to
// connect are closed as well. The delegate is not told.
ChannelSwitcher::~ChannelSwitcher() {
  for (auto& [id, task] : connect_tasks_) task->channel()->Close();
}

uint64_t ChannelSwitcher::NowWallSeconds() const { return wall_clock_(); }

// ---- Choice of the source ----

uint32_t ChannelSwitcher::InitialChoice() const {
  // The order is the priority: a custom server or the test environment overrides the rest, and an
  // IPv6 preference goes to local DNS before a pushed list is considered. With a valid pushed list
  // no address request is made. QUIC is checked before the anycast switch, so with QUIC on anycast
  // is asked even when IsAnycastEnabled is false.
  if (config_->HasCustomServerInfo()) return kSourceCustomServer;
  if (config_->IsTestEnvironment()) return kSourceTest;
  if (config_->IsIPv6Preferred()) return kSourceLocalDns;
  if (config_->HasValidPushIPList()) return kSourceServerPush;
  if (config_->IsQuicChannelEnabled()) return kSourceAnycast;
  if (!config_->IsConcurrentRequestIPListEnabled()) {
    return config_->IsAnycastEnabled() ? kSourceAnycast : kSourceHttpDns;
  }
  return kSourceConcurrent;
}

// Goes round the sources missing from tried_sources_: HTTP DNS or anycast, then local DNS, then
// the built-in list. After {anycast} comes local DNS, after {anycast, local DNS} the built-in
// list; then the set is cleared and the round starts again. The set holds the source whose list
// was raced, not the one chosen, so an HTTP DNS request that fell back to local DNS marks local
// DNS only. The first three checks repeat InitialChoice, so those setups stay on their one source
// in each cycle.
uint32_t ChannelSwitcher::NextChoice() {
  if (config_->HasCustomServerInfo()) return kSourceCustomServer;
  if (config_->IsTestEnvironment()) return kSourceTest;
  if (config_->IsIPv6Preferred()) return kSourceLocalDns;
  auto tried = [this](uint32_t source) { return tried_sources_.count(source) != 0; };
  if ((tried(kSourceHttpDns) || tried(kSourceAnycast)) && tried(kSourceLocalDns) && tried(kSourceHardCode)) {
    tried_sources_.clear();
  }
  if (!tried(kSourceHttpDns) && !tried(kSourceAnycast)) {
    return config_->IsAnycastEnabled() ? kSourceAnycast : kSourceHttpDns;
  }
  return tried(kSourceLocalDns) ? kSourceHardCode : kSourceLocalDns;
}

// Starts choice_text_ anew for the cycle; PrintIPList appends the raced lists to it, and the
// success and failure reports quote the whole. The QUIC flag and the dual-socket bits go to the
// log line alone.
void ChannelSwitcher::BuildChoiceText(bool is_initial, uint32_t reason, uint32_t source) {
  choice_text_ = FormatString(
      "is_initial_choose:%s|server_type:%s|is_test_environment:%s|net_type:%s|net_id:%s|reason:%s|ip_source:%s|"
      "is_local_iplist_prior:%s|is_force_use_push:%s|is_first_ip_prior:%s",
      BoolText(is_initial), RegionToString(config_->GetServerType()).c_str(), BoolText(config_->IsTestEnvironment()),
      NetworkTypeToString(config_->GetNetworkType()).c_str(), config_->GetNetworkIdentifier().c_str(),
      ConnectReasonToString(static_cast<int>(reason)).c_str(), IPSourceToString(static_cast<int>(source)).c_str(),
      BoolText(config_->IsLocalIPListPrior()), BoolText(config_->IsForceUsePushIPList()),
      BoolText(config_->IsFirstIPPrior()));
  NEROVA_LOG(kLogInfo, "%s|need_use_quic_channel:%s|dual_socket_control_bits:0x%X", choice_text_.c_str(),
             BoolText(config_->IsQuicChannelEnabled()), config_->GetDualSocketControlBits());
}

// ---- The cycle ----

void ChannelSwitcher::ChooseBestChannel(uint32_t reason, bool is_initial) {
  if (connecting_) {
    // One cycle at a time: the pending one would otherwise go on beside the
    // new one and could hand over a second channel.
    NEROVA_LOG(kLogWarn, "restart pending cycle|pending tasks:%zu|reason:%s", connect_tasks_.size(),
               ConnectReasonToString(static_cast<int>(reason)).c_str());
    AbortPendingCycle();
  }
  StartCycle(reason, is_initial);
}

// The map is emptied before a channel is closed, so a connect result that comes in during Close
// finds no task and cannot start another cycle. Raising the number makes list answers of the ended
// cycle stale. connecting_, tried_sources_ and retry_count_ stay as they are: Cancel resets them,
// while a restart from ChooseBestChannel goes on with them.
void ChannelSwitcher::AbortPendingCycle() {
  std::map<uint32_t, std::unique_ptr<ConnectTask>> tasks = std::move(connect_tasks_);
  // A moved-from map is promised to be valid, not to be empty.
  connect_tasks_.clear();
  for (auto& [id, task] : tasks) {
    task->timer()->Stop();
    task->channel()->Close();
  }
  ++cycle_id_;
}

void ChannelSwitcher::StartCycle(uint32_t reason, bool is_initial) {
  // A request left by an earlier cycle (or the connectivity test) would keep
  // the client busy; its answer is of no use any more.
  if (http_requester_->IsRunning()) http_requester_->Cancel();
  // The state from here on must be set before the switch below: a pushed, built-in or cached
  // anycast list reaches ConnectIPList inside this very call, and NewRequest copies cycle_id_.
  ++cycle_id_;
  start_time_ = GetSteadyClockMs();
  connecting_ = true;
  first_channel_id_ = 0;
  first_ip_ = im::ServerAddress();

  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  // OnConnectComplete reads the reason back from the store, to pass it on to the next cycle and to
  // name it in the report.
  info->SetNumber(kInfoConnectReason, reason);
  for (uint32_t id : {kInfoChooseCost, kInfoQuicBindReported, kInfoWifiBindError, kInfoCellularBindError, kInfoIsQuic}) {
    info->SetNumber(id, 0);
  }
  for (uint32_t id : {kInfoWifiInterface, kInfoCellularInterface, kInfoBindErrorText}) info->SetString(id, "");

  uint32_t source = is_initial ? InitialChoice() : NextChoice();
  chosen_source_ = source;
  BuildChoiceText(is_initial, reason, source);

  // The two flags of NewRequest are is_concurrent and with_push_list: HTTP DNS and anycast race
  // the pushed list along with their own, while local DNS chosen here does not.
  switch (source) {
    case kSourceHttpDns:
      RequestHttpDns(NewRequest(false, true));
      break;
    case kSourceAnycast:
      RequestAnycast(NewRequest(false, true));
      break;
    case kSourceLocalDns:
      RequestLocalDns(NewRequest(false, false));
      break;
    case kSourceServerPush:
      ConnectIPList({}, CurrentPushList(), kSourceServerPush);
      break;
    case kSourceHardCode:
      ConnectIPList(config_->GetHardcodeIPList(), {}, kSourceHardCode);
      break;
    case kSourceTest:
    case kSourceCustomServer:
      RequestLocalDnsOnly(source);
      break;
    default:
      RequestConcurrent();
      break;
  }
}

// Ends the series without telling the delegate. A list request in flight is not stopped here; its
// answer fails IsCycleAlive, and the next StartCycle cancels an HTTP request that still runs.
void ChannelSwitcher::Cancel() {
  AbortPendingCycle();
  tried_sources_.clear();
  connecting_ = false;
  // The next open starts with the full number of cycles.
  retry_count_ = 0;
}

// ---- Racing ----

void ChannelSwitcher::ConnectIPList(std::vector<im::ServerAddress> list, std::vector<im::ServerAddress> push_list,
                                    uint32_t source) {
  // No further source is tried from here: the fallbacks of OnListResult are already used up, or
  // the source has none, so the series ends with the error.
  if (list.empty() && push_list.empty()) {
    std::string text = FormatString("iplist by %s is empty", IPSourceToString(static_cast<int>(source)).c_str());
    NEROVA_LOG_LIMITED(kLogError, "%s", text.c_str());
    ReportResult(kErrorEmptyIPList, text, channel_creator_(false, true));
    return;
  }
  // FrozenIPAddress reads current_source_ later, also after the cycle has ended, so ReportResult
  // does not reset it.
  current_source_ = source;
  tried_sources_.insert(source);
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  info->SetNumber(kInfoConnectCost, 0);
  info->SetNumber(kInfoPingCost, 0);

  FilterFrozenIPList(&list, &push_list);
  if (!list.empty()) PrintIPList(list, source);
  if (!push_list.empty()) PrintIPList(push_list, kSourceServerPush);

  // One more than fits, to tell when the list was cut.
  const std::size_t limit = kMaxRaceAddresses + 1;
  std::vector<im::ServerAddress> rest;
  int64_t delay_ms = 0;
  // With the first IP preferred, one address starts at once and the others 1000 ms later, so a
  // quick first server wins before the rest begin to connect. A built-in list gets no preferred
  // entry: it starts all together, with a pushed list if there is one, and first_channel_id_ stays
  // 0.
  if (config_->IsFirstIPPrior()) {
    if (!list.empty() && source != kSourceHardCode) {
      first_ip_ = list.front();
      first_channel_id_ = DelayToConnect(first_ip_, 0, false);
      rest = Merge(std::vector<im::ServerAddress>(list.begin() + 1, list.end()), push_list, &first_ip_, limit);
      delay_ms = kFirstIPHeadStartMs;
    } else if (!list.empty()) {
      rest = Merge(list, push_list, nullptr, limit);
    } else {
      // push_list has an entry here: one of the two lists was filled on entry, and the filter
      // leaves both untouched when it would empty them.
      first_ip_ = push_list.front();
      bool skip_ping = config_->GetServerConfigUInt64("network_ping_flag") == 0;
      first_channel_id_ = DelayToConnect(first_ip_, 0, skip_ping);
      rest = Merge(std::vector<im::ServerAddress>(push_list.begin() + 1, push_list.end()), {}, &first_ip_, limit);
      delay_ms = kFirstIPHeadStartMs;
    }
  } else {
    rest = Merge(list, push_list, nullptr, limit);
  }
  // A first address has used one of the 16 places, leaving 15. With 20 more distinct addresses
  // Merge stops at 17, which is over 15, so the list is cut to 15 and 16 channels race in all.
  std::size_t room = kMaxRaceAddresses - (first_channel_id_ != 0 ? 1 : 0);
  if (rest.size() > room) {
    NEROVA_LOG_LIMITED(kLogWarn, "iplist too long|kept:%zu", room);
    rest.resize(room);
  }
  for (const im::ServerAddress& entry : rest) DelayToConnect(entry, delay_ms, false);

  std::string source_text = IPSourceToString(static_cast<int>(source));
  // Tested after the filter, so a pushed list that lost all its entries to freezes is not named as
  // a source.
  if (source != kSourceServerPush && !push_list.empty()) {
    source_text += "+" + IPSourceToString(static_cast<int>(kSourceServerPush));
  }
  info->SetString(kInfoIPSource, source_text);
}

void ChannelSwitcher::FilterFrozenIPList(std::vector<im::ServerAddress>* list,
                                         std::vector<im::ServerAddress>* push_list) {
  RemoveExpiredFrozenIPs();
  if (frozen_ips_.empty()) return;
  auto filter = [this](const std::vector<im::ServerAddress>& in) {
    std::vector<im::ServerAddress> out;
    for (const im::ServerAddress& entry : in) {
      // The lookup is by IP alone, so a freeze covers each port listed for that server.
      auto frozen = frozen_ips_.find(CommonUtil::ParseIPAddress(entry.ip));
      if (frozen == frozen_ips_.end()) {
        out.push_back(entry);
        continue;
      }
      NEROVA_LOG_LIMITED(kLogWarn, "ip has been frozened|ip:%s|expired_time:%s", entry.ip.c_str(),
                         CommonUtil::FormatTime(static_cast<int64_t>(frozen->second), true).c_str());
    }
    return out;
  };
  std::vector<im::ServerAddress> kept = filter(*list);
  std::vector<im::ServerAddress> kept_push = filter(*push_list);
  // With every address frozen, a frozen server is still better than none.
  if (kept.empty() && kept_push.empty()) return;
  *list = std::move(kept);
  *push_list = std::move(kept_push);
}

// An address stays frozen through its expiry second: frozen at 1000 for 60 s it gets expiry 1060,
// is kept at 1060 and removed at 1061. erase returns the next iterator, which lets the loop go on
// after a removal.
void ChannelSwitcher::RemoveExpiredFrozenIPs() {
  uint64_t now = NowWallSeconds();
  for (auto it = frozen_ips_.begin(); it != frozen_ips_.end();) {
    it = it->second < now ? frozen_ips_.erase(it) : std::next(it);
  }
}

// Makes the channel now but connects it from the timer, also when the delay is 0. The id is read
// before the channel moves into the task. The callback carries the id and not the task, so
// DoConnect simply does not find an attempt that was ended meanwhile. Once in the map the task
// counts as pending, which keeps the cycle open while delayed addresses wait.
uint32_t ChannelSwitcher::DelayToConnect(const im::ServerAddress& address, int64_t delay_ms, bool skip_ping) {
  ChannelPtr channel = channel_creator_(address.channel_type, true);
  uint32_t channel_id = channel->GetChannelID();
  auto task = std::make_unique<ConnectTask>(address, std::move(channel));
  task->timer()->Start(base::Location::FromName("DelayToConnect"), base::Milliseconds(delay_ms),
                       base::BindOnce(&ChannelSwitcher::DoConnect, weak_factory_.GetWeakPtr(), channel_id, skip_ping));
  connect_tasks_[channel_id] = std::move(task);
  return channel_id;
}

void ChannelSwitcher::DoConnect(uint32_t channel_id, bool skip_ping) {
  auto it = connect_tasks_.find(channel_id);
  if (it == connect_tasks_.end()) {
    NEROVA_LOG(kLogWarn, "connect interrupted|channel id:%u", channel_id);
    return;
  }
  const ChannelPtr& channel = it->second->channel();
  if (skip_ping) channel->SetSkipPing(true);
  const im::ServerAddress& address = it->second->address();
  channel->Connect(CommonUtil::MakeIPEndPoint(address.ip, address.port),
                   base::BindOnce(&ChannelSwitcher::OnConnectComplete, weak_factory_.GetWeakPtr()));
}

// Takes the result of one attempt and decides for the whole cycle. A failure with other tasks left
// only closes its own channel; tasks still waiting for their delay count too, so a first IP that
// fails early does not end the cycle. The last failure starts the next cycle or, at the limit, is
// reported. A success ends the race at once.
void ChannelSwitcher::OnConnectComplete(uint32_t channel_id, bool is_quic, int32_t code, const std::string& message) {
  // A new connection starts without the old session cookie.
  config_->SetSessionCookie(std::string());
  auto it = connect_tasks_.find(channel_id);
  if (it == connect_tasks_.end()) {
    NEROVA_LOG(kLogError, "Unexpect error");
    return;
  }
  it->second->timer()->Stop();
  // This copy keeps the channel for the code below after its task is erased.
  ChannelPtr channel = it->second->channel();
  connect_tasks_.erase(it);
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  auto reason = static_cast<uint32_t>(info->GetNumber(kInfoConnectReason));
  std::string reason_text = ConnectReasonToString(static_cast<int>(reason));
  auto cost_ms = static_cast<uint64_t>(GetSteadyClockElapsedMs(start_time_));
  auto init_cost = static_cast<uint32_t>(config_->GetNetworkInitializeCostTime());
  std::shared_ptr<EventReporter> report = EventReporter::Current();

  if (code != 0) {
    channel->Close();
    if (!connect_tasks_.empty()) return;
    // With the default limit of 6, failed cycles 1 to 5 each start another and the sixth is
    // reported, so 6 cycles run in all. A limit of 1 allows no second cycle. StartCycle can be
    // called directly because no task is left to abort.
    ++retry_count_;
    if (retry_count_ < MaxReconnectCount()) {
      StartCycle(reason, false);
      return;
    }
    retry_count_ = 0;
    // Must come before ReportResult: the delegate may start a new cycle from there, whose list
    // request uses the same http_requester_, and a test started afterwards would cancel that
    // request.
    StartConnectivityTest(code, message);
    report->ReportIMEvent(kEventConnectResult, code, message, reason_text, cost_ms, config_->GetNetworkIdentifier(),
                          init_cost, kReportLevel);
    if (first_channel_id_ != 0) {
      report->ReportIMEvent(kEventFirstIPResult, code, message, first_ip_.ToString(), 0, "", 0, kReportLevel);
    }
    ReportResult(code, message, channel);
    return;
  }

  // Taken out of the map first, so that a loser's result arriving during Close is not found and
  // cannot count as the last failure of the cycle.
  std::map<uint32_t, std::unique_ptr<ConnectTask>> losers = std::move(connect_tasks_);
  connect_tasks_.clear();
  for (auto& [id, task] : losers) {
    task->timer()->Stop();
    task->channel()->Close();
  }
  std::string server_ip = channel->GetServerAddress().ToString();
  uint16_t server_port = channel->GetPort();
  info->SetNumber(kInfoIsQuic, is_quic ? 1 : 0);
  info->SetString(kInfoServerIP, server_ip);
  info->SetNumber(kInfoServerPort, server_port);
  report->ReportIMEvent(kEventConnectResult, 0, message, reason_text, cost_ms, config_->GetNetworkIdentifier(),
                        init_cost, kReportLevel);
  if (info->GetNumber(kInfoQuicBindReported) != 0) {
    report->ReportIMEvent(kEventQuicBinding, static_cast<int32_t>(info->GetNumber(kInfoWifiBindError)),
                          info->GetString(kInfoBindErrorText), info->GetString(kInfoWifiInterface),
                          info->GetNumber(kInfoCellularBindError), info->GetString(kInfoCellularInterface), 0,
                          kReportLevel);
  }
  // When another address wins, no first-IP event is sent.
  if (channel_id == first_channel_id_) {
    report->ReportIMEvent(kEventFirstIPResult, 0, message, first_ip_.ToString(), 0, "", 0, kReportLevel);
  }
  std::string text = FormatString(
      "Connect to im server successfully|%s|retry count:%u|successful address:%s:%hu|choose channel cost "
      "time:%lldms|connect cost time:%lldms|ping cost time:%lldms",
      choice_text_.c_str(), retry_count_, server_ip.c_str(), server_port,
      static_cast<long long>(info->GetNumber(kInfoChooseCost)), static_cast<long long>(info->GetNumber(kInfoConnectCost)),
      static_cast<long long>(info->GetNumber(kInfoPingCost)));
  NEROVA_LOG(kLogInfo, "%s", text.c_str());
  report->ReportLogEvent(kLogInfo, text);
  // Reset only now, because the text above still shows the count.
  retry_count_ = 0;
  ReportResult(0, message, channel);
}

void ChannelSwitcher::ReportResult(int32_t code, const std::string& message, ChannelPtr channel) {
  // The cycle ends before the delegate hears of it: the delegate may start
  // the next cycle from inside the call.
  tried_sources_.clear();
  connecting_ = false;
  // Without a delegate the result goes nowhere, yet the cycle has ended.
  if (delegate_ != nullptr) delegate_->OnConnectComplete(code, message, std::move(channel));
}

// A configured 0 gives the default of 6, and values above 60 are held to 60. The minimum is taken
// in 64 bits before the cast: 4294967296 gives 60, where casting first would give 0.
uint32_t ChannelSwitcher::MaxReconnectCount() const {
  uint64_t configured = config_->GetServerConfigUInt64("network_max_reconnect_count");
  if (configured == 0) return kDefaultMaxReconnectCount;
  return static_cast<uint32_t>(std::min<uint64_t>(configured, kMaxReconnectCountLimit));
}

void ChannelSwitcher::PrintIPList(const std::vector<im::ServerAddress>& list, uint32_t source) {
  std::string text = FormatString("iplist by %s:<%s>", IPSourceToString(static_cast<int>(source)).c_str(),
                                  CommonUtil::ServerAddressListToString(list).c_str());
  choice_text_ += "|" + text;
  NEROVA_LOG(kLogInfo, "%s", text.c_str());
}

// ---- Frozen IPs ----

void ChannelSwitcher::FrozenIPAddress(const net::IPAddress& ip) {
  if (!ip.IsValid()) {
    NEROVA_LOG(kLogWarn, "frozen ip invalid");
    return;
  }
  // Only freezes still in force count when the pushed list is checked below.
  RemoveExpiredFrozenIPs();
  uint64_t duration = config_->GetServerConfigUInt64("network_ip_frozen_duration");
  if (duration == 0) duration = kDefaultIPFrozenSeconds;
  uint64_t expiry = NowWallSeconds() + duration;
  // Freezing an address again replaces its expiry, counted from now.
  frozen_ips_[ip] = expiry;
  NEROVA_LOG(kLogInfo, "ip:%s|ip_frozen_duration:%llus|expired_time:%s", ip.ToString().c_str(),
             static_cast<unsigned long long>(duration),
             CommonUtil::FormatTime(static_cast<int64_t>(expiry), true).c_str());

  // The pushed list is checked only while it is preferred or was the last source raced. One entry
  // that is not frozen keeps the preference; an empty pushed list passes the loop and switches it
  // off as well.
  if (!config_->IsForceUsePushIPList() && current_source_ != kSourceServerPush) return;
  for (const im::ServerAddress& entry : CurrentPushList()) {
    if (frozen_ips_.count(CommonUtil::ParseIPAddress(entry.ip)) == 0) return;
  }
  NEROVA_LOG_LIMITED(kLogWarn, "all push iplist has been frozen, temporarily disable iplist from server push");
  config_->SetForceUsePushIPList(false);
}

// ---- Connectivity test ----

void ChannelSwitcher::StartConnectivityTest(int32_t code, const std::string& message) {
  // IPv6 entries are passed over because an IPv6 literal would need brackets in the URL. No port
  // is given, so the request goes to the HTTP default, port 80. Without an IPv4 entry there is no
  // test, and its failure text is not reported either.
  std::string url = connectivity_test_url_;
  if (url.empty()) {
    for (const im::ServerAddress& entry : config_->GetHardcodeIPList()) {
      if (CommonUtil::ParseIPAddress(entry.ip).IsIPv4()) {
        url = "http://" + entry.ip + "/";
        break;
      }
    }
  }
  if (url.empty()) {
    NEROVA_LOG(kLogWarn, "no connectivity test address|error code:%d", code);
    return;
  }
  if (http_requester_->IsRunning()) http_requester_->Cancel();
  http_requester_->Get(url, base::BindOnce(&ChannelSwitcher::OnConnectivityTestResponse,
                                           weak_factory_.GetWeakPtr(), code, message, url));
}

// |code| and |message| are the connect failure, |status| is the HTTP result of the test.
// choice_text_ still describes the failed cycle, because StartCycle cancels a running test before
// it writes a new text.
void ChannelSwitcher::OnConnectivityTestResponse(int32_t code, std::string message, std::string url, int32_t status,
                                                 const im::basic::NQCopyOnWriteBuffer& body) {
  std::string answer(reinterpret_cast<const char*>(body.cdata()), std::min(body.size(), kMaxLoggedAnswerBytes));
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  std::string text = FormatString(
      "Failed to connect to im server|%s|error code:%d|error message:%s|request url: %s|http code:%d|response:%s|"
      "choose channel cost time:%lldms|connect cost time:%lldms|ping cost time:%lldms",
      choice_text_.c_str(), code, message.c_str(), UrlLogText(url).c_str(), status, answer.c_str(),
      static_cast<long long>(info->GetNumber(kInfoChooseCost)), static_cast<long long>(info->GetNumber(kInfoConnectCost)),
      static_cast<long long>(info->GetNumber(kInfoPingCost)));
  // Once per failed series of cycles; a server that breaks every connect
  // would otherwise add a line and a report each time.
  static LogRateLimiter limiter;
  // The limiter is static and so shared by all switchers of the process; the number of texts it
  // held back is added to the next one it lets through.
  uint64_t suppressed = 0;
  if (!limiter.Allow(&suppressed)) return;
  text = LogRateLimiter::WithSuppressedCount(std::move(text), suppressed);
  NEROVA_LOG(kLogWarn, "%s", text.c_str());
  EventReporter::Current()->ReportLogEvent(kLogWarn, text);
}
