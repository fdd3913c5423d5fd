/*
 * Checks the settings and small value types used to configure the SDK: preferences, logging,
 * network, proxy, device, server addresses and offline push. Most tests set a few fields and
 * compare the log text, with special attention to keys, passwords and tokens, which may appear
 * only as a length or not at all. SDKConfig contains several of the other types and joins their
 * texts into its own, so a format change in one of them also shows up in the config test. The
 * remaining checks cover defaults, validity, ordering, and whether a copy is independent of its
 * source.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/offline_push_config.h"
#include "core/model/offline_push/offline_push_token.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_address_list_text.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/device_info.h"
#include "core/model/settings/log_setting.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/proxy_info.h"
#include "core/model/settings/sdk_config.h"
#include "core/model/user/user_preference.h"

namespace im {
namespace {

// Shared by the network test and the config test, which embeds the same text. The double bar is
// the empty place between two separators where the interfaces would be printed.
const char kDefaultNetworkText[] =
    "ip_type:unknown|network_type:unknown|network_id:|network_status:network disconnected||"
    "initialize_cost_time:0ms";

TEST(SettingsTest, Defaults) {
  UserPreference preference;
  EXPECT_FALSE(preference.disable_storage);
  EXPECT_FALSE(preference.enable_read_report);
  EXPECT_TRUE(preference.enable_read_receipt);
  EXPECT_FALSE(preference.enable_signaling);
  // Both filters start with all 32 bits set, not at zero.
  EXPECT_EQ(preference.group_info_filter, 0xFFFFFFFFu);
  EXPECT_EQ(preference.group_member_info_filter, 0xFFFFFFFFu);

  LogSetting log;
  EXPECT_TRUE(log.enable_console_log);
  // Level 3 is the one that the default config text further down prints as "Debug".
  EXPECT_EQ(log.log_level, 3);

  SDKConfig config;
  EXPECT_EQ(config.packet_encrypt_function, nullptr);
  EXPECT_EQ(config.max_retry_count, 0u);
  EXPECT_TRUE(config.log_setting.enable_console_log);
  // A config without a proxy has to count as having none, and its text then leaves the proxy part
  // out completely.
  EXPECT_FALSE(config.proxy_info.IsValid());
}

TEST(SettingsTest, NetworkInterfaceAndInfoTexts) {
  NetworkInterface none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.ToString(), "");
  NetworkInterface named;
  named.network_interface_name = "en0";
  NetworkInterface handle;
  // Handle and name are both set and only the handle is printed. The name appears only when there
  // is no handle, as with "en0" below.
  handle.network_handle = 7;
  handle.network_interface_name = "pdp_ip0";
  EXPECT_EQ(handle.ToString(), "7");

  struct Case {
    NetworkInterface wifi;
    NetworkInterface xg;
    // The part between the fixed separators. The bar between the two interfaces is written only
    // when both are present, while the outer ones stay even if this part is empty.
    const char* middle;
  } cases[] = {
      {none, none, ""},
      {named, none, "wifi_network_interface:en0"},
      {none, handle, "xg_network_interface:7"},
      {named, handle, "wifi_network_interface:en0|xg_network_interface:7"},
  };
  for (const Case& c : cases) {
    NetworkInfo info;
    info.ip_type = 1;
    info.network_type = 1;
    info.network_id = "home-5G";
    info.network_status = 2;
    info.initialize_cost_time = 12;
    info.wifi_network_interface = c.wifi;
    info.xg_network_interface = c.xg;
    EXPECT_EQ(info.ToString(),
              std::string("ip_type:IPv4|network_type:WIFI|network_id:home-5G|network_status:"
                          "network connected|") +
                  c.middle + "|initialize_cost_time:12ms");
  }
  EXPECT_EQ(NetworkInfo().ToString(), kDefaultNetworkText);
}

TEST(SettingsTest, ProxyInfoValidityEqualityAndSecretFreeText) {
  ProxyInfo proxy;
  proxy.proxy_type = 1;
  proxy.proxy_host = "h";
  EXPECT_FALSE(proxy.IsValid());  // port 0
  proxy.proxy_port = 8080;
  EXPECT_TRUE(proxy.IsValid());

  ProxyInfo socks;
  socks.proxy_type = 2;
  socks.proxy_host = "p.example";
  socks.proxy_port = 1080;
  // User name and password are reported by length, 3 for "bob" and 7 for the password, so a log
  // can show that they are set without showing them.
  socks.proxy_username = "bob";
  socks.proxy_password = "s3cret!";
  EXPECT_EQ(socks.ToString(),
            "proxy_type:socks5 proxy|proxy_host:p.example|proxy_port:1080|proxy_username "
            "size:3|proxy_password size:7");
  ProxyInfo copy = socks;
  EXPECT_TRUE(copy == socks);
  // The password is missing from the text but still counts in the comparison. Two proxies can
  // therefore print the same and be unequal, so the text is no substitute for ==.
  copy.proxy_password = "other";
  EXPECT_TRUE(copy != socks);
}

TEST(SettingsTest, DeviceInfoCallsProviders) {
  DeviceInfo device;
  // None of the usage callables is set here. The text must then show 0 instead of calling an empty
  // function, which would throw.
  EXPECT_EQ(device.ToString(),
            "platform:Other|device_type:|device_id:|system_version:|app_memory_usage:0MB|"
            "app_cpu_usage:0%|system_cpu_usage:0%");
  device.platform = 3;
  device.device_type = "iPhone";
  device.device_id = "dev";
  device.system_version = "17.1";
  // The readings are rounded to the nearest whole number: 120.4 becomes 120 and 7.6 becomes 8,
  // where cutting off the fraction would give 7. The system reading stays unset and prints as 0.
  device.app_memory_usage = [] { return 120.4f; };
  device.app_cpu_usage = [] { return 7.6f; };
  DeviceInfo copy = device;  // the providers are copied as callables
  EXPECT_EQ(copy.ToString(),
            "platform:iOS|device_type:iPhone|device_id:dev|system_version:17.1|"
            "app_memory_usage:120MB|app_cpu_usage:8%|system_cpu_usage:0%");
}

TEST(SettingsTest, ServerAddressOrderIgnoresFlags) {
  ServerAddress quic("a", 1, true, false);
  ServerAddress ipv6("a", 1, false, true);
  // Neither address comes before the other, so an ordered set would keep only one of the two,
  // although their flags differ.
  EXPECT_FALSE(quic < ipv6);
  EXPECT_FALSE(ipv6 < quic);
  // The host is compared first, so "a" with port 2 precedes "b" with port 1. The port decides only
  // between equal hosts.
  EXPECT_TRUE(ServerAddress("a", 2) < ServerAddress("b", 1));
  EXPECT_TRUE(ServerAddress("a", 1) < ServerAddress("a", 2));
  EXPECT_EQ(ServerAddress("10.0.0.1", 443).ToString(), "10.0.0.1:443");
}

TEST(SettingsTest, ServerAddressListText) {
  struct Case {
    std::vector<ServerAddress> list;
    // The addresses are grouped by protocol, with tcp in front even when a quic address comes
    // first in the list, as b:2 does in the last row. The " & " is written only when both groups
    // exist, and an empty list gives an empty text.
    const char* text;
  } cases[] = {
      {{}, ""},
      {{ServerAddress("a", 1)}, "tcp:a:1"},
      {{ServerAddress("q", 9, true, false)}, "quic:q:9"},
      {{ServerAddress("b", 2, true, false), ServerAddress("a", 1), ServerAddress("c", 3, true, false)},
       "tcp:a:1 & quic:b:2,c:3"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommonUtil::ServerAddressListToString(c.list), c.text);
}

TEST(SettingsTest, ServerInfoSettingTextResetAndCopy) {
  ServerInfoSetting setting;
  // Kept in a variable because the same text is expected again after Reset().
  const std::string default_text =
      "server_type:Chinese|server_public_key size:0|is_first_ip_prior:false|"
      "is_anycast_enabled:false|anycast_cache_timeout:0s|anycast_request_url:|anycast_iplist_map "
      "size:0|httpdns_request_url:|localdns_longconnection_address_list:<>|"
      "localdns_shortconnection_address_list:<>|is_force_use_push_iplist:false|"
      "push_iplist_timeout:0s|push_iplist_map size:0|hardcode_iplist size:0";
  EXPECT_EQ(setting.ToString(), default_text);

  setting.server_type = 255;
  // The 13 characters of the key appear only as "size:13"; the search for the key itself below
  // must find nothing.
  setting.server_public_key = "PUBLICKEYTEXT";
  setting.localdns_longconnection_address_list = {ServerAddress("l", 80),
                                                  ServerAddress("q", 443, true, false)};
  setting.anycast_iplist_map["wifi"] = {ServerAddress("x", 1)};
  std::string text = setting.ToString();
  EXPECT_NE(text.find("server_type:Custom|server_public_key size:13|"), std::string::npos);
  EXPECT_NE(text.find("localdns_longconnection_address_list:<tcp:l:80 & quic:q:443>"),
            std::string::npos);
  EXPECT_NE(text.find("anycast_iplist_map size:1"), std::string::npos);
  EXPECT_EQ(text.find("PUBLICKEYTEXT"), std::string::npos);

  ServerInfoSetting copy = setting;
  // Changes an address two levels down, inside a list in a map. The source must keep "x", so
  // copying the setting has to duplicate the lists too.
  copy.anycast_iplist_map["wifi"][0].ip = "changed";
  EXPECT_EQ(setting.anycast_iplist_map["wifi"][0].ip, "x");
  // Reset() has to undo the type, the key, the address list and the map set above. The check goes
  // through the text, so a field that is not printed would not be noticed here.
  copy.Reset();
  EXPECT_EQ(copy.ToString(), default_text);
}

TEST(SettingsTest, SdkConfigTextCarriesNoSecrets) {
  SDKConfig config;
  // The device and network parts are built from their own default objects, in the order in which
  // the config joins them. No proxy part appears, because the default proxy is not valid.
  EXPECT_EQ(config.ToString(),
            std::string("sdk_app_id:0|sdk_type:2|api_type:Unknown|sdk_version:7.4.4643|"
                        "sdk_instance_type:0-unknown|") +
                DeviceInfo().ToString() + "|" + kDefaultNetworkText +
                "|enable_test_environment:false|enable_ipv6_prior:false|sdk_init_path:|"
                "log_level:Debug|enable_console_log:true|log_file_path:|ui_platform_string:|"
                "ui_platform_number:0|max_retry_count:0|packet_request_timeout:0|"
                "force_use_quic_channel:false|package_name:|app_name:");

  config.sdk_app_id = 1400000001;
  config.api_type = 5;
  config.sdk_instance_type = 1002;
  config.database_encrypt_type = 3;
  // Set so that the search at the end has something to look for: the database key must not turn up
  // in the text in this form.
  config.database_encrypt_key = "00112233445566778899aabbccddeeff";
  config.proxy_info.proxy_type = 1;
  config.proxy_info.proxy_host = "proxy";
  // Type, host and port together make the proxy valid, and only then does its text appear,
  // directly after the network part that ends in "initialize_cost_time:0ms".
  config.proxy_info.proxy_port = 3128;
  config.proxy_info.proxy_password = "hunter2";
  std::string text = config.ToString();
  EXPECT_NE(text.find("sdk_app_id:1400000001|sdk_type:2|api_type:C++|"), std::string::npos);
  EXPECT_NE(text.find("sdk_instance_type:1002-Unkown|"), std::string::npos);
  EXPECT_NE(text.find("initialize_cost_time:0ms|proxy_type:http proxy|proxy_host:proxy|"),
            std::string::npos);
  EXPECT_EQ(text.find("00112233445566778899aabbccddeeff"), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

TEST(SettingsTest, OfflinePushTexts) {
  OfflinePushToken token;
  token.business_id = 1;
  token.device_brand = 2;
  // The token has 18 characters, and only that number is printed.
  token.device_token = "secret-token-bytes";
  token.token_type = 3;
  EXPECT_EQ(token.ToString(), "business_id:1|device_brand:2|device_token size:18|token_type:3");

  OfflinePushConfig config;
  EXPECT_EQ(config.ToString(), "open_offline_push:false");
  config.open_offline_push = 1;
  EXPECT_EQ(config.ToString(), "open_offline_push:true");
  // Only 1 means open. The value 2 prints as false just like the initial one, so the field must
  // not be read as zero or non-zero.
  config.open_offline_push = 2;
  EXPECT_EQ(config.ToString(), "open_offline_push:false");

  EnterBackgroundParam background;
  background.device_brand = 1000;
  // The two counts are added into one number in the text, 3 + 4 = 7, and cannot be told apart
  // there.
  background.unread_message_count = 3;
  background.other_unread_message_count = 4;
  EXPECT_EQ(background.ToString(), "device_brand:1000|unread_message_count:7");
}

}  // namespace
}  // namespace im
