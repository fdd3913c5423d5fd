// The experimental call's dispatch and its "setCustomServerInfo" key: the
// JSON of the custom servers as the engine's record, and the immediate and
// posted refusals.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>

#include "api/cpp/convert/server_info_convert.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingValueCallback;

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

TEST(ExperimentalApiTest, RefusalsAtOnceAndUnknownKeysOnTheMainQueue) {
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  if (!queue->IsInited()) queue->Init();
  V2KEVManager* manager = V2KEVManager::GetInstance();
  const V2KEVString param("{}");
  RecordingValueCallback<V2KEVBaseObject> no_api;
  manager->CallExperimentalAPI("", &param, &no_api);
  EXPECT_EQ(no_api.calls(), 1);
  EXPECT_EQ(no_api.code(), 6017);
  EXPECT_EQ(no_api.desc(), "api is empty");
  RecordingValueCallback<V2KEVBaseObject> no_param;
  manager->CallExperimentalAPI("setCustomServerInfo", nullptr, &no_param);
  EXPECT_EQ(no_param.desc(), "param is nullptr");
  RecordingValueCallback<V2KEVBaseObject> unknown;
  manager->CallExperimentalAPI("noSuchKey", &param, &unknown);
  ASSERT_TRUE(api_test::WaitFor([&] { return unknown.calls() == 1; }));
  EXPECT_TRUE(unknown.on_main_queue());
  EXPECT_EQ(unknown.code(), 6017);
  EXPECT_EQ(unknown.desc(), "unsupported api");
  manager->CallExperimentalAPI("noSuchKey", &param, nullptr);
}

}  // namespace
