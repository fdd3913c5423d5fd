// The UI platform number and the UI-kit usage reports: which classes of the
// process make which platform and which components count as used, the
// per-operation report found by a marker in the caller's stack and bounded
// to five looks per kind, and unInitSDK forgetting it all. Classes are
// registered at run time, so the cases go from fewest to most classes in one
// test (a registered class cannot be removed); CTest runs each test in a
// process of its own, and a process that ran the test already (the binary run
// whole, repeated) runs it again in a fresh one.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <objc/runtime.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "platform/apple/network_reachability.h"
#include "testing/support/child_process.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "tests/api_objc/main_queue_drain.h"

// A search screen of the UI kit: its name holds the search component's stack
// markers, so a report made from inside it counts as that component. Exported
// (see tests/CMakeLists.txt), so that its stack frame shows the name.
extern "C" __attribute__((visibility("default"), noinline)) void DoruSearchDataProvider_searchDoruMessages(
    V2KEVManager* manager) {
  [manager reportDoruComponentUsage:6];
  asm volatile("");  // keeps this frame: no tail call
}

namespace {

void RegisterClass(const char* name) {
  Class cls = objc_allocateClassPair([NSObject class], name, 0);
  ASSERT_NE(cls, Nil) << name;
  objc_registerClassPair(cls);
}

int CountOf(NSDictionary* dictionary, int kind) {
  NSNumber* value = [dictionary objectForKey:[NSNumber numberWithInt:kind]];
  return value == nil ? -1 : [value intValue];
}

class V2KEVDoruUsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager's folders default to the XDG folders under $HOME.
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    platform::apple::NetworkReachability::SetFlagsForTesting(platform::apple::kReachabilityFlagReachable);
  }
  void TearDown() override {
    [manager_ unInitSDK];
    EXPECT_TRUE(nerova::testing::WaitForEngineUninit(im::IMEngine::GetInstance()));
    nerova::testing::DrainMainQueue();
    platform::apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
  }
  // Points the engine at a closed loopback port: no connection leaves the
  // machine while the manager is initialised.
  static void StayOnLoopback() {
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", 1)};
    im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
  }
  void Restart() {
    [manager_ unInitSDK];
    ASSERT_TRUE(nerova::testing::WaitForEngineUninit(im::IMEngine::GetInstance()));
    StayOnLoopback();
    ASSERT_TRUE([manager_ initSDK:1400000001 config:nil]);
  }

  nerova::testing::TempDir home_;
  V2KEVManager* manager_ = [V2KEVManager sharedInstance];
};

TEST_F(V2KEVDoruUsageTest, PlatformAndComponentsFollowTheClassesOfTheProcess) {
  if (NSClassFromString(@"DoruKit") != Nil) {
    // The kit's classes stay from an earlier run in this process: the cases
    // run in a fresh process, once.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    nerova::testing::ChildProcess child;
    ASSERT_TRUE(child.Start("/proc/self/exe", {std::string("--gtest_filter=") + info->test_suite_name() + "." +
                                                   info->name(),
                                               "--gtest_repeat=1"}));
    const std::optional<int> status = child.WaitForExit(std::chrono::seconds(120));
    std::string output;
    for (const std::string& line : child.lines()) output += line + "\n";
    EXPECT_EQ(status, std::optional<int>(0)) << output;
    return;
  }
  // Nothing of the kit: platform 0 unless the app set one, nothing reported,
  // and no per-operation report even counts a pass.
  [manager_ setNumberUIPlatform:7];
  EXPECT_EQ([manager_ getUIPlatform], 7);
  [manager_ setNumberUIPlatform:0];
  EXPECT_EQ([manager_ getUIPlatform], 0);
  StayOnLoopback();
  ASSERT_TRUE([manager_ initSDK:1400000001 config:nil]);
  EXPECT_EQ([[manager_ doruComponentsHasReportedMap] count], 0u);
  DoruSearchDataProvider_searchDoruMessages(manager_);
  EXPECT_EQ([[manager_ doruComponentsReportCount] count], 0u);

  // The kit without its core module: platform 15, the start-up report files
  // only "kit without core", and per-operation reports never run.
  RegisterClass("DoruKit");
  EXPECT_TRUE([manager_ hasDoruKit]);
  EXPECT_FALSE([manager_ hasDoruCore]);
  EXPECT_EQ([manager_ getUIPlatform], 15);
  Restart();
  EXPECT_EQ([[manager_ doruComponentsHasReportedMap] count], 0u);
  DoruSearchDataProvider_searchDoruMessages(manager_);
  EXPECT_EQ([[manager_ doruComponentsReportCount] count], 0u);

  // The core with both styles of the chat screen and the push component: the
  // minimalist chat wins, and the platform is the minimalist kit's.
  RegisterClass("DoruCoreService");
  RegisterClass("DoruChatController");
  RegisterClass("DoruChatController_Minimalist");
  RegisterClass("DoruOfflinePushManager");
  EXPECT_TRUE([manager_ hasDoruKit_Minimalist]);
  EXPECT_EQ([manager_ getUIPlatform], 26);
  Restart();
  NSDictionary* reported = [manager_ doruComponentsHasReportedMap];
  EXPECT_EQ([reported count], 3u);
  EXPECT_EQ(CountOf(reported, 1), 0);
  EXPECT_EQ(CountOf(reported, 3), 1);
  EXPECT_EQ(CountOf(reported, 7), 0);

  // A kind whose marker is not on the stack is looked for five times, then
  // no more; kind 8 and unknown kinds never match.
  for (int i = 0; i < 7; ++i) [manager_ reportDoruComponentUsage:6];
  EXPECT_EQ(CountOf([manager_ doruComponentsReportCount], 6), 5);
  EXPECT_EQ(CountOf([manager_ doruComponentsHasReportedMap], 6), -1);
  [manager_ reportDoruComponentUsage:8];
  [manager_ reportDoruComponentUsage:40];
  EXPECT_EQ([[manager_ doruComponentsHasReportedMap] count], 3u);
  // A kind already reported at start-up is not counted again.
  [manager_ reportDoruComponentUsage:3];
  EXPECT_EQ(CountOf([manager_ doruComponentsReportCount], 3), -1);

  // After a new initialisation the search screen's call is found in the stack.
  Restart();
  EXPECT_EQ(CountOf([manager_ doruComponentsReportCount], 6), -1);
  DoruSearchDataProvider_searchDoruMessages(manager_);
  EXPECT_EQ(CountOf([manager_ doruComponentsHasReportedMap], 6), 0);
  EXPECT_EQ(CountOf([manager_ doruComponentsReportCount], 6), 1);

  // A cross-platform plugin beside the kit.
  RegisterClass("DoruCrossPlatformPlugin");
  EXPECT_EQ([manager_ getUIPlatform], 2);
}

}  // namespace
