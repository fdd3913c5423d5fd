// The app's proxy through the engine: the one in the start configuration
// carries the long connection, and a changed one reconnects through the new
// proxy. Real proxies (danted, tinyproxy) started by the test on loopback.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/engine/core/im_engine_impl.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/proxy_info.h"
#include "core/network/proxy/proxy_config.h"
#include "testing/support/proxy_process.h"
#include "tests/engine/recording_observers.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using nerova::testing::ProxyProcess;

// The port is read from |proxy| at the moment of the call, so both callers start their proxy
// first. The SOCKS proxy is described with an empty |user| and |password|, the HTTP one with the
// same pair it was started with.
im::ProxyInfo ProxyOf(const ProxyProcess& proxy, int32_t type, const std::string& user, const std::string& password) {
  im::ProxyInfo info;
  info.proxy_type = type;
  info.proxy_host = "127.0.0.1";
  info.proxy_port = proxy.port();
  info.proxy_username = user;
  info.proxy_password = password;
  return info;
}

// Waits (bounded) until |proxy|'s log names the end point 127.0.0.1:|port|
// (danted writes "127.0.0.1.<port>", tinyproxy "127.0.0.1:<port>").
bool ProxyReached(const ProxyProcess& proxy, uint16_t port) {
  // The steady clock keeps the ten seconds independent of changes to the system time. The log is
  // fetched afresh on each turn, because the proxy's line may show up after the engine has already
  // reported the connection.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = proxy.Output();
    const std::string text = std::to_string(port);
    if (log.find("127.0.0.1." + text) != std::string::npos || log.find("127.0.0.1:" + text) != std::string::npos) {
      return true;
    }
    ::poll(nullptr, 0, 5);
  }
  return false;
}

TEST(EngineProxyTest, ConfiguredProxyCarriesTheConnectionAndAChangeReconnectsThroughTheNewOne) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  const uint16_t sso_port = shared->service()->sso_port();

  ProxyProcess socks;
  ProxyProcess::Options socks_options;
  socks_options.kind = ProxyProcess::Kind::kSocks5;
  ASSERT_TRUE(socks.Start(socks_options)) << socks.error();
  ProxyProcess http;
  ProxyProcess::Options http_options;
  http_options.kind = ProxyProcess::Kind::kHttp;
  http_options.user = "nerova";
  http_options.password = "http-proxy-pass";
  http_options.connect_ports = {sso_port};
  ASSERT_TRUE(http.Start(http_options)) << http.error();

  auto connection = std::make_shared<ConnectionRecorder>();
  engine->SetConnectionObserver(connection);
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", sso_port)};
  engine->SetCustomServerInfo(custom);
  im::SDKConfig config = shared->Config();
  config.proxy_info = ProxyOf(socks, 2, "", "");
  engine->Init(config);
  ASSERT_TRUE(shared->Flush());
  ASSERT_TRUE(WaitUntil([&] { return connection->success.load() >= 1; }));
  // The service and the proxies are all on loopback, so a successful connection alone does not
  // tell which way it went. The proxy's own log is the evidence that the traffic passed through
  // it.
  EXPECT_TRUE(ProxyReached(socks, sso_port)) << socks.Output();

  const im::ProxyInfo changed = ProxyOf(http, 1, http_options.user, http_options.password);
  engine->NotifyProxyInfoChange(changed);
  // The counter runs on from the first connection, so 2 means a further success after the change.
  // Waiting for 1 again would pass at once on the old connection.
  ASSERT_TRUE(WaitUntil([&] { return connection->success.load() >= 2; }));
  EXPECT_TRUE(ProxyReached(http, sso_port)) << http.Output();
  im::ProxyInfo configured;
  ASSERT_TRUE(shared->RunOnLogicThread([&] { configured = ProxyConfig::GetInstance()->GetProxyInfo("", true); }));
  EXPECT_EQ(configured, changed);

  shared->UninitEngine();
  // The configuration is a singleton that outlives this test. Without the empty setting a later
  // test in the same process would find the HTTP proxy that belongs to this one.
  ASSERT_TRUE(shared->RunOnLogicThread([] { ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo()); }));
}

}  // namespace
}  // namespace engine_test
