// ChannelSwitcher: decides where the long connection connects to. For each
// open or reconnect it chooses an IP source (HTTP DNS, anycast, local DNS,
// the server's pushed list, the built-in list, the test or custom server
// lists, or HTTP DNS/anycast and local DNS at once), obtains that source's
// address list, drops addresses frozen after recent failures, and races one
// channel per address (TCP, or QUIC for an address marked so). The first
// channel that connects is handed to the delegate and the others are closed.
// When every channel of a cycle fails, the next cycle tries the next source,
// up to "network_max_reconnect_count" cycles; then the failure is reported.
//
// Created and owned by the long connection; lives and runs on the logic
// thread. Every callback it registers (HTTP answers, local-DNS answers, delay
// timers, channel connect results) is bound to a weak pointer, so work for a
// destroyed switcher is dropped.
//
// One cycle runs at a time: ChooseBestChannel while a cycle is pending ends
// that cycle first (its channels are closed, its list answers ignored).
#ifndef NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_H_
#define NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/network/channel/channel.h"
#include "core/network/dns/local_dns.h"
#include "core/network/http/http_requester.h"
#include "core/network/switcher/channel_switcher_delegate.h"
#include "core/network/switcher/connect_task.h"
#include "core/network/switcher/ip_list_request.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/ip_address.h"

class SystemConfig;

class ChannelSwitcher {
 public:
  // IP sources (texts from IPSourceToString).
  enum IPSource : uint32_t {
    kSourceHttpDns = 0,
    kSourceAnycast = 1,
    kSourceLocalDns = 2,
    kSourceServerPush = 3,
    kSourceHardCode = 4,
    kSourceTest = 5,
    kSourceCustomServer = 6,
    kSourceConcurrent = 7,
  };

  // Makes a channel: (use QUIC, is long connection). The default is
  // ChannelFactory::CreateChannel.
  using ChannelCreator = std::function<ChannelPtr(bool use_quic, bool is_long_connection)>;
  // Wall-clock seconds, for the expiry of frozen IPs.
  using WallClock = std::function<uint64_t()>;

  static constexpr int32_t kErrorEmptyIPList = 9516;
  // Delay of every address after the first when the first IP goes first.
  static constexpr int64_t kFirstIPHeadStartMs = 1000;
  static constexpr uint32_t kDefaultMaxReconnectCount = 6;
  static constexpr uint32_t kMaxReconnectCountLimit = 60;
  static constexpr uint64_t kDefaultIPFrozenSeconds = 60;
  // At most this many channels race in one cycle. Lists come from the
  // network (an anycast answer may hold up to 1000 entries) and every
  // address costs a socket at once; real lists hold a handful of servers.
  static constexpr std::size_t kMaxRaceAddresses = 16;
  // Bytes of the connectivity test's answer that are logged.
  static constexpr std::size_t kMaxLoggedAnswerBytes = 128;

  // |config| (null: the process-wide SystemConfig) must outlive the
  // switcher. |creator| null: ChannelFactory.
  explicit ChannelSwitcher(SystemConfig* config = nullptr, ChannelCreator creator = nullptr);
  ~ChannelSwitcher();
  ChannelSwitcher(const ChannelSwitcher&) = delete;
  ChannelSwitcher& operator=(const ChannelSwitcher&) = delete;

  // Stores or (null) clears the delegate.
  void SetDelegate(ChannelSwitcherDelegate* delegate) { delegate_ = delegate; }
  // Starts a cycle for connect reason |reason|: the initial source choice
  // when |is_initial|, else the next source after a failed cycle. A pending
  // cycle is ended first (see the class comment).
  void ChooseBestChannel(uint32_t reason, bool is_initial);
  // Freezes |ip| for "network_ip_frozen_duration" seconds (60 by default):
  // it is left out of the following lists unless nothing else is left. When
  // the pushed list is preferred and all of it is frozen, stops preferring it.
  void FrozenIPAddress(const net::IPAddress& ip);
  // Closes every pending attempt and ends the cycle; answers still in flight
  // are dropped when they arrive.
  void Cancel();

  bool IsConnecting() const { return connecting_; }
  std::size_t GetPendingTaskCount() const { return connect_tasks_.size(); }
  uint32_t GetRetryCount() const { return retry_count_; }
  // True while an HTTP request (address list or connectivity test) runs.
  bool IsHttpRequestRunning() const { return http_requester_->IsRunning(); }
  // The IP source chosen for the current (or last) cycle.
  uint32_t GetChosenSource() const { return chosen_source_; }

  // Tests: the clock of frozen IPs and the connectivity-test URL (by
  // default "http://<first IPv4 literal of the built-in list>/").
  void SetWallClockForTesting(WallClock clock) { wall_clock_ = std::move(clock); }
  void SetConnectivityTestUrlForTesting(const std::string& url) { connectivity_test_url_ = url; }

 private:
  // Choice of the source.
  uint32_t InitialChoice() const;
  uint32_t NextChoice();
  void BuildChoiceText(bool is_initial, uint32_t reason, uint32_t source);
  void StartCycle(uint32_t reason, bool is_initial);
  // Closes the pending cycle's channels and makes its list answers stale.
  void AbortPendingCycle();

  // Getting the lists (channel_switcher_lists.cc).
  std::shared_ptr<IPListRequest> NewRequest(bool is_concurrent, bool with_push_list);
  void RequestHttpDns(std::shared_ptr<IPListRequest> request);
  void OnHttpDNSResponse(std::shared_ptr<IPListRequest> request, uint64_t start_ms, int32_t code,
                         const im::basic::NQCopyOnWriteBuffer& body);
  void RequestAnycast(std::shared_ptr<IPListRequest> request);
  // |network_id|: the network identifier the request was made on.
  void OnAnycastResponse(std::shared_ptr<IPListRequest> request, std::string network_id, uint64_t start_ms,
                         int32_t code, const im::basic::NQCopyOnWriteBuffer& body);
  void RequestLocalDns(std::shared_ptr<IPListRequest> request);
  void OnLocalDnsResponse(std::shared_ptr<IPListRequest> request, std::vector<im::ServerAddress> list);
  void RequestLocalDnsOnly(uint32_t source);
  void OnLocalDnsOnlyResponse(uint64_t cycle_id, uint32_t source, uint64_t start_ms,
                              std::vector<im::ServerAddress> list);
  void RequestConcurrent();
  void OnListResult(const std::shared_ptr<IPListRequest>& request, uint32_t source);
  void OnListReady(uint64_t start_ms, bool with_push_list, std::vector<im::ServerAddress> list, uint32_t source);
  // True when an answer for |cycle_id| may still be used; logs "Has been
  // canceled" when not.
  bool IsCycleAlive(uint64_t cycle_id) const;
  std::vector<im::ServerAddress> CurrentPushList() const;

  // Racing (channel_switcher.cc).
  void ConnectIPList(std::vector<im::ServerAddress> list, std::vector<im::ServerAddress> push_list,
                     uint32_t source);
  void FilterFrozenIPList(std::vector<im::ServerAddress>* list, std::vector<im::ServerAddress>* push_list);
  // Drops the frozen IPs whose expiry second has passed.
  void RemoveExpiredFrozenIPs();
  uint32_t DelayToConnect(const im::ServerAddress& address, int64_t delay_ms, bool skip_ping);
  void DoConnect(uint32_t channel_id, bool skip_ping);
  void OnConnectComplete(uint32_t channel_id, bool is_quic, int32_t code, const std::string& message);
  void ReportResult(int32_t code, const std::string& message, ChannelPtr channel);
  void PrintIPList(const std::vector<im::ServerAddress>& list, uint32_t source);
  void StartConnectivityTest(int32_t code, const std::string& message);
  void OnConnectivityTestResponse(int32_t code, std::string message, std::string url, int32_t status,
                                  const im::basic::NQCopyOnWriteBuffer& body);
  uint32_t MaxReconnectCount() const;
  uint64_t NowWallSeconds() const;

  SystemConfig* const config_;
  ChannelCreator channel_creator_;
  WallClock wall_clock_;
  std::string connectivity_test_url_;

  ChannelSwitcherDelegate* delegate_ = nullptr;
  bool connecting_ = false;
  // Numbers the cycles; list answers carry the number of their cycle.
  uint64_t cycle_id_ = 0;
  uint64_t start_time_ = 0;
  std::set<uint32_t> tried_sources_;
  uint32_t current_source_ = 0;
  uint32_t chosen_source_ = 0;
  std::map<uint32_t, std::unique_ptr<ConnectTask>> connect_tasks_;
  std::map<net::IPAddress, uint64_t> frozen_ips_;
  uint32_t first_channel_id_ = 0;
  im::ServerAddress first_ip_;
  uint32_t retry_count_ = 0;
  // From HttpRequester::Create: the HTTP side the services installed.
  const std::unique_ptr<HttpRequester> http_requester_;
  LocalDns local_dns_;
  std::string choice_text_;

  base::WeakPtrFactory<ChannelSwitcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_H_
