// The stand-ins for the phone's UIKit, SystemConfiguration, CoreTelephony,
// sysctl and Mach calls: the phone's interface names for Linux interfaces,
// reachability flags from an interface list and its callback on the main
// queue, background tasks and the badge number.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/apple/interface_addresses.h"
#include "platform/apple/machine_facts.h"
#include "platform/apple/network_reachability.h"
#include "platform/apple/ui_application.h"
#include "platform/system/main_queue_poster.h"

namespace {

namespace apple = platform::apple;
using platform::AddressFamily;
using platform::InterfaceAddress;
using platform::NetworkSnapshot;

InterfaceAddress Addr(const char* name, AddressFamily family, const char* address) {
  InterfaceAddress a;
  a.name = name;
  a.family = family;
  a.address = address;
  return a;
}

TEST(AppleStandInsTest, PhoneInterfaceNames) {
  struct {
    const char* linux_name;
    const char* phone_name;
  } cases[] = {{"wlan0", "en0"}, {"eth0", "en0"},      {"en0", "en0"},   {"wwan0", "pdp_ip0"},
               {"rmnet1", "pdp_ip0"}, {"tun0", "utun0"}, {"wg0", "utun0"}, {"docker0", "docker0"}};
  for (const auto& c : cases) EXPECT_EQ(apple::PhoneInterfaceName(c.linux_name), c.phone_name) << c.linux_name;
}

TEST(AppleStandInsTest, ReachabilityFlagsFollowTheInterfaceList) {
  struct {
    const char* what;
    std::vector<InterfaceAddress> list;
    uint32_t flags;
  } cases[] = {
      {"nothing", {}, 0},
      {"wired", {Addr("eth0", AddressFamily::kIPv4, "192.0.2.2")}, apple::kReachabilityFlagReachable},
      {"cellular only", {Addr("wwan0", AddressFamily::kIPv4, "10.0.0.2")},
       apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN},
      {"wifi and cellular",
       {Addr("wlan0", AddressFamily::kIPv4, "192.0.2.3"), Addr("wwan0", AddressFamily::kIPv4, "10.0.0.2")},
       apple::kReachabilityFlagReachable},
      {"link-local only", {Addr("eth0", AddressFamily::kIPv4, "169.254.3.4")}, 0},
  };
  for (auto& c : cases) {
    NetworkSnapshot snapshot;
    snapshot.addresses = c.list;
    apple::NetworkReachability reachability([snapshot] { return snapshot; });
    uint32_t flags = 99;
    ASSERT_TRUE(reachability.GetFlags(&flags)) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
  }
  apple::NetworkReachability reachability([] { return NetworkSnapshot(); });
  apple::NetworkReachability::SetFlagsForTesting(std::nullopt, /*fails=*/true);
  uint32_t flags = 0;
  EXPECT_FALSE(reachability.GetFlags(&flags));
  apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
}

TEST(AppleStandInsTest, ReachabilityCallbackRunsOnTheMainQueueUntilUnscheduled) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  queue->SetManualMode(true);
  NetworkSnapshot snapshot;
  snapshot.addresses = {Addr("eth0", AddressFamily::kIPv4, "192.0.2.2")};
  apple::NetworkReachability reachability([snapshot] { return snapshot; });
  EXPECT_FALSE(reachability.Schedule());  // no callback yet
  std::vector<uint32_t> calls;
  reachability.SetCallback([&](uint32_t flags) {
    EXPECT_TRUE(queue->RunsTasksOnCurrentThread());
    calls.push_back(flags);
  });
  ASSERT_TRUE(reachability.Schedule());
  queue->RunUntilIdle();
  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  EXPECT_TRUE(calls.empty());
  queue->RunUntilIdle();
  EXPECT_EQ(calls, std::vector<uint32_t>{apple::kReachabilityFlagReachable});
  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  reachability.Unschedule();  // a change queued before this is dropped
  queue->RunUntilIdle();
  EXPECT_EQ(calls.size(), 1u);
}

TEST(AppleStandInsTest, BackgroundTasksAndBadge) {
  apple::UIApplication* app = apple::UIApplication::SharedApplication();
  auto first = app->BeginBackgroundTask(nullptr);
  auto second = app->BeginBackgroundTask([] {});
  EXPECT_NE(first, apple::UIApplication::kInvalidBackgroundTask);
  EXPECT_NE(first, second);
  EXPECT_EQ(app->ActiveBackgroundTaskCount(), 2u);
  app->EndBackgroundTask(first);
  app->EndBackgroundTask(first);  // twice: nothing more
  app->EndBackgroundTask(apple::UIApplication::kInvalidBackgroundTask);
  EXPECT_EQ(app->ActiveBackgroundTaskCount(), 1u);
  app->EndBackgroundTask(second);
  app->SetApplicationIconBadgeNumber(7);
  EXPECT_EQ(app->ApplicationIconBadgeNumber(), 7);
}

TEST(AppleStandInsTest, MachineFacts) {
  EXPECT_FALSE(apple::SysctlHardwareMachine().empty());
  EXPECT_GE(apple::SysctlHardwareCpuCount(), 1);
  auto footprint = apple::TaskPhysicalFootprint();
  ASSERT_TRUE(footprint.has_value());
  EXPECT_GT(*footprint, 1024u * 1024u);
  auto ticks = apple::HostCpuLoadTicks();
  ASSERT_TRUE(ticks.has_value());
  EXPECT_GT(ticks->user + ticks->system + ticks->idle, 0u);
}

}  // namespace
