// V2KEVManager's plain getters and its network handler with a logged-in
// user against the local test service: the version text, the server's time,
// and a network change, measured by the reachability object and handed to
// the engine, which keeps it as the network it works on.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "api/objc/KEVReachability.h"
#include "api/objc/KEVTerminalInfo.h"
#include "api/objc/V2KEVManager+Conversation.h"
#include "core/engine/im_engine.h"
#include "core/storage/config/system_config.h"
#include "platform/apple/interface_addresses.h"
#include "platform/apple/network_reachability.h"
#include "platform/apple/telephony_network_info.h"
#include "tests/api_objc/objc_road_fixture.h"

namespace objc_road {
namespace {

namespace apple = platform::apple;

class V2KEVManagerRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override {
    ObjcRoadTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  }

  void TearDown() override {
    ObjcRoadTest::TearDown();
    apple::SetInterfaceAddressesForTesting(std::nullopt);
    apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology("");
  }

  // Returns once the engine's logic thread has run what was posted to it
  // before: a total-unread query answers from there, in order.
  void SettleEngine() {
    bool answered = false;
    bool* flag = &answered;
    [manager_ getTotalUnreadMessageCount:^(uint64_t) { *flag = true; }
                                    fail:^(int, NSString*) { *flag = true; }];
    ASSERT_TRUE(nerova::testing::DrainMainQueueUntil([&] { return answered; }));
  }
};

TEST_F(V2KEVManagerRoadTest, VersionAndServerTime) {
  NSString* version = [manager_ getVersion];
  ASSERT_NE(version, nil);
  EXPECT_GT([version length], 0u);
  EXPECT_EQ(std::string([version UTF8String]), im::IMEngine::GetInstance()->GetSDKVersion());
  // Seconds, as the service's clock said at login (the test's clock here).
  const uint64_t server_time = [manager_ getServerTime];
  EXPECT_GE(server_time + 60, static_cast<uint64_t>(now_));
  EXPECT_LE(server_time, static_cast<uint64_t>(std::time(nullptr)) + 60);
}

TEST_F(V2KEVManagerRoadTest, ANetworkChangeReachesTheEngineAsTheReachabilityMeasuredIt) {
  // The device moves to a cellular LTE network.
  [KEVTerminalInfo setDeviceVersion:@"16.1"];
  apple::SetInterfaceAddressesForTesting(std::vector<platform::InterfaceAddress>{});
  platform::InterfaceAddress cellular;
  cellular.name = "pdp_ip0";
  cellular.family = platform::AddressFamily::kIPv4;
  cellular.address = "10.0.0.2";
  apple::SetInterfaceAddressesForTesting(std::vector<platform::InterfaceAddress>{cellular});
  apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology("CTRadioAccessTechnologyLTE");
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN);
  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  // The reachability object measures on the main queue and announces it;
  // the manager's handler passes the measurement on.
  nerova::testing::DrainMainQueue();
  ASSERT_NO_FATAL_FAILURE(SettleEngine());
  const im::NetworkInfo& info = SystemConfig::GetInstance()->GetNetworkInfo();
  EXPECT_EQ(info.network_type, 113);
  EXPECT_EQ(info.network_status, 2);
  EXPECT_EQ(info.ip_type, 1);
  EXPECT_EQ(info.xg_network_interface.network_interface_name, "pdp_ip0");
  EXPECT_EQ(info.wifi_network_interface.network_interface_name, "");

  // Called directly, the handler reads the reachability object's facts as
  // they stand: back on Wi-Fi once it measured again.
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable);
  [[manager_ networkReachability] updateLocalNetworkInfo];
  [manager_ onNetworkChanged:nil];
  ASSERT_NO_FATAL_FAILURE(SettleEngine());
  EXPECT_EQ(SystemConfig::GetInstance()->GetNetworkInfo().network_type, 1);
}

}  // namespace
}  // namespace objc_road
