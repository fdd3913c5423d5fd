/*
 * Drives ServerConfig with fetch answers and pushes and checks what lands in SystemConfig. Fetch
 * answers go straight into HandleServerConfigResponse, while pushes are posted as NotifyCenter
 * event 10002 and are handled only between Init and Uninit. A new configuration shows in the
 * stored values and in event 10023, which the fixture counts. SystemConfig and NotifyCenter are
 * process-wide, so the tests choose versions relative to the stored one and the fixture
 * unregisters what it registered.
 */
#include "core/network/config/server_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/network/server_config_scope.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

NQCopyOnWriteBuffer Encode(const PbFieldWriter& writer) {
  std::vector<uint8_t> bytes(writer.ByteSize());
  writer.SerializeToArray(bytes.data());
  return NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

// Field 1 is written only for a non-zero code, so the default gives a successful answer with no
// error code in it at all.
NQCopyOnWriteBuffer ConfigBody(uint64_t version, const std::string& json, uint32_t expired, int32_t code = 0) {
  PbFieldWriter writer;
  if (code != 0) writer.AddInt32(1, code);
  writer.AddUint32(3, 1400000000);
  writer.AddUint64(4, version);
  writer.AddString(5, json);
  writer.AddUint32(6, expired);
  return Encode(writer);
}

// The handler registered in SetUp holds a raw pointer to updates_, so TearDown must unregister it
// before the fixture goes away. scope_ is declared before server_config_: the empty configuration
// is in place when the object is built and is put back after it is destroyed.
class ServerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_config_.Init();
    NotifyCenter::GetInstance()->Register(10023, this, base::BindRepeating([](int* n) { ++*n; }, &updates_));
  }
  void TearDown() override {
    NotifyCenter::GetInstance()->Unregister(10023, this);
    server_config_.Uninit();
  }
  void Push(const std::string& command, const NQCopyOnWriteBuffer& body) {
    NotifyCenter::GetInstance()->Post(10002, command, body);
  }

  nerova::testing::ServerConfigScope scope_;
  ServerConfig server_config_;
  int updates_ = 0;
};

TEST_F(ServerConfigTest, NewVersionIsStoredAndAnnounced) {
  SystemConfig* config = SystemConfig::GetInstance();
  // One above the stored version, so the answer counts as new whatever earlier tests left behind.
  const uint64_t version = config->GetServerConfigVersion() + 1;
  server_config_.HandleServerConfigResponse(
      0, "", ConfigBody(version, R"({"network_ping_flag":"1","file_log_level":"4"})", 600));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(config->GetServerConfigVersion(), version);
  EXPECT_EQ(config->GetServerConfigExpiredInterval(), 600u);
  EXPECT_EQ(config->GetServerConfigUInt64("network_ping_flag"), 1u);
  EXPECT_NE(config->GetServerConfigLastRequestTime(), 0u);

  // Same version, new interval: only the interval changes, no event.
  config->SetServerConfigLastRequestTime(1234);
  // The body holds an empty object, yet network_ping_flag must still be 1 below: with an equal
  // version the JSON is not applied. The marker 1234 shows that the request time is left alone
  // too.
  server_config_.HandleServerConfigResponse(0, "", ConfigBody(version, "{}", 900));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(config->GetServerConfigExpiredInterval(), 900u);
  EXPECT_EQ(config->GetServerConfigUInt64("network_ping_flag"), 1u);
  EXPECT_EQ(config->GetServerConfigLastRequestTime(), 1234u);

  // Same version and interval: nothing.
  server_config_.HandleServerConfigResponse(0, "", ConfigBody(version, "{}", 900));
  EXPECT_EQ(updates_, 1);
}

TEST_F(ServerConfigTest, FailuresChangeNothing) {
  SystemConfig* config = SystemConfig::GetInstance();
  const uint64_t version = config->GetServerConfigVersion();
  // Three ways to fail: a transport error, a decoded answer whose own code is -1 despite its newer
  // version, and a body whose field 5 claims 9 bytes with one present.
  server_config_.HandleServerConfigResponse(9520, "timeout", NQCopyOnWriteBuffer());
  server_config_.HandleServerConfigResponse(0, "", ConfigBody(version + 1, "{}", 5, -1));
  const uint8_t bad[] = {0x2a, 0x09, '{'};
  server_config_.HandleServerConfigResponse(0, "", NQCopyOnWriteBuffer(bad, sizeof(bad)));
  EXPECT_EQ(updates_, 0);
  EXPECT_EQ(config->GetServerConfigVersion(), version);
}

TEST_F(ServerConfigTest, ConfigPushIsHandledLikeAFetchAnswer) {
  SystemConfig* config = SystemConfig::GetInstance();
  const uint64_t version = config->GetServerConfigVersion() + 7;
  Push("nerova_config_mgr.push_config", ConfigBody(version, R"({"network_ping_flag":"2"})", 60));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(config->GetServerConfigVersion(), version);
  EXPECT_EQ(config->GetServerConfigUInt64("network_ping_flag"), 2u);
  // Other commands are not for us; after Uninit nothing is.
  Push("im_open_push.msg_push", ConfigBody(version + 1, "{}", 60));
  server_config_.Uninit();
  Push("nerova_config_mgr.push_config", ConfigBody(version + 2, "{}", 60));
  // Both ignored pushes carried versions above the stored one, so handling either would have
  // raised the count.
  EXPECT_EQ(updates_, 1);
  // Pairs with the Uninit that TearDown still runs.
  server_config_.Init();
}

TEST_F(ServerConfigTest, ControlMessageAppliesPresentValues) {
  SystemConfig* config = SystemConfig::GetInstance();
  config->SetGroupExpiredSeconds(3600, 3600, 30);
  config->SetFriendInfoExpiredSeconds(3600);
  int uploads = 0;
  server_config_.SetLogUploadStarter(base::BindRepeating([](int* n) { ++*n; }, &uploads));

  PbFieldWriter writer;
  auto report = writer.AddMessage(1);
  report->AddBool(1, true);
  report->AddUint32(2, 11);
  report->AddUint32(3, 22);
  auto login = writer.AddMessage(2);
  login->AddBool(1, false);
  login->AddBool(4, true);
  auto group = writer.AddMessage(3);  // no AV chat room value: no change
  group->AddUint32(1, 100);
  group->AddUint32(2, 200);
  auto relation = writer.AddMessage(4);
  relation->AddUint32(2, 77);
  Push("ConfigPushSvc.SvrControlConf", Encode(writer));

  EXPECT_TRUE(config->IsSDKLogAutoUpload());
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(config->GetNetQualityFirstReportDelay(), 11u);
  EXPECT_EQ(config->GetNetQualityReportInterval(), 22u);
  EXPECT_FALSE(config->IsAnycastEnabled());
  EXPECT_TRUE(config->IsFirstIPPrior());
  // The group times are taken as a set of three: 100 and 200 came without the third value, so both
  // stay at the 3600 set above.
  EXPECT_EQ(config->GetGroupInfoExpiredSeconds(), 3600u);
  EXPECT_EQ(config->GetGroupMemberInfoExpiredSeconds(), 3600u);
  EXPECT_EQ(config->GetFriendInfoExpiredSeconds(), 77u);

  // The flag off does not start an upload.
  PbFieldWriter off;
  off.AddMessage(1)->AddBool(1, false);
  Push("ConfigPushSvc.SvrControlConf", Encode(off));
  EXPECT_FALSE(config->IsSDKLogAutoUpload());
  EXPECT_EQ(uploads, 1);
  // A body that does not decode changes nothing.
  const uint8_t bad[] = {0x0a, 0x09};
  Push("ConfigPushSvc.SvrControlConf", NQCopyOnWriteBuffer(bad, sizeof(bad)));
  EXPECT_FALSE(config->IsSDKLogAutoUpload());
  // The singleton outlives the test, so the pushed values must not stay in it.
  config->Reset();
}

}  // namespace
