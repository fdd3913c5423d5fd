#include "core/network/proxy/proxy_config.h"

#include <gtest/gtest.h>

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

TEST(ProxyConfigTest, HttpAndSocksSettingsAnswerEveryTargetUnchanged) {
  ProxyConfig config;
  for (int32_t type : {1, 2}) {
    config.SetProxyInfo(MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("127.0.0.1:8080", false), MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("https://example.test/x", false), MakeProxy(type));
    EXPECT_EQ(config.GetProxyInfo("", true), MakeProxy(type));
  }
}

TEST(ProxyConfigTest, PacSettingGoesDirectWithTheConfiguredCredentials) {
  ProxyConfig config;
  EXPECT_EQ(config.GetProxyInfo("127.0.0.1:80", false).proxy_type, 0);  // nothing set: direct
  config.SetProxyInfo(MakeProxy(3));
  const im::ProxyInfo answer = config.GetProxyInfo("127.0.0.1:8080", false);
  EXPECT_EQ(answer.proxy_type, 0);
  EXPECT_EQ(answer.proxy_host, "");
  EXPECT_EQ(answer.proxy_port, 0);
  EXPECT_EQ(answer.proxy_username, "user");
  EXPECT_EQ(answer.proxy_password, "secret");
  EXPECT_EQ(config.GetProxyInfo("", true), MakeProxy(3));
}

}  // namespace
