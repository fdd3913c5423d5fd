// The experimental call's "setCustomServerInfo" key: the JSON of the custom
// servers as the engine's record.
#include <gtest/gtest.h>

#include "api/cpp/convert/server_info_convert.h"

namespace {

TEST(ExperimentalApiTest, CustomServerInfoJsonBecomesTheEngineRecord) {
  const im::ServerInfoSetting setting = ConvertToIMServerInfoSetting(
      R"({"longconnectionAddressList":[{"ip":"127.0.0.1","port":70000,"isIPv6":false,"isQuic":true},7],)"
      R"("shortconnectionAddressList":[{"ip":"::1","port":443,"isIPv6":true,"isQuic":true}],)"
      R"("serverPublicKey":"04ab"})");
  EXPECT_EQ(setting.server_type, 255);
  ASSERT_EQ(setting.localdns_longconnection_address_list.size(), 2u);
  const im::ServerAddress& first = setting.localdns_longconnection_address_list[0];
  EXPECT_EQ(first.ip, "127.0.0.1");
  EXPECT_EQ(first.port, 70000 & 0xffff);  // the low 16 bits
  EXPECT_TRUE(first.channel_type);
  // An element that is not an object still yields an (empty) address.
  EXPECT_TRUE(setting.localdns_longconnection_address_list[1].ip.empty());
  EXPECT_EQ(setting.localdns_longconnection_address_list[1].port, 0);
  ASSERT_EQ(setting.localdns_shortconnection_address_list.size(), 1u);
  EXPECT_TRUE(setting.localdns_shortconnection_address_list[0].is_ipv6);
  EXPECT_FALSE(setting.localdns_shortconnection_address_list[0].channel_type);  // never read there
  EXPECT_EQ(setting.server_public_key, "04ab");

  for (const char* json : {"", "not json", R"({"longconnectionAddressList":{"ip":"x"}})"}) {
    const im::ServerInfoSetting empty = ConvertToIMServerInfoSetting(json);
    EXPECT_TRUE(empty.localdns_longconnection_address_list.empty()) << json;
    EXPECT_TRUE(empty.server_public_key.empty()) << json;
  }
}

}  // namespace
