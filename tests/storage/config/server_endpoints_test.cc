// The server environment of SystemConfig: regions, built-in lists, the
// configured domains and hard-coded lists, the family preference, and the
// pushed and anycast lists with their expiry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/json/json_writer.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/builtin_server_endpoints.h"
#include "core/storage/config/system_config.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// Gives each test its own SystemConfig, working in a temporary directory and reading its time from
// now_. A test calls InitApp first, since the app id decides the region, then sets the network
// and, where needed, a server configuration. Assigning now_ moves the clock without waiting.
class ServerEndpointsTest : public ::testing::Test {
 protected:
  void InitApp(uint32_t app_id, bool test_environment = false) {
    config_.SetServerTimeSource([this] { return now_; });
    config_.Init(app_id, dir_.path(), test_environment);
  }

  // An ip_type of 1 selects IPv4 addresses and 2 selects IPv6, while 3 leaves the choice to
  // SetIPv6Prior. The other defaults describe a network that counts as identifiable. A repeated
  // call with the same values still acts as a network change.
  void SetNetwork(int32_t ip_type, int32_t network_type = 1, std::string id = "office-1") {
    im::NetworkInfo info;
    info.ip_type = ip_type;
    info.network_type = network_type;
    info.network_id = std::move(id);
    config_.SetNetworkInfo(info);
  }

  // Server configuration whose member |key| is the JSON text |json|.
  void Configure(const std::string& key, const std::string& json) {
    imjson::Value object(imjson::ObjectValue);
    // The JSON goes in as a string inside the outer object, so it is parsed a second time when the
    // member is read. The object holds this one member only.
    object[key] = imjson::Value(json);
    config_.SetServerConfig(1, imjson::Serialize(object), 60);
  }

  // Members are destroyed in reverse order, so the task environment and the directory outlive
  // config_, which is set up with that directory.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  SystemConfig config_;
  uint64_t now_ = 1000;
};

int CountIpv6(const std::vector<im::ServerAddress>& list) {
  int n = 0;
  for (const auto& a : list) n += a.is_ipv6 ? 1 : 0;
  return n;
}

// The rows sit on or near the edges of the ranges: 19999999 is still region 0 and 20000000 is
// region 1, while 79999999 is region 6 and 80000000 is region 0 again. Region 0 has no HTTP DNS
// port and no anycast.
TEST_F(ServerEndpointsTest, RegionFollowsTheAppId) {
  struct Case {
    uint32_t app_id;
    int32_t server_type;
    uint16_t port;
  } cases[] = {
      {1400000000u, 0, 0}, {25000000u, 1, 9950}, {1725000000u, 1, 9950}, {80000000u, 0, 0},
      {20000000u, 1, 9950}, {19999999u, 0, 0},   {39999999u, 2, 9951},   {1740000000u, 3, 9952},
      {55555555u, 4, 9960}, {1769999999u, 5, 9970}, {79999999u, 6, 9971},
  };
  for (const Case& c : cases) {
    // Each app id gets its own configuration, so no row depends on what an earlier Init left
    // behind.
    SystemConfig config;
    config.Init(c.app_id, dir_.path(), false);
    EXPECT_EQ(config.GetServerType(), c.server_type) << c.app_id;
    EXPECT_EQ(config.GetPortForHttpDNS(), c.port) << c.app_id;
    EXPECT_EQ(config.IsAnycastEnabled(), c.server_type != 0) << c.app_id;
  }
}

// Checks the lists straight from BuiltinServerEndpoints, before any filtering by address family.
// That is why IPv4 and IPv6 entries appear together here, while the getters of SystemConfig return
// one family.
TEST_F(ServerEndpointsTest, BuiltInListsHaveTheRegionShape) {
  struct Case {
    int32_t type;
    size_t long_count, hardcode_count;
  } cases[] = {{0, 4, 24}, {1, 4, 1}, {3, 4, 1}, {4, 4, 7}, {5, 2, 1}, {6, 2, 1}};
  for (const Case& c : cases) {
    im::ServerInfoSetting setting;
    BuiltinServerEndpoints::FillAddressLists(c.type, false, &setting);
    const auto& long_list = setting.localdns_longconnection_address_list;
    const auto& short_list = setting.localdns_shortconnection_address_list;
    ASSERT_EQ(long_list.size(), c.long_count) << c.type;
    ASSERT_EQ(short_list.size(), c.long_count) << c.type;
    // IPv4 domains first, then IPv6, all TCP at the region port.
    EXPECT_FALSE(long_list.front().is_ipv6);
    EXPECT_TRUE(long_list.back().is_ipv6);
    // Half of each list is IPv6: a count of 4 means two IPv4 domains followed by two IPv6 ones.
    EXPECT_EQ(CountIpv6(long_list), static_cast<int>(c.long_count / 2));
    for (const auto& a : long_list) {
      EXPECT_EQ(a.port, BuiltinServerEndpoints::RegionPort(c.type));
      EXPECT_FALSE(a.channel_type);
    }
    EXPECT_NE(long_list.front().ip, short_list.front().ip);
    EXPECT_EQ(setting.hardcode_iplist.size(), c.hardcode_count) << c.type;
    // The domain looked up through HTTP DNS is the first long-connection domain, so a change to
    // the order of that list changes the lookup too.
    EXPECT_EQ(BuiltinServerEndpoints::HttpDnsDomain(c.type), long_list.front().ip);
  }
}

TEST_F(ServerEndpointsTest, HardcodeListsOfIndiaAndTheDefaultRegion) {
  im::ServerInfoSetting india;
  BuiltinServerEndpoints::FillAddressLists(4, false, &india);
  std::vector<uint16_t> ports;
  for (const auto& a : india.hardcode_iplist) ports.push_back(a.port);
  // The first five entries are one address at five ports, and the last two are further addresses
  // at the region port 9960. The order is part of the check.
  EXPECT_EQ(ports, (std::vector<uint16_t>{9960, 80, 8080, 443, 14000, 9960, 9960}));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(india.hardcode_iplist[i].ip, india.hardcode_iplist[0].ip);
  EXPECT_NE(india.hardcode_iplist[5].ip, india.hardcode_iplist[0].ip);
  EXPECT_NE(india.hardcode_iplist[6].ip, india.hardcode_iplist[5].ip);

  im::ServerInfoSetting main;
  BuiltinServerEndpoints::FillAddressLists(0, false, &main);
  const auto& list = main.hardcode_iplist;
  ASSERT_EQ(list.size(), 24u);
  // The list runs through the ports on the outside and the addresses on the inside. Four IPv6
  // addresses at four ports fill entries 0 to 15, and two IPv4 addresses at the same ports fill 16
  // to 23. Entry 5 is therefore port 80 with the address of entry 1, and entry 19 is port 80 with
  // the address of entry 17.
  const uint16_t kPorts[] = {8080, 80, 443, 14000};
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_TRUE(list[i].is_ipv6);
    EXPECT_EQ(list[i].port, kPorts[i / 4]);
    EXPECT_EQ(list[i].ip, list[i % 4].ip);
  }
  for (size_t i = 16; i < 24; ++i) {
    EXPECT_FALSE(list[i].is_ipv6);
    EXPECT_EQ(list[i].port, kPorts[(i - 16) / 2]);
    EXPECT_EQ(list[i].ip, list[16 + i % 2].ip);
  }
}

// In the test environment the default region has one IPv4 and one IPv6 domain, with different
// ports, while region 5 has a single domain. The hard-coded list of region 5 keeps its one entry.
TEST_F(ServerEndpointsTest, TestEnvironmentUsesTheTestDomain) {
  im::ServerInfoSetting main;
  BuiltinServerEndpoints::FillAddressLists(0, true, &main);
  ASSERT_EQ(main.localdns_longconnection_address_list.size(), 2u);
  EXPECT_EQ(main.localdns_longconnection_address_list[0].port, 0);
  EXPECT_FALSE(main.localdns_longconnection_address_list[0].is_ipv6);
  EXPECT_EQ(main.localdns_longconnection_address_list[1].port, 14000);
  EXPECT_TRUE(main.localdns_longconnection_address_list[1].is_ipv6);
  EXPECT_EQ(main.localdns_shortconnection_address_list.size(), 2u);

  im::ServerInfoSetting japan;
  BuiltinServerEndpoints::FillAddressLists(5, true, &japan);
  ASSERT_EQ(japan.localdns_longconnection_address_list.size(), 1u);
  EXPECT_EQ(japan.localdns_longconnection_address_list[0].port, 0);
  EXPECT_EQ(japan.localdns_shortconnection_address_list.size(), 1u);
  EXPECT_EQ(japan.hardcode_iplist.size(), 1u);

  // The test lists are what the configuration hands out.
  InitApp(60000001u, true);
  // App id 60000001 lies in region 5, so the first domain handed out must be the one filled into
  // japan above.
  SetNetwork(1);
  EXPECT_EQ(config_.GetConnectionDomainAddressList(true)[0].ip,
            japan.localdns_longconnection_address_list[0].ip);
}

// A custom setting hides region 1, which this app id would give, behind type 255, and supplies the
// public key and the connection domains. The HTTP DNS port 9950 and the single hard-coded address
// are still those of region 1.
TEST_F(ServerEndpointsTest, CustomSettingReportsType255) {
  InitApp(25000000u);
  im::ServerInfoSetting custom;
  custom.server_public_key = "custom-key";
  custom.localdns_longconnection_address_list = {im::ServerAddress("10.0.0.1", 8000)};
  config_.SetCustomServerInfo(custom);
  EXPECT_TRUE(config_.HasCustomServerInfo());
  EXPECT_EQ(config_.GetServerType(), 255);
  EXPECT_EQ(config_.GetServerPublicKey(), "custom-key");
  SetNetwork(1);
  auto list = config_.GetConnectionDomainAddressList(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ip, "10.0.0.1");
  // No short list of its own: no short-connection domain.
  EXPECT_FALSE(config_.HasShortConnectionDomain());
  // HTTP DNS, anycast and hard-coded lists still come from the default region.
  EXPECT_EQ(config_.GetPortForHttpDNS(), 9950);
  EXPECT_EQ(config_.GetHardcodeIPList().size(), 1u);
}

TEST_F(ServerEndpointsTest, PublicKeyComesFromKeySettings) {
  InitApp(1400000000u);
  // Comparing with KeySettings instead of a literal keeps the key itself out of the test; only its
  // length is fixed here.
  EXPECT_EQ(config_.GetServerPublicKey(), KeySettings::GetInstance().Get(KeyId::kServerPublicKey));
  EXPECT_EQ(config_.GetServerPublicKey().size(), 98u);
  EXPECT_EQ(config_.GetHttpDNSKey(), KeySettings::GetInstance().Get(KeyId::kHttpDnsKey));
}

TEST_F(ServerEndpointsTest, IPv6PreferenceFollowsTheNetwork) {
  InitApp(1400000000u);
  struct Case {
    int32_t ip_type;
    bool prior;
    bool preferred;
  } cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, false, false}, {3, true, true}};
  // SetIPv6Prior matters only for ip_type 3. Type 2 prefers IPv6 even with the setting off, and
  // types 0 and 1 stay with IPv4 even with it on.
  for (const Case& c : cases) {
    SetNetwork(c.ip_type);
    config_.SetIPv6Prior(c.prior);
    EXPECT_EQ(config_.IsIPv6Preferred(), c.preferred) << c.ip_type << c.prior;
    // The built-in lists are filtered to the preferred family.
    for (const auto& a : config_.GetConnectionDomainAddressList(true)) {
      EXPECT_EQ(a.is_ipv6, c.preferred);
    }
  }
}

// An IPv6 network finds no IPv6 entry in this custom list. Both addresses come back in their order
// instead of an empty list, so there is still something to connect to.
TEST_F(ServerEndpointsTest, FamilyFilterKeepsTheWholeListWhenNothingMatches) {
  InitApp(1400000000u);
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("10.0.0.1", 1),
                                                 im::ServerAddress("10.0.0.2", 2)};
  config_.SetCustomServerInfo(custom);
  SetNetwork(2);
  auto list = config_.GetConnectionDomainAddressList(true);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].ip, "10.0.0.2");
}

TEST_F(ServerEndpointsTest, ConfiguredConnectionDomain) {
  InitApp(1400000000u);
  // A configured domain replaces the built-in domains of its family instead of joining them, so
  // one address comes back where the built-in list would give two.
  Configure("network_long_connection_domain", R"({"port":443,"ipv4":"long.configured.example"})");
  SetNetwork(1);
  auto list = config_.GetConnectionDomainAddressList(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ip, "long.configured.example");
  EXPECT_EQ(list[0].port, 443);
  EXPECT_FALSE(list[0].is_ipv6);
  EXPECT_FALSE(list[0].channel_type);
  // The short list is not configured: built in.
  EXPECT_EQ(config_.GetConnectionDomainAddressList(false).size(), 2u);

  // IPv6 only and no "ipv6" member: the built-in IPv6 domains.
  SetNetwork(2);
  list = config_.GetConnectionDomainAddressList(true);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].is_ipv6);
  EXPECT_TRUE(list[1].is_ipv6);
}

TEST_F(ServerEndpointsTest, ConfiguredHardcodeListSkipsBadEntries) {
  InitApp(1400000000u);
  // Port 65536 has low 16 bits of 0, which leaves no usable port, so the entry is dropped, while
  // 65537 becomes 1 and stays. The others fail on an empty address, a port given as a string, and
  // an element that is not an object. One bad entry does not discard the good ones around it.
  Configure("network_hardcode_ip_list",
            R"({"ipv4":[{"ip":"192.0.2.1","port":8000},{"ip":"192.0.2.2","port":65536},)"
            R"({"ip":"","port":80},{"ip":"192.0.2.3","port":"80"},"junk",{"ip":"192.0.2.4","port":65537}]})");
  SetNetwork(1);
  auto list = config_.GetHardcodeIPList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ip, "192.0.2.1");
  EXPECT_EQ(list[0].port, 8000);
  // 65537 keeps its low 16 bits.
  EXPECT_EQ(list[1].ip, "192.0.2.4");
  EXPECT_EQ(list[1].port, 1);

  // Nothing usable for the preferred family: the built-in list, filtered.
  SetNetwork(2);
  list = config_.GetHardcodeIPList();
  // These are the 16 IPv6 entries among the 24 hard-coded addresses of the default region.
  ASSERT_EQ(list.size(), 16u);
  EXPECT_TRUE(list[0].is_ipv6);
}

// Covers two kinds of damage: a member that is not JSON at all, and valid JSON whose "ipv4" is not
// an array. Both give the built-in IPv4 entries, 2 of the 4 domains and 8 of the 24 hard-coded
// addresses.
TEST_F(ServerEndpointsTest, MalformedConfigurationFallsBackToBuiltIns) {
  InitApp(1400000000u);
  Configure("network_long_connection_domain", "not json");
  SetNetwork(1);
  EXPECT_EQ(config_.GetConnectionDomainAddressList(true).size(), 2u);
  Configure("network_hardcode_ip_list", R"({"ipv4":"not an array"})");
  EXPECT_EQ(config_.GetHardcodeIPList().size(), 8u);
}

TEST_F(ServerEndpointsTest, AnycastListExpires) {
  InitApp(25000000u);
  SetNetwork(1);
  std::string key = config_.GetNetworkIdentifier();
  EXPECT_EQ(key, "1_office-1_1");
  // The list is stored under the network identifier with a lifetime of 10 seconds from now_. Set
  // at 1000, it is still there at 1009 and gone at 1011.
  config_.SetAnycastIPList(key, {im::ServerAddress("192.0.2.9", 9950)}, 10);
  now_ = 1009;
  EXPECT_EQ(config_.GetAnycastIPList(key).size(), 1u);
  now_ = 1011;
  EXPECT_TRUE(config_.GetAnycastIPList(key).empty());
  // Emptied in place: it stays empty even if the clock went back.
  now_ = 1000;
  EXPECT_TRUE(config_.GetAnycastIPList(key).empty());
  EXPECT_TRUE(config_.GetAnycastIPList("absent").empty());
}

// For type 1 the id decides: it needs a dash that is not its first character, so "home" and "-abc"
// fail and "a-b-c" passes. "<unknown ssid>-1" is refused although it has such a dash. Types 2, 98,
// 110 and 121 pass with an empty id.
TEST_F(ServerEndpointsTest, NetworkIdentifiable) {
  InitApp(1400000000u);
  struct Case {
    int32_t type;
    const char* id;
    bool identifiable;
  } cases[] = {
      {1, "home-5g", true},        {1, "home", false},       {1, "-abc", false},
      {1, "<unknown ssid>-1", false}, {1, "a-b-c", true},     {2, "", true},
      {98, "", true},              {100, "", false},         {105, "", false},
      {110, "", true},             {116, "", false},         {121, "", true},
      {200, "wired", false},       {0, "", false},
  };
  for (const Case& c : cases) {
    SetNetwork(1, c.type, c.id);
    EXPECT_EQ(config_.IsNetworkIdentifiable(), c.identifiable) << c.type << " " << c.id;
  }
}

TEST_F(ServerEndpointsTest, PushedListValidity) {
  InitApp(1400000000u);
  SetNetwork(1, 1, "office-1");
  std::string key = config_.GetNetworkIdentifier();
  EXPECT_FALSE(config_.HasValidPushIPList());
  // The third argument says whether the list is forced and the fourth is its lifetime in seconds.
  // This one is not forced, so after a network change it counts only while the network is
  // identifiable and local lists come first.
  config_.SetPushIPList(key, {im::ServerAddress("192.0.2.5", 80)}, false, 600);
  EXPECT_TRUE(config_.HasValidPushIPList());
  EXPECT_EQ(config_.GetPushIPList(key).size(), 1u);

  // A network change clears the valid flag; an identifiable network with
  // local lists first (the default) still uses the stored list.
  SetNetwork(1, 1, "office-1");
  EXPECT_TRUE(config_.HasValidPushIPList());
  Configure("network_enable_local_iplist_prior", "0");
  EXPECT_FALSE(config_.HasValidPushIPList());

  // Not identifiable: only a forced list before its expiry counts.
  SetNetwork(1, 1, "nodash");
  // The identifier contains the network id, so it must be read again after the change; the old key
  // would store the list under "office-1".
  key = config_.GetNetworkIdentifier();
  config_.SetPushIPList(key, {im::ServerAddress("192.0.2.6", 80)}, true, 100);
  SetNetwork(1, 1, "nodash");
  EXPECT_TRUE(config_.HasValidPushIPList());
  // The clock now stands exactly at the end of the lifetime, 1000 + 100, and the list no longer
  // counts: the last valid second is 1099.
  now_ += 100;
  EXPECT_FALSE(config_.HasValidPushIPList());
  // The forced flag outlives the list, so it does not show by itself that there is a list to use.
  EXPECT_TRUE(config_.IsForceUsePushIPList());
}

TEST_F(ServerEndpointsTest, AnycastUrl) {
  InitApp(25000000u);
  std::string base = BuiltinServerEndpoints::AnycastRequestUrl();
  // Before login the URL has no tinyid parameter; it appears once a ticket is set. The cluster
  // name follows the region of the app id.
  EXPECT_EQ(config_.GetURLForAnycast(), base + "?sdkappid=25000000&cluster=sgp");

  auto ticket = SystemConfig::MakeEmptyTicket();
  ticket->sdk_app_id = 25000000u;
  ticket->user_id = "alice";
  ticket->tiny_id = 144115198;
  config_.SetLoginUserTicket(ticket);
  EXPECT_EQ(config_.GetURLForAnycast(), base + "?sdkappid=25000000&tinyid=144115198&cluster=sgp");

  imjson::Value object(imjson::ObjectValue);
  // A configured address replaces only the part before the query; the parameters are added to it
  // in the same way.
  object["network_anycast_address"] = imjson::Value("http://192.0.2.7/list");
  config_.SetServerConfig(1, imjson::Serialize(object), 60);
  EXPECT_EQ(config_.GetURLForAnycast(),
            "http://192.0.2.7/list?sdkappid=25000000&tinyid=144115198&cluster=sgp");
}

TEST_F(ServerEndpointsTest, HttpDnsUrlCarriesTheEncipheredDomain) {
  InitApp(55555555u);
  std::string url = config_.GetURLForHttpDNS();
  // The request URL already has a query, so the domain is added with "&" and not "?".
  std::string base = BuiltinServerEndpoints::HttpDnsRequestUrl() + "&dn=";
  ASSERT_EQ(url.compare(0, base.size(), base), 0) << url;
  std::string hex = url.substr(base.size());
  // Two hex digits make one byte, so the buffer is half as long as the text.
  std::string enciphered(hex.size() / 2, '\0');
  ASSERT_EQ(CommonUtil::HexDecode(hex, reinterpret_cast<uint8_t*>(enciphered.data()), enciphered.size()),
            enciphered.size());
  std::string domain;
  // Decrypting with the configured key shows that the parameter holds the region 4 domain, without
  // fixing the enciphered bytes in the test.
  ASSERT_TRUE(DesEcbDecrypt(enciphered, &domain, KeySettings::GetInstance().Get(KeyId::kHttpDnsKey)));
  EXPECT_EQ(domain, BuiltinServerEndpoints::HttpDnsDomain(4));

  imjson::Value object(imjson::ObjectValue);
  object["network_http_dns_address"] = imjson::Value("http://192.0.2.8/d?id=7");
  config_.SetServerConfig(2, imjson::Serialize(object), 60);
  // ECB uses no initialization vector, so the same domain and key give the same hex again, and it
  // can be reused here. The query of the configured address is kept in front of it.
  EXPECT_EQ(config_.GetURLForHttpDNS(), "http://192.0.2.8/d?id=7&dn=" + hex);
}

}  // namespace
