/*
 * Checks what ProxyConfig answers for a target: settings of type 1 and 2 come back as they are,
 * while type 3 is resolved through a PacProxy that asks a resolver and caches the answer.
 * RecordingResolver notes each URL it is asked for in the fixture's list, so a lookup that adds no
 * entry was a cache hit. The fixture puts a manual clock behind the steady clock, so cache ages
 * move only when a test or the resolver advances it. Lifetime and threshold come from the server
 * configuration and change once an update is announced.
 */
#include "core/network/proxy/proxy_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/time/time_util.h"
#include "core/network/config/server_config.h"
#include "core/network/proxy/pac_proxy.h"
#include "core/network/proxy/platform_pac_resolver.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "testing/support/simple_test_tick_clock.h"
#include "tests/network/server_config_scope.h"

namespace {

im::ProxyInfo MakeProxy(int32_t type) {
  im::ProxyInfo info;
  info.proxy_type = type;
  info.proxy_host = "127.0.0.1";
  info.proxy_port = 3128;
  info.proxy_username = "user";
  info.proxy_password = "secret";
  return info;
}

// A PAC resolver that answers an HTTP proxy for every URL and records the
// URLs it was asked for; |cost| of fake time passes per call.
class RecordingResolver : public PlatformPacResolver {
 public:
  // Both pointers are borrowed. The fixture owns the list and the clock, and they outlive the
  // ProxyConfig or PacProxy that a test body creates around this resolver.
  RecordingResolver(std::vector<std::string>* asked, base::SimpleTestTickClock* clock, base::TimeDelta cost)
      : asked_(asked), clock_(clock), cost_(cost) {}
  // The clock moves before the answer is returned, so to the caller the lookup itself took |cost|.
  // The answer carries no credentials; those seen by a test come from the configured setting.
  im::ProxyInfo GetProxyInfo(const std::string& request_url) override {
    asked_->push_back(request_url);
    clock_->Advance(cost_);
    im::ProxyInfo info;
    info.proxy_type = 1;
    info.proxy_host = "10.9.9.9";
    info.proxy_port = 8080;
    return info;
  }

 private:
  std::vector<std::string>* asked_;
  base::SimpleTestTickClock* clock_;
  base::TimeDelta cost_;
};

TEST(ProxyConfigTest, HttpAndSocksSettingsAnswerEveryTargetUnchanged) {
  ProxyConfig config;
  for (int32_t type : {1, 2}) {
    config.SetProxyInfo(MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("127.0.0.1:8080", false), MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("https://example.test/x", false), MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("", true), MakeProxy(type));
  }
  config.UpdateProxyInfo(im::ProxyInfo());
  EXPECT_EQ(config.GetProxyInfo("127.0.0.1:8080", false).proxy_type, 0);
}

TEST(ProxyConfigTest, PacSettingGoesDirectWithTheConfiguredCredentials) {
  ProxyConfig config;
  EXPECT_EQ(config.GetProxyInfo("127.0.0.1:80", false).proxy_type, 0);  // nothing set: direct
  config.SetProxyInfo(MakeProxy(3));
  for (int i = 0; i < 2; ++i) {  // nothing is cached: the platform has no PAC
    const im::ProxyInfo answer = config.GetProxyInfo("127.0.0.1:8080", false);
    EXPECT_EQ(answer.proxy_type, 0);
    EXPECT_EQ(answer.proxy_host, "");
    EXPECT_EQ(answer.proxy_port, 0);
    EXPECT_EQ(answer.proxy_username, "user");
    EXPECT_EQ(answer.proxy_password, "secret");
  }
  EXPECT_EQ(config.pac_proxy().cache_size(), 0u);
  // With true as the second argument the setting itself comes back, still type 3, instead of a
  // resolved answer.
  EXPECT_EQ(config.GetProxyInfo("", true), MakeProxy(3));
  config.Reset();
}

class PacProxyTest : public testing::Test {
 protected:
  PacProxyTest() { SetSteadyClockForTesting(&clock_); }
  // clock_ dies with the fixture, so the global steady clock must let go of it here.
  ~PacProxyTest() override { SetSteadyClockForTesting(nullptr); }

  std::unique_ptr<RecordingResolver> Resolver(base::TimeDelta cost = base::TimeDelta()) {
    return std::make_unique<RecordingResolver>(&asked_, &clock_, cost);
  }

  nerova::testing::ServerConfigScope config_scope_;
  base::SimpleTestTickClock clock_;
  std::vector<std::string> asked_;
};

TEST_F(PacProxyTest, AnswersAreCachedPerHostAndPortForTheLifetime) {
  ProxyConfig config(Resolver());
  config.SetProxyInfo(MakeProxy(3));
  // An end point is asked for as an http URL and cached under itself; a URL
  // under its host and port.
  EXPECT_EQ(config.GetProxyInfo("10.0.0.1:8080", false).proxy_host, "10.9.9.9");
  EXPECT_EQ(config.GetProxyInfo("10.0.0.1:8080", false).proxy_username, "user");
  // The cache key leaves out path and query and fills in the scheme's default port. The two https
  // URLs therefore share im.example with port 443, the two IPv6 ones share port 80, and six
  // lookups ask the resolver three times.
  config.GetProxyInfo("https://im.example/a?sig=1", false);
  config.GetProxyInfo("https://im.example:443/b", false);
  config.GetProxyInfo("http://[2001:db8::1]/c", false);
  config.GetProxyInfo("http://[2001:db8::1]:80/d", false);
  EXPECT_EQ(asked_, (std::vector<std::string>{"http://10.0.0.1:8080", "https://im.example/a?sig=1",
                                              "http://[2001:db8::1]/c"}));

  // The resolver costs no time here, so the entries have age zero at this point. One millisecond
  // short of the lifetime still hits; an age equal to the lifetime counts as expired.
  clock_.Advance(base::Seconds(PacProxy::kDefaultCacheLifetimeSeconds) - base::Milliseconds(1));
  config.GetProxyInfo("10.0.0.1:8080", false);
  EXPECT_EQ(asked_.size(), 3u);
  clock_.Advance(base::Milliseconds(1));  // expired: asked again
  config.GetProxyInfo("10.0.0.1:8080", false);
  EXPECT_EQ(asked_.size(), 4u);

  // A network change or a new setting empties the cache.
  config.ClearPacCache();
  EXPECT_EQ(config.pac_proxy().cache_size(), 0u);
  // Fills the cache again, so that the update below has something to empty even though the new
  // setting equals the old one.
  config.GetProxyInfo("10.0.0.1:8080", false);
  config.UpdateProxyInfo(MakeProxy(3));
  EXPECT_EQ(config.pac_proxy().cache_size(), 0u);
  config.Reset();
}

TEST_F(PacProxyTest, AFullCacheDropsItsSmallestKeys) {
  PacProxy pac(Resolver());
  char key[32];
  for (int i = 0; i < 33; ++i) {
    // Two digits make the string order of the keys match their numeric order, which decides what
    // is dropped. Of 00 to 32, the 17 smallest (00 to 16) go and 17 to 32 stay.
    std::snprintf(key, sizeof(key), "10.0.0.%02d:80", i);
    pac.GetProxyInfo(key);
  }
  EXPECT_EQ(pac.cache_size(), 33u);
  pac.GetProxyInfo("10.0.0.99:80");
  EXPECT_EQ(pac.cache_size(), 17u);  // cut to 16, then the new one
  asked_.clear();
  pac.GetProxyInfo("10.0.0.17:80");  // kept
  pac.GetProxyInfo("10.0.0.16:80");  // dropped: asked again
  EXPECT_EQ(asked_, std::vector<std::string>{"http://10.0.0.16:80"});
}

TEST_F(PacProxyTest, SettingsComeFromTheServerConfigurationAndFollowItsUpdates) {
  ProxyConfig config(Resolver(base::Seconds(2)));
  config_scope_.Set(
      R"({"network_proxy_info_config":"{\"cache_expired_time\":300,\"block_time_for_warning\":5}"})");
  config.SetProxyInfo(MakeProxy(3));
  EXPECT_EQ(config.pac_proxy().cache_lifetime_seconds(), 300);
  EXPECT_EQ(config.pac_proxy().warning_threshold_seconds(), 5);
  config.GetProxyInfo("10.0.0.1:80", false);
  // The age counts from the end of the lookup, which took 2 seconds: 299 is below 300 and hits.
  // Counted from its start the age would be 301 and the resolver would be asked twice.
  clock_.Advance(base::Seconds(299));
  config.GetProxyInfo("10.0.0.1:80", false);
  EXPECT_EQ(asked_.size(), 1u);

  // An update that is not an integer leaves the value; a new one applies
  // once the update is announced.
  config_scope_.Set(
      R"({"network_proxy_info_config":"{\"cache_expired_time\":\"9\",\"block_time_for_warning\":2}"})");
  EXPECT_EQ(config.pac_proxy().warning_threshold_seconds(), 5);
  // Set alone changed nothing above; this notification makes the proxy read the configuration
  // again. Each value is judged by itself, so the text "9" leaves 300 in place while the 2 is
  // taken.
  NotifyCenter::GetInstance()->Post(10023);
  EXPECT_EQ(config.pac_proxy().cache_lifetime_seconds(), 300);
  EXPECT_EQ(config.pac_proxy().warning_threshold_seconds(), 2);

  // Reset restores the defaults and stops following the updates.
  config.Reset();
  EXPECT_EQ(config.pac_proxy().cache_lifetime_seconds(), PacProxy::kDefaultCacheLifetimeSeconds);
  EXPECT_EQ(config.pac_proxy().warning_threshold_seconds(), PacProxy::kDefaultWarningThresholdSeconds);
  EXPECT_EQ(config.pac_proxy().cache_size(), 0u);
  NotifyCenter::GetInstance()->Post(10023);
  EXPECT_EQ(config.pac_proxy().cache_lifetime_seconds(), PacProxy::kDefaultCacheLifetimeSeconds);
}

TEST_F(PacProxyTest, SettingsPushedByTheServerApply) {
  ServerConfig server_config;
  server_config.Init();
  ProxyConfig config(Resolver());
  config.SetProxyInfo(MakeProxy(3));
  // A configuration push as the service sends it: app id, version, JSON of
  // texts, expiry.
  PbFieldWriter writer;
  writer.AddUint32(3, 1400000000);
  // Relative to the stored version, so the push is one ahead whatever version is stored at this
  // point.
  writer.AddUint64(4, SystemConfig::GetInstance()->GetServerConfigVersion() + 1);
  writer.AddString(5, R"({"network_proxy_info_config":"{\"cache_expired_time\":300}"})");
  writer.AddUint32(6, 60);
  // SerializeToArray gets no length, so the buffer must already have the full ByteSize.
  std::vector<uint8_t> bytes(writer.ByteSize());
  writer.SerializeToArray(bytes.data());
  NotifyCenter::GetInstance()->Post(10002, std::string("nerova_config_mgr.push_config"),
                                    im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size()));
  // Read right after Post, so the push has to be applied before Post returns. The threshold is
  // missing from the pushed JSON and keeps its default.
  EXPECT_EQ(config.pac_proxy().cache_lifetime_seconds(), 300);
  EXPECT_EQ(config.pac_proxy().warning_threshold_seconds(), PacProxy::kDefaultWarningThresholdSeconds);
  config.Reset();
  server_config.Uninit();
}

}  // namespace
