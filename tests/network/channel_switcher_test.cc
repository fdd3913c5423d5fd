/*
 * Drives the channel switcher through whole connect cycles: choosing a source of server addresses,
 * fetching the list, racing channels to its addresses and reporting one result. The fixture gives
 * the switcher a factory for fake channels and keeps them in channels_, so a test decides when a
 * connect succeeds or fails. HTTP answers come from servers on this machine, so tests wait for
 * them with RunUntil and use FastForwardBy for delays. Settings go in as one JSON object built
 * from server_values_, and wall_seconds_ decides when a frozen address is usable again. The last
 * two tests race real TCP channels.
 */
#include "core/network/switcher/channel_switcher.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/util/common_util.h"
#include "core/model/settings/network_info.h"
#include "core/network/address/http_dns_codec.h"
#include "core/network/channel/channel_factory.h"
#include "core/storage/config/system_config.h"
#include "platform/base/time_delta.h"
#include "testing/server/address_list_answer.h"
#include "testing/server/server_bodies.h"
#include "testing/server/test_http_service.h"
#include "testing/server/test_service.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/task_environment.h"
#include "tests/network/loopback_peer.h"

namespace {

using im::ServerAddress;

// A channel whose connect the test completes by hand.
class FakeSwitchedChannel : public Channel {
 public:
  FakeSwitchedChannel(uint32_t id, bool is_quic) : id_(id), is_quic_(is_quic) {}
  void SetDelegate(ChannelDelegate*) override {}
  // Keeps the callback instead of running it, so the channel counts as connecting until Complete()
  // or Close(). A second call would replace the waiting callback.
  void Connect(const net::IPEndPoint& end_point, ConnectCallback callback) override {
    end_point_ = end_point;
    callback_ = std::move(callback);
    ++connect_calls_;
  }
  bool IsConnected() const override { return connected_; }
  // Drops the callback without running it: a closed channel leaves Connecting() and reports
  // nothing back to the switcher.
  void Close() override {
    closed_ = true;
    connected_ = false;
    callback_.Reset();
  }
  void TryWrite() override {}
  uint32_t GetChannelID() const override { return id_; }
  net::IPAddress GetServerAddress() const override { return end_point_.address(); }
  uint16_t GetPort() const override { return end_point_.port(); }
  void SetSkipPing(bool skip_ping) override { skip_ping_ = skip_ping; }

  // Runs the connect callback as the real channel would.
  void Complete(int32_t code) {
    // Guards against running an empty callback, as happens after Close() or a first Complete().
    // The failed assertion leaves this method; the calling test goes on.
    ASSERT_FALSE(callback_.is_null()) << "channel " << id_ << " is not connecting";
    // Set before the callback runs, so that code called from it already sees the right
    // IsConnected().
    connected_ = code == 0;
    std::move(callback_).Run(id_, is_quic_, code, code == 0 ? "ok" : "refused");
  }
  bool connecting() const { return !callback_.is_null(); }
  std::string Target() const { return end_point_.address().ToString() + ":" + std::to_string(end_point_.port()); }

  const uint32_t id_;
  const bool is_quic_;
  net::IPEndPoint end_point_;
  ConnectCallback callback_;
  int connect_calls_ = 0;
  bool closed_ = false;
  bool connected_ = false;
  bool skip_ping_ = false;
};

struct SwitchResult {
  int32_t code;
  std::string message;
  ChannelPtr channel;
};

class RecordingSwitcherDelegate : public ChannelSwitcherDelegate {
 public:
  void OnConnectComplete(int32_t code, const std::string& message, ChannelPtr channel) override {
    // Outcomes are appended and not overwritten, so a size of 1 shows that a cycle reported once.
    // The stored ChannelPtr lets a test look at the channel after the callback has returned.
    results.push_back({code, message, std::move(channel)});
  }
  std::vector<SwitchResult> results;
};

// A slow HTTP DNS service at "/d" (answers only once released) and the
// connectivity-test target at "/", on 127.0.0.1. The regular HTTP DNS and
// anycast answers come from the test service's HTTP side.
class SlowServer {
 public:
  SlowServer() {
    server_.set_keep_alive_max_count(1);
    server_.Get("/d", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Counted before the wait, so a test can tell that the request has arrived while its answer
      // is still held back. The wait releases mutex_, which lets SetStall() and the counter
      // methods in.
      ++http_dns_requests_;
      // Gives up after ten seconds even if nobody releases the answer. The body is read after the
      // wait, so it may still be set while the request hangs.
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return !stall_; });
      res.set_content(http_dns_body_, "text/plain");
    });
    server_.Post("/anycast", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++anycast_requests_;
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return !stall_; });
      res.set_content(anycast_body_, "application/octet-stream");
    });
    server_.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      ++connectivity_requests_;
      res.set_content("reachable", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The port is bound before the thread starts, so port_ is set once and Base() needs no lock.
    // The loop below waits for the server to run, because stop() has no effect on a server that is
    // not running yet and the join in the destructor would then hang.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~SlowServer() {
    // Releases waiting handlers first; otherwise the shutdown would have to sit out their
    // ten-second wait before join() returns.
    SetStall(false);
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The HTTP DNS answer for |ips| ("a;b"), enciphered under |key|.
  void SetHttpDnsIPs(const std::string& ips, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The body is enciphered here and sent as it is, so the key must be the one the switcher
    // deciphers with, which the tests get from Key().
    http_dns_body_ = HttpDnsCodec::EncodeDomain(ips, key);
  }
  void SetAnycastAnswer(const nerova::testing::AddressListAnswer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    anycast_body_ = nerova::testing::ServerBodies::AddressListFrame(answer);
  }
  void SetStall(bool stall) {
    std::lock_guard<std::mutex> lock(mutex_);
    stall_ = stall;
    cv_.notify_all();
  }
  int http_dns_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return http_dns_requests_;
  }
  int anycast_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return anycast_requests_;
  }
  // Atomic because a server thread increments it without mutex_ while tests read it directly.
  std::atomic<int> connectivity_requests_{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stall_ = false;
  int http_dns_requests_ = 0;
  std::string http_dns_body_;
  int anycast_requests_ = 0;
  std::string anycast_body_;
};

// Puts a backslash before quotes and backslashes, so a value that is itself JSON can sit inside a
// JSON string: {"port":7001} turns into {\"port\":7001}.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

class ChannelSwitcherTest : public testing::Test {
 public:
  ChannelSwitcherTest() {
    config_.SetFileWriter([](const std::string&, std::string_view) { return true; });
    // The server has to run before the URLs below are built, since they contain its port. A
    // constructor cannot use the ASSERT macros, which return from the function, so this is an
    // EXPECT.
    EXPECT_TRUE(http_.Start());
    // Every address the switcher may look at is on this machine.
    server_values_ = {
        {"network_http_dns_address", HttpDnsUrl()},
        {"network_anycast_address", "http://127.0.0.1:" + std::to_string(http_.port()) + "/anycast"},
        {"network_long_connection_domain", R"({"ipv4":"127.0.0.9","port":7001})"},
        {"network_hardcode_ip_list", R"({"ipv4":[{"ip":"127.0.0.8","port":7002}]})"},
    };
    ApplyServerConfig();
  }

  // Changes one key and sends the whole map again, so values set earlier in a test stay in force.
  void SetServerValue(const std::string& key, const std::string& value) {
    server_values_[key] = value;
    ApplyServerConfig();
  }
  void ApplyServerConfig() {
    std::string json = "{";
    for (const auto& [key, value] : server_values_) {
      if (json.size() > 1) json += ",";
      json += "\"" + key + "\":\"" + Escape(value) + "\"";
    }
    json += "}";
    config_.SetServerConfig(++config_version_, json, 0);
  }

  // A switcher whose channels are FakeChannels kept in channels_.
  std::unique_ptr<ChannelSwitcher> MakeSwitcher() {
    // The fixture keeps its own shared pointer to each fake, so a test can still check a channel
    // that the switcher has let go. Ids count up from 1001 and the second flag is ignored.
    auto switcher = std::make_unique<ChannelSwitcher>(&config_, [this](bool use_quic, bool) {
      auto channel = std::make_shared<FakeSwitchedChannel>(++next_channel_id_, use_quic);
      channels_.push_back(channel);
      return channel;
    });
    switcher->SetDelegate(&delegate_);
    // Tests move this clock by adding to wall_seconds_; FastForwardBy() moves the delays of posted
    // tasks and leaves the member as it is.
    switcher->SetWallClockForTesting([this] { return wall_seconds_; });
    switcher->SetConnectivityTestUrlForTesting(server_.Base() + "/");
    return switcher;
  }

  std::vector<std::shared_ptr<FakeSwitchedChannel>> Connecting() const {
    std::vector<std::shared_ptr<FakeSwitchedChannel>> out;
    for (const auto& channel : channels_) {
      if (channel->connecting()) out.push_back(channel);
    }
    return out;
  }
  std::vector<std::string> ConnectingTargets() const {
    std::vector<std::string> out;
    for (const auto& channel : Connecting()) out.push_back(channel->Target());
    return out;
  }
  // Runs until some channel is connecting or a result came.
  bool RunUntilConnectingOrResult() {
    // A result counts as well because a cycle can end without making a connecting channel, as with
    // empty address lists; true therefore does not promise that Connecting() has an entry.
    return env_.RunUntil([this] { return !Connecting().empty() || !delegate_.results.empty(); });
  }
  void FailAllConnecting() {
    // Connecting() returns a copy, which matters because a failure can start new channels that are
    // appended to channels_. Those are not failed in the same pass.
    for (const auto& channel : Connecting()) channel->Complete(-1);
  }
  std::string Key() const { return config_.GetHttpDNSKey(); }
  std::string HttpDnsUrl() const { return "http://127.0.0.1:" + std::to_string(http_.port()) + "/d?id=1"; }

  base::test::TaskEnvironment env_;
  nerova::testing::TestHttpService http_;
  SlowServer server_;
  SystemConfig config_;
  nerova::testing::DataReportRecorder recorder_;
  RecordingSwitcherDelegate delegate_;
  std::map<std::string, std::string> server_values_;
  uint64_t config_version_ = 0;
  std::vector<std::shared_ptr<FakeSwitchedChannel>> channels_;
  uint32_t next_channel_id_ = 1000;
  uint64_t wall_seconds_ = 1'700'000'000;
};

TEST_F(ChannelSwitcherTest, InitialChoiceFollowsTheRules) {
  struct Case {
    const char* name;
    std::function<void(SystemConfig*, ChannelSwitcherTest*)> setup;
    uint32_t expected;
  };
  // Several cases switch on more than one rule and so show which one wins: a valid pushed list
  // beats anycast under QUIC, QUIC beats the concurrent request, and a custom server beats an
  // ip_type of 2.
  const Case cases[] = {
      {"defaults: concurrent", [](SystemConfig*, ChannelSwitcherTest*) {}, ChannelSwitcher::kSourceConcurrent},
      {"concurrent off, anycast off: http dns",
       [](SystemConfig*, ChannelSwitcherTest* t) { t->SetServerValue("network_enable_concurrent_request_iplist", "0"); },
       ChannelSwitcher::kSourceHttpDns},
      {"concurrent off, anycast on: anycast",
       [](SystemConfig* c, ChannelSwitcherTest* t) {
         t->SetServerValue("network_enable_concurrent_request_iplist", "0");
         c->SetAnycastEnabled(true);
       },
       ChannelSwitcher::kSourceAnycast},
      {"quic enabled: anycast even with concurrent on",
       [](SystemConfig* c, ChannelSwitcherTest*) { c->SetQuicChannelEnabled(true); }, ChannelSwitcher::kSourceAnycast},
      {"valid pushed list",
       [](SystemConfig* c, ChannelSwitcherTest*) {
         c->SetQuicChannelEnabled(true);
         c->SetPushIPList(c->GetNetworkIdentifier(), {ServerAddress("127.0.0.5", 7005)}, false, 600);
       },
       ChannelSwitcher::kSourceServerPush},
      {"ipv6 preferred: local dns",
       [](SystemConfig* c, ChannelSwitcherTest*) {
         c->SetPushIPList(c->GetNetworkIdentifier(), {ServerAddress("127.0.0.5", 7005)}, false, 600);
         im::NetworkInfo info;
         info.ip_type = 2;
         c->SetNetworkInfo(info);
       },
       ChannelSwitcher::kSourceLocalDns},
      {"custom server first",
       [](SystemConfig* c, ChannelSwitcherTest*) {
         im::NetworkInfo info;
         info.ip_type = 2;
         c->SetNetworkInfo(info);
         im::ServerInfoSetting custom;
         custom.localdns_longconnection_address_list = {ServerAddress("127.0.0.9", 7001)};
         c->SetCustomServerInfo(custom);
       },
       ChannelSwitcher::kSourceCustomServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so what an earlier one set is undone first. The concurrent key
    // has to leave server_values_ too, or ApplyServerConfig() would send it again.
    config_.Reset();
    config_.SetCustomServerInfo(im::ServerInfoSetting());
    config_.SetNetworkInfo(im::NetworkInfo());
    config_.SetQuicChannelEnabled(false);
    config_.SetAnycastEnabled(false);
    server_values_.erase("network_enable_concurrent_request_iplist");
    ApplyServerConfig();
    c.setup(&config_, this);
    auto switcher = MakeSwitcher();
    switcher->ChooseBestChannel(0, true);
    EXPECT_EQ(switcher->GetChosenSource(), c.expected);
    EXPECT_TRUE(switcher->IsConnecting());
    // The source is picked inside ChooseBestChannel(), so no task has to run before the checks.
    // Cancelling ends the cycle before the switcher is destroyed.
    switcher->Cancel();
  }
}

TEST_F(ChannelSwitcherTest, RetriesCycleThroughTheSourcesOverRealHttpDns) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  SetServerValue("network_max_reconnect_count", "5");
  http_.SetHttpDnsAnswer({"127.0.0.7"});
  auto switcher = MakeSwitcher();
  std::vector<uint32_t> sources;
  std::vector<std::vector<std::string>> targets;
  switcher->ChooseBestChannel(2, true);
  // The fifth failure ends the loop by bringing a result; the limit of 10 stops it if no result
  // comes. The source is noted first because failing the channels already moves the switcher to
  // the next one.
  for (int cycle = 0; cycle < 10 && delegate_.results.empty(); ++cycle) {
    sources.push_back(switcher->GetChosenSource());
    ASSERT_TRUE(RunUntilConnectingOrResult());
    env_.FastForwardBy(base::Milliseconds(ChannelSwitcher::kFirstIPHeadStartMs));
    targets.push_back(ConnectingTargets());
    FailAllConnecting();
    env_.RunUntilIdle();
  }
  // The targets below tie the numbers to sources: 0 is HTTP DNS, 2 is local DNS and 4 is the
  // hard-coded list, after which the round begins again at 0.
  EXPECT_EQ(sources, (std::vector<uint32_t>{0, 2, 4, 0, 2}));
  // The HTTP DNS query carried the enciphered domain; the answer's IP went
  // out with both default ports (the region gives none).
  EXPECT_FALSE(http_.last_dns_domain().empty());
  EXPECT_EQ(targets[0], (std::vector<std::string>{"127.0.0.7:8080", "127.0.0.7:80"}));
  EXPECT_EQ(targets[1], (std::vector<std::string>{"127.0.0.9:7001"}));
  EXPECT_EQ(targets[2], (std::vector<std::string>{"127.0.0.8:7002"}));
  // Five cycles, then the failure, once, after the connectivity test.
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, -1);
  EXPECT_FALSE(switcher->IsConnecting());
  EXPECT_EQ(switcher->GetRetryCount(), 0u);
  // The request arrives on a server thread, possibly after the result, so the count has to be
  // waited for.
  ASSERT_TRUE(env_.RunUntil([&] { return server_.connectivity_requests_ > 0; }));
  auto events = recorder_.im_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event_type, 3u);
  // This text belongs to the 2 passed to ChooseBestChannel() at the start; the reason for the
  // switch is carried through the retries into the report.
  EXPECT_EQ(events.back().extra_text, "packet send timeout");
}

TEST_F(ChannelSwitcherTest, ReconnectCountIsBounded) {
  struct Case {
    const char* value;
    size_t cycles;
  };
  // 1 is used as given and 100 is cut to 60, the upper bound.
  for (const Case& c : {Case{"1", 1}, Case{"100", 60}}) {
    SCOPED_TRACE(c.value);
    delegate_.results.clear();
    // Pushed list first, then the hard-coded list only: no HTTP in the loop.
    SetServerValue("network_max_reconnect_count", c.value);
    config_.SetPushIPList(config_.GetNetworkIdentifier(), {ServerAddress("127.0.0.5", 7005)}, false, 600);
    SetServerValue("network_http_dns_address", "not a url");
    SetServerValue("network_long_connection_domain", R"({"ipv4":"127.0.0.9","port":7001})");
    auto switcher = MakeSwitcher();
    size_t cycles = 0;
    switcher->ChooseBestChannel(0, true);
    // The limit of 100 lies above the expected 60, so a missing bound would show as a wrong count
    // and not as an endless loop.
    while (delegate_.results.empty() && cycles < 100) {
      ++cycles;
      ASSERT_TRUE(RunUntilConnectingOrResult());
      FailAllConnecting();
      env_.RunUntilIdle();
    }
    EXPECT_EQ(cycles, c.cycles);
    ASSERT_EQ(delegate_.results.size(), 1u);
  }
}

TEST_F(ChannelSwitcherTest, EmptyHttpDnsFallsBackToLocalDnsThenTheBuiltInList) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  http_.SetHttpDnsAnswer({});
  // An empty name resolves to nothing, without asking any server.
  SetServerValue("network_long_connection_domain", R"({"ipv4":"","port":7001})");
  config_.SetPushIPList("other network", {}, false, 600);
  config_.SetPushIPList(config_.GetNetworkIdentifier(), {ServerAddress("127.0.0.5", 7005)}, false, 600);
  // A pushed list exists but is not to be used first.
  config_.SetNetworkInfo(im::NetworkInfo());
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  EXPECT_EQ(switcher->GetChosenSource(), ChannelSwitcher::kSourceHttpDns);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  // The hard-coded address leads and the pushed one is added behind it, and the recorded source
  // name joins the two with a plus sign in the same order.
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.8:7002", "127.0.0.5:7005"}));
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(1001), "hard code+server push");
}

TEST_F(ChannelSwitcherTest, FirstIPGoesFirstAndTheRestFollowOnce) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  config_.SetFirstIPPrior(true);
  http_.SetHttpDnsAnswer({"127.0.0.2", "127.0.0.3"});
  auto switcher = MakeSwitcher();
  // The pushed list shares an address with the answer.
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.3", 8080), ServerAddress("127.0.0.4", 8080)}, false, 600);
  config_.SetNetworkInfo(im::NetworkInfo());  // the pushed list is kept, but not preferred
  switcher->ChooseBestChannel(0, true);
  ASSERT_EQ(switcher->GetChosenSource(), ChannelSwitcher::kSourceHttpDns);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.2:8080"}));
  // One millisecond short of the head start the first address is still alone; the next step
  // reaches 1000 ms and releases the rest.
  env_.FastForwardBy(base::Milliseconds(999));
  EXPECT_EQ(Connecting().size(), 1u);
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.2:8080", "127.0.0.2:80", "127.0.0.3:8080",
                                                           "127.0.0.3:80", "127.0.0.4:8080"}));
  // The first IP wins: data events 3 and 12, the others closed.
  std::shared_ptr<FakeSwitchedChannel> first = Connecting().front();
  first->Complete(0);
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, 0);
  EXPECT_EQ(delegate_.results[0].channel.get(), first.get());
  for (const auto& channel : channels_) EXPECT_EQ(channel->closed_, channel != first);
  std::vector<uint32_t> types;
  for (const auto& event : recorder_.im_events()) types.push_back(event.event_type);
  // Event 3 reports the connect; 12 comes with it because the address that was given the head
  // start won. Its text is the winner with its port.
  EXPECT_EQ(types, (std::vector<uint32_t>{3, 12}));
  EXPECT_EQ(recorder_.im_events()[1].extra_text, "127.0.0.2:8080");
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(1001), "http dns+server push");
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(1003), "127.0.0.2");
  EXPECT_EQ(switcher->GetPendingTaskCount(), 0u);
}

TEST_F(ChannelSwitcherTest, FirstIPWithTheBuiltInListStartsEverythingAtOnce) {
  config_.SetFirstIPPrior(true);
  SetServerValue("network_hardcode_ip_list",
                 R"({"ipv4":[{"ip":"127.0.0.8","port":7002},{"ip":"127.0.0.9","port":7002}]})");
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.5", 7005), ServerAddress("127.0.0.6", 7006)}, false, 600);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_EQ(switcher->GetChosenSource(), ChannelSwitcher::kSourceServerPush);
  env_.RunUntilIdle();
  // The pushed list's first IP goes first, without its ping (no
  // "network_ping_flag"); the next one a second later, with it.
  ASSERT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.5:7005"}));
  EXPECT_TRUE(Connecting().front()->skip_ping_);
  env_.FastForwardBy(base::Milliseconds(ChannelSwitcher::kFirstIPHeadStartMs));
  ASSERT_EQ(Connecting().size(), 2u);
  EXPECT_FALSE(Connecting().back()->skip_ping_);

  // Next cycle: HTTP DNS (no usable URL) and local DNS (nothing) give way to
  // the built-in list, which starts every address at once.
  SetServerValue("network_http_dns_address", "not a url");
  SetServerValue("network_long_connection_domain", R"({"ipv4":"","port":7001})");
  // Failing both addresses ends the cycle, and the switcher moves on by itself to the next source.
  FailAllConnecting();
  ASSERT_TRUE(RunUntilConnectingOrResult());
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(1001), "hard code+server push");
  EXPECT_EQ(ConnectingTargets(),
            (std::vector<std::string>{"127.0.0.8:7002", "127.0.0.9:7002", "127.0.0.5:7005", "127.0.0.6:7006"}));
  Connecting().back()->Complete(0);
  // No first IP in this cycle: data event 3 only.
  std::vector<uint32_t> types;
  for (const auto& event : recorder_.im_events()) types.push_back(event.event_type);
  EXPECT_EQ(types, (std::vector<uint32_t>{3}));
}

TEST_F(ChannelSwitcherTest, FrozenIPsAreSkippedUntilTheyExpire) {
  SetServerValue("network_ip_frozen_duration", "30");
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.5", 7005), ServerAddress("127.0.0.6", 7006)}, false, 600);
  auto switcher = MakeSwitcher();
  // A freeze names an IP without a port and takes the wall clock at this moment as its start, so
  // it is set before the cycle that has to skip it.
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.5"));
  switcher->ChooseBestChannel(0, true);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.6:7006"}));
  switcher->Cancel();

  // With every address frozen, they are used anyway.
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.6"));
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.5:7005", "127.0.0.6:7006"}));
  switcher->Cancel();

  // Freezing again moves the expiry: 127.0.0.6 until +40, 127.0.0.5 until
  // +30. An address is frozen through its expiry second.
  wall_seconds_ += 10;
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.6"));
  wall_seconds_ += 21;
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.5:7005"}));
  switcher->Cancel();
  wall_seconds_ += 10;
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.5:7005", "127.0.0.6:7006"}));
}

TEST_F(ChannelSwitcherTest, AllPushedAddressesFrozenStopsPreferringThePushedList) {
  // The true asks for forced use of the list, which holds as long as one of its addresses is not
  // frozen; the second freeze below leaves none.
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.5", 7005), ServerAddress("127.0.0.6", 7006)}, true, 600);
  ASSERT_TRUE(config_.IsForceUsePushIPList());
  auto switcher = MakeSwitcher();
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.5"));
  EXPECT_TRUE(config_.IsForceUsePushIPList());
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.6"));
  EXPECT_FALSE(config_.IsForceUsePushIPList());
}

TEST_F(ChannelSwitcherTest, AnExpiredFreezeDoesNotCountWhenThePushedListIsChecked) {
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.5", 7005), ServerAddress("127.0.0.6", 7006)}, true, 600);
  auto switcher = MakeSwitcher();
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.5"));
  // Long after its 60 s have passed, the first address is usable again.
  wall_seconds_ += 120;
  // Counting the expired entry would make both addresses look frozen and end the forced use, as in
  // the test before. Here one usable address remains.
  switcher->FrozenIPAddress(CommonUtil::ParseIPAddress("127.0.0.6"));
  EXPECT_TRUE(config_.IsForceUsePushIPList());
}

TEST_F(ChannelSwitcherTest, AnycastAnswerOverHttpIsCachedAndSwitchesQuicOff) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  config_.SetAnycastEnabled(true);
  config_.SetQuicChannelEnabled(true);
  nerova::testing::AddressListAnswer answer;
  answer.tcp = {ServerAddress("127.0.0.2", 7100), ServerAddress("127.0.0.3", 7101)};
  answer.cache_seconds = 3600;
  http_.SetAnycastAnswer(answer);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_EQ(switcher->GetChosenSource(), ChannelSwitcher::kSourceAnycast);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.2:7100", "127.0.0.3:7101"}));
  // TCP entries only: QUIC is off for the following cycles.
  EXPECT_FALSE(config_.IsQuicChannelEnabled());
  nerova::testing::AddressListRequest request = http_.last_anycast_request();
  EXPECT_EQ(request.version, 20u);
  EXPECT_EQ(request.number, "0");
  // Taken from the request, which went out while QUIC was still on, so it is true although the
  // answer has switched QUIC off since.
  EXPECT_TRUE(request.want_quic);
  // The next cycle uses the cached answer without asking again.
  switcher->Cancel();
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  EXPECT_EQ(ConnectingTargets().size(), 2u);
  // Still 1 after two cycles, so the targets of the second came from the cached answer.
  EXPECT_EQ(http_.anycast_requests(), 1u);
}

TEST_F(ChannelSwitcherTest, AnycastAnswerIsCachedForTheNetworkItWasAskedOn) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  config_.SetAnycastEnabled(true);
  nerova::testing::AddressListAnswer answer;
  answer.tcp = {ServerAddress("127.0.0.2", 7100)};
  answer.cache_seconds = 3600;
  server_.SetAnycastAnswer(answer);
  // Holding the answer back leaves time to change the network between the request and its answer.
  server_.SetStall(true);
  SetServerValue("network_anycast_address", server_.Base() + "/anycast");
  im::NetworkInfo network;
  network.network_status = 2;
  network.network_id = "home";
  config_.SetNetworkInfo(network);
  // Noted now because GetNetworkIdentifier() follows the current network and gives another value
  // after the move.
  const std::string asked_on = config_.GetNetworkIdentifier();
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_TRUE(env_.RunUntil([&] { return server_.anycast_requests() == 1; }));
  // The device moves to another network before the answer comes.
  network.network_id = "office";
  config_.SetNetworkInfo(network);
  server_.SetStall(false);
  // The end of the request and the handling of its answer are separate steps, so the queued tasks
  // run as well before the lists are checked.
  ASSERT_TRUE(env_.RunUntil([&] { return !switcher->IsHttpRequestRunning(); }));
  env_.RunUntilIdle();
  EXPECT_EQ(config_.GetAnycastIPList(asked_on).size(), 1u);
  EXPECT_TRUE(config_.GetAnycastIPList(config_.GetNetworkIdentifier()).empty());
}

TEST_F(ChannelSwitcherTest, EmptyAnycastAnswerChangesNothingAndFallsBack) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  config_.SetAnycastEnabled(true);
  config_.SetQuicChannelEnabled(true);
  // Preset to 5 so that an overwrite by the empty answer would be seen below.
  config_.SetDualSocketControlBits(5);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  // Local DNS took over.
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.9:7001"}));
  EXPECT_TRUE(config_.IsQuicChannelEnabled());
  EXPECT_EQ(config_.GetDualSocketControlBits(), 5u);
}

TEST_F(ChannelSwitcherTest, ConcurrentRequestTakesTheFirstNonEmptyAnswer) {
  // HTTP DNS is slow; local DNS answers first and wins.
  server_.SetHttpDnsIPs("127.0.0.7", Key());
  server_.SetStall(true);
  SetServerValue("network_http_dns_address", server_.Base() + "/d?id=1");
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_EQ(switcher->GetChosenSource(), ChannelSwitcher::kSourceConcurrent);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.9:7001"}));
  // The later HTTP DNS answer is ignored.
  server_.SetStall(false);
  ASSERT_TRUE(env_.RunUntil([&] { return !switcher->IsHttpRequestRunning(); }));
  env_.RunUntilIdle();
  // channels_ keeps closed channels too, so a size of 1 shows that the late answer made none at
  // all.
  EXPECT_EQ(channels_.size(), 1u);
}

TEST_F(ChannelSwitcherTest, ConcurrentRequestWithTwoEmptyAnswersUsesTheBuiltInList) {
  http_.SetHttpDnsAnswer({});
  SetServerValue("network_long_connection_domain", R"({"ipv4":"","port":7001})");
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  // Waits for the HTTP request as well as for a channel, so both empty answers are in before the
  // targets are checked and a second start from the built-in list would show.
  ASSERT_TRUE(env_.RunUntil([&] { return !Connecting().empty() && !switcher->IsHttpRequestRunning(); }));
  env_.RunUntilIdle();
  EXPECT_EQ(ConnectingTargets(), (std::vector<std::string>{"127.0.0.8:7002"}));
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(1001), "hard code");
}

TEST_F(ChannelSwitcherTest, CancelDropsLateAnswers) {
  SetServerValue("network_enable_concurrent_request_iplist", "0");
  server_.SetHttpDnsIPs("127.0.0.7", Key());
  server_.SetStall(true);
  SetServerValue("network_http_dns_address", server_.Base() + "/d?id=1");
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  // The request has to be at the server before the cancel; otherwise no answer would be under way
  // to drop.
  ASSERT_TRUE(env_.RunUntil([&] { return server_.http_dns_requests() == 1; }));
  switcher->Cancel();
  EXPECT_FALSE(switcher->IsConnecting());
  server_.SetStall(false);
  // The answer arrives and is dropped: no channel, no result.
  ASSERT_TRUE(env_.RunUntil([&] { return !switcher->IsHttpRequestRunning(); }));
  env_.RunUntilIdle();
  EXPECT_TRUE(channels_.empty());
  EXPECT_TRUE(delegate_.results.empty());
}

TEST_F(ChannelSwitcherTest, LateLocalDnsAnswerOfAnEndedCycleIsIgnoredByTheNextCycle) {
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {ServerAddress("127.0.0.9", 7001)};
  config_.SetCustomServerInfo(custom);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  // Cancelled before any queued task has run, so the first lookup's answer arrives while the
  // second cycle is live.
  switcher->Cancel();
  switcher->ChooseBestChannel(0, true);
  // The lookups run in order on one thread: when the second answer is in,
  // the first one has been handled too.
  ASSERT_TRUE(RunUntilConnectingOrResult());
  env_.RunUntilIdle();
  // Both answers came back; only the live cycle's made a channel.
  EXPECT_EQ(channels_.size(), 1u);
}

TEST_F(ChannelSwitcherTest, ChooseBestChannelWhilePendingEndsThePendingCycle) {
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.5", 7005), ServerAddress("127.0.0.6", 7006)}, false, 600);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  std::vector<std::shared_ptr<FakeSwitchedChannel>> first_cycle = Connecting();
  ASSERT_EQ(first_cycle.size(), 2u);
  switcher->ChooseBestChannel(1, true);
  for (const auto& channel : first_cycle) EXPECT_TRUE(channel->closed_);
  env_.RunUntilIdle();
  ASSERT_EQ(Connecting().size(), 2u);
  // One task for each of the two new channels; tasks left over from the first cycle would raise
  // the count.
  EXPECT_EQ(switcher->GetPendingTaskCount(), 2u);
  Connecting().front()->Complete(0);
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, 0);
}

TEST_F(ChannelSwitcherTest, EmptyListsReport9516WithAnUnconnectedChannel) {
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {ServerAddress("127.0.0.9", 7001)};
  config_.SetCustomServerInfo(custom);
  // The domain setting is emptied although a custom address is set; the cycle then still has no
  // address and ends with 9516 instead of moving on to another source.
  SetServerValue("network_long_connection_domain", R"({"ipv4":"","port":7001})");
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  ASSERT_TRUE(RunUntilConnectingOrResult());
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, 9516);
  EXPECT_EQ(delegate_.results[0].message, "iplist by custom server is empty");
  // A failure also hands over a channel, so a receiver gets an object and not null, but one that
  // is not connected. The check comes first because the next line dereferences it.
  ASSERT_NE(delegate_.results[0].channel, nullptr);
  EXPECT_FALSE(delegate_.results[0].channel->IsConnected());
  EXPECT_FALSE(switcher->IsConnecting());
}

TEST_F(ChannelSwitcherTest, LongListsAreCutBeforeRacing) {
  std::vector<ServerAddress> many;
  for (int i = 0; i < 40; ++i) many.emplace_back("127.0.1." + std::to_string(i + 1), 7000);
  config_.SetPushIPList(config_.GetNetworkIdentifier(), many, false, 600);
  auto switcher = MakeSwitcher();
  switcher->ChooseBestChannel(0, true);
  env_.RunUntilIdle();
  EXPECT_EQ(Connecting().size(), ChannelSwitcher::kMaxRaceAddresses);
}

// Real TCP channels over loopback: one address refuses, one accepts; the
// accepting one is delivered once and nothing is left pending.
TEST_F(ChannelSwitcherTest, RacesRealTcpChannels) {
  uint16_t refusing_port = nerova::testing::UnusedLoopbackPort();
  nerova::testing::LoopbackListener accepting;
  ASSERT_TRUE(accepting.ok());
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.1", refusing_port), ServerAddress("127.0.0.1", accepting.port())},
                        false, 600);
  // Declared before the switcher, whose factory holds a reference to it. The channels are kept in
  // creation order, so made[0] is the one for the refusing port.
  std::vector<ChannelPtr> made;
  ChannelSwitcher switcher(&config_, [&made](bool use_quic, bool is_long_connection) {
    ChannelPtr channel = ChannelFactory::GetInstance()->CreateChannel(use_quic, is_long_connection);
    // No server here answers the ping.
    channel->SetSkipPing(true);
    made.push_back(channel);
    return channel;
  });
  switcher.SetDelegate(&delegate_);
  switcher.ChooseBestChannel(0, true);
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_.results.empty(); }));
  // Keeps running after the result, so that a second report or a leftover task would be caught by
  // the checks below.
  env_.RunUntilIdle();
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, 0);
  EXPECT_EQ(delegate_.results[0].channel->GetPort(), accepting.port());
  EXPECT_TRUE(delegate_.results[0].channel->IsConnected());
  ASSERT_EQ(made.size(), 2u);
  EXPECT_FALSE(made[0]->IsConnected());
  EXPECT_EQ(switcher.GetPendingTaskCount(), 0u);
  EXPECT_FALSE(switcher.IsConnecting());
  // Closes the connection while the local listener still exists; delegate_ belongs to the fixture
  // and would hold the channel longer.
  delegate_.results[0].channel->Close();
}

// The channels the product makes (ChannelFactory, with the "OS.Hello"
// ping) against the test service, which answers the ping; the refused
// address loses, and the winner's address is recorded for the reports.
TEST_F(ChannelSwitcherTest, RacesFactoryChannelsThatPingTheTestService) {
  nerova::testing::TestService service;
  ASSERT_TRUE(service.Start());
  uint16_t refusing_port = nerova::testing::UnusedLoopbackPort();
  config_.SetPushIPList(config_.GetNetworkIdentifier(),
                        {ServerAddress("127.0.0.1", refusing_port), ServerAddress("127.0.0.1", service.sso_port())},
                        false, 600);
  ChannelSwitcher switcher(&config_);
  switcher.SetDelegate(&delegate_);
  switcher.ChooseBestChannel(9, true);
  ASSERT_TRUE(env_.RunUntil([&] { return !delegate_.results.empty(); }));
  env_.RunUntilIdle();
  ASSERT_EQ(delegate_.results.size(), 1u);
  EXPECT_EQ(delegate_.results[0].code, 0);
  EXPECT_EQ(delegate_.results[0].channel->GetPort(), service.sso_port());
  EXPECT_GE(service.pings_seen(), 1u);
  std::shared_ptr<RuntimeInfoStore> info = RuntimeInfoStore::GetInstance();
  // 1001 holds the source of the list, 1003 the winner's IP and 1004 its port; both addresses
  // share the IP, so the port tells that the accepting one won.
  EXPECT_EQ(info->GetString(1001), "server push");
  EXPECT_EQ(info->GetString(1003), "127.0.0.1");
  EXPECT_EQ(info->GetNumber(1004), service.sso_port());
  EXPECT_EQ(info->GetNumber(1018), 0u);
  auto events = recorder_.im_events();
  // One event for the whole race: the refused address adds none, and without first-IP priority no
  // event 12 follows.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, 3u);
  EXPECT_EQ(events[0].code, 0);
  // Belongs to the 9 passed above, where 2 gave packet send timeout: the text is picked by the
  // reason number.
  EXPECT_EQ(events[0].extra_text, "enter foreground");
  delegate_.results[0].channel->Close();
}

}  // namespace
