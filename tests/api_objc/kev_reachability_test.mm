// KEVReachability over the platform stand-ins: status from the flags, the IP
// type and interfaces from the interface list, the cellular radio codes, and
// the change notification on the main queue.
#import <Foundation/Foundation.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/objc/KEVReachability.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVTerminalInfo.h"
#include "platform/apple/interface_addresses.h"
#include "platform/apple/network_reachability.h"
#include "platform/apple/telephony_network_info.h"
#include "tests/api_objc/main_queue_drain.h"

@interface ReachabilityWatcher : NSObject {
 @public
  int changes;
}
- (void)onChange:(NSNotification*)notification;
@end

@implementation ReachabilityWatcher
- (void)onChange:(NSNotification*)notification {
  ++changes;
}
@end

// Holds a measurement half-way, when the test asks, until the test has
// released the object (or a deadline passes): the window in which another
// thread's unInitSDK frees the reachability while the main queue measures.
static std::function<void()>* g_measurement_pause = nullptr;

@interface PausingReachability : KEVReachability
@end

@implementation PausingReachability
- (int)getReachabilityStatusFromSystem {
  if (g_measurement_pause != nullptr) (*g_measurement_pause)();
  return [super getReachabilityStatusFromSystem];
}
@end

namespace {

namespace apple = platform::apple;
using platform::AddressFamily;
using platform::InterfaceAddress;

InterfaceAddress Addr(const char* name, AddressFamily family, const char* address) {
  InterfaceAddress a;
  a.name = name;
  a.family = family;
  a.address = address;
  return a;
}

class KEVReachabilityTest : public ::testing::Test {
 protected:
  void TearDown() override {
    apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
    apple::SetInterfaceAddressesForTesting(std::nullopt);
    apple::SetInterfaceListFailsForTesting(false);
    apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology("");
    [KEVTerminalInfo setDeviceVersion:nil];
  }
};

TEST_F(KEVReachabilityTest, StatusFromFlags) {
  KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
  ASSERT_NE(r, nil);
  const uint32_t reach = apple::kReachabilityFlagReachable;
  const uint32_t required = apple::kReachabilityFlagConnectionRequired;
  struct {
    uint32_t flags;
    int status;
  } cases[] = {
      {0, 0},
      {reach, 1},
      {reach | apple::kReachabilityFlagIsWWAN, 2},
      {reach | required, 0},
      {reach | required | apple::kReachabilityFlagConnectionOnDemand, 1},
      {reach | required | apple::kReachabilityFlagConnectionOnTraffic, 1},
      {reach | required | apple::kReachabilityFlagConnectionOnDemand | apple::kReachabilityFlagInterventionRequired, 0},
  };
  for (const auto& c : cases) EXPECT_EQ([r networkStatusForFlags:c.flags], c.status) << c.flags;
}

TEST_F(KEVReachabilityTest, IPTypeAndInterfaces) {
  struct {
    const char* what;
    std::vector<InterfaceAddress> list;
    int32_t ip_type;
    const char* wifi;
    const char* cellular;
  } cases[] = {
      {"wifi v4+v6 beats cellular",
       {Addr("en0", AddressFamily::kIPv4, "192.0.2.2"), Addr("en0", AddressFamily::kIPv6, "2001:db8::2"),
        Addr("pdp_ip0", AddressFamily::kIPv4, "10.0.0.2")},
       3, "en0", "pdp_ip0"},
      {"tunnel alone", {Addr("utun0", AddressFamily::kIPv6, "2001:db8::9")}, 2, "", ""},
      {"link-local only", {Addr("en0", AddressFamily::kIPv4, "169.254.1.2"), Addr("en0", AddressFamily::kIPv6, "fe80::1")},
       0, "", ""},
      {"cellular v4", {Addr("pdp_ip0", AddressFamily::kIPv4, "10.0.0.2")}, 1, "", "pdp_ip0"},
  };
  for (auto& c : cases) {
    apple::SetInterfaceAddressesForTesting(c.list);
    KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
    EXPECT_EQ([r ipType], c.ip_type) << c.what;
    EXPECT_EQ([r wifiNetworkInterface].network_interface_name, c.wifi) << c.what;
    EXPECT_EQ([r xgNetworkInterface].network_interface_name, c.cellular) << c.what;
  }
  // A failed listing leaves the IP type 0 and the interfaces empty.
  apple::SetInterfaceListFailsForTesting(true);
  KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
  EXPECT_EQ([r ipType], 0);
  EXPECT_EQ([r wifiNetworkInterface].network_interface_name, "");
}

TEST_F(KEVReachabilityTest, NetworkTypeAndStatus) {
  [KEVTerminalInfo setDeviceVersion:@"16.1"];
  struct {
    const char* what;
    std::optional<uint32_t> flags;
    bool flags_fail;
    const char* radio;
    int32_t type;
    int32_t status;
  } cases[] = {
      {"wifi", apple::kReachabilityFlagReachable, false, "", 1, 2},
      {"lte", apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN, false, "CTRadioAccessTechnologyLTE", 113, 2},
      {"nr", apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN, false, "CTRadioAccessTechnologyNR", 121, 2},
      {"unknown radio", apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN, false, "5G-X", 0, 2},
      {"no network", 0u, false, "", 0, 0},
      {"flags unreadable", std::nullopt, true, "", 0, 0},
  };
  for (const auto& c : cases) {
    apple::NetworkReachability::SetFlagsForTesting(c.flags, c.flags_fail);
    apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology(c.radio);
    KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
    EXPECT_EQ([r networkType], c.type) << c.what;
    EXPECT_EQ([r networkStatus], c.status) << c.what;
    EXPECT_TRUE([[r networkID] isEqualToString:@""]) << c.what;
  }
}

// The console lines a measurement logged, caught through Foundation's log
// hook for the life of the object.
class ConsoleLines {
 public:
  ConsoleLines() : previous_(_NSLog_printf_handler) {
    lines_ = &lines;
    _NSLog_printf_handler = &Catch;
  }
  ~ConsoleLines() {
    _NSLog_printf_handler = previous_;
    lines_ = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static void Catch(NSString* message) {
    if (lines_ != nullptr) lines_->push_back([message UTF8String]);
  }
  static inline std::vector<std::string>* lines_ = nullptr;
  NSLog_printf_handler* previous_;
};

// The radio table by system version: nothing is known below 7.0, the 5G
// radios only from 14.1 on, and before 14.1 a radio that matches nothing is
// logged to the console. Each gate has a row on either side of it (6.9 and
// 7.0, 14.0 and 14.1); 12 is the system version a Debian 12 machine reports.
TEST_F(KEVReachabilityTest, RadioCodesFollowTheSystemVersion) {
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN);
  const char* const radios[] = {"CTRadioAccessTechnologyLTE", "CTRadioAccessTechnologyNRNSA",
                                "CTRadioAccessTechnologyNR", "5G-X"};
  struct {
    NSString* version;
    int32_t codes[4];  // per radio above
    bool logs[4];
  } cases[] = {
      {@"6.1", {0, 0, 0, 0}, {true, true, true, true}},
      {@"6.9", {0, 0, 0, 0}, {true, true, true, true}},
      {@"7.0", {113, 0, 0, 0}, {false, true, true, true}},
      {@"12", {113, 0, 0, 0}, {false, true, true, true}},
      {@"13.7", {113, 0, 0, 0}, {false, true, true, true}},
      {@"14.0", {113, 0, 0, 0}, {false, true, true, true}},
      {@"14.1", {113, 120, 121, 0}, {false, false, false, false}},
      {@"17.2", {113, 120, 121, 0}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    [KEVTerminalInfo setDeviceVersion:c.version];
    for (size_t i = 0; i < 4; ++i) {
      apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology(radios[i]);
      ConsoleLines console;
      KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
      const std::string what = std::string([c.version UTF8String]) + " " + radios[i];
      EXPECT_EQ([r networkType], c.codes[i]) << what;
      EXPECT_EQ([r networkStatus], 2) << what;
      const bool logged = std::find_if(console.lines.begin(), console.lines.end(), [](const std::string& line) {
                            return line.find("Unkwon network type") != std::string::npos;
                          }) != console.lines.end();
      EXPECT_EQ(logged, c.logs[i]) << what;
    }
  }
}

TEST_F(KEVReachabilityTest, AnAddressOfEitherFamilyIsWatchedAndAnythingElseIsRefused) {
  sockaddr_in v4 = {};
  v4.sin_family = AF_INET;
  sockaddr_in6 v6 = {};
  v6.sin6_family = AF_INET6;
  sockaddr_un local = {};
  local.sun_family = AF_UNIX;
  EXPECT_EQ([KEVReachability reachabilityWithAddress:nullptr], nil);
  EXPECT_EQ([KEVReachability reachabilityWithAddress:reinterpret_cast<sockaddr*>(&local)], nil);

  // The zero address is the internet, as the forced flags say.
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN);
  KEVReachability* internet = [KEVReachability reachabilityWithAddress:reinterpret_cast<sockaddr*>(&v4)];
  ASSERT_NE(internet, nil);
  EXPECT_EQ([internet getReachabilityStatusFromSystem], 2);
  EXPECT_EQ([internet networkStatus], 2);

  // Loopback is always reached, directly, whatever the machine's network.
  apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
  apple::SetInterfaceAddressesForTesting(std::vector<InterfaceAddress>{});
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v6.sin6_addr = in6addr_loopback;
  for (sockaddr* address : {reinterpret_cast<sockaddr*>(&v4), reinterpret_cast<sockaddr*>(&v6)}) {
    KEVReachability* r = [KEVReachability reachabilityWithAddress:address];
    ASSERT_NE(r, nil);
    EXPECT_EQ([r getReachabilityStatusFromSystem], 1);
    EXPECT_EQ([r networkType], 1);
    EXPECT_EQ([r networkStatus], 2);
    EXPECT_FALSE([r connectionRequired]);
  }
}

TEST_F(KEVReachabilityTest, ASystemVersionOfAnotherClassIsReadByItsNumber) {
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable | apple::kReachabilityFlagIsWWAN);
  apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology("CTRadioAccessTechnologyLTE");
  struct {
    id version;
    int32_t type;
  } cases[] = {
      {[NSNumber numberWithDouble:16.5], 113},
      {[NSNumber numberWithInt:6], 0},
      {[NSArray arrayWithObject:@"16.5"], 0},
      {nil, 0},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    [KEVTerminalInfo setDeviceVersion:cases[i].version];
    KEVReachability* r = [KEVReachability reachabilityForInternetConnection];
    EXPECT_EQ([r networkType], cases[i].type) << i;
    EXPECT_EQ([r networkStatus], 2) << i;
  }
}

TEST_F(KEVReachabilityTest, ChangeIsMeasuredAndAnnouncedOnTheMainQueue) {
  apple::NetworkReachability::SetFlagsForTesting(0u);
  ReachabilityWatcher* watcher = [[[ReachabilityWatcher alloc] init] autorelease];
  [[NSNotificationCenter defaultCenter] addObserver:watcher
                                           selector:@selector(onChange:)
                                               name:[KEVReachability notificationName]
                                             object:nil];
  KEVReachability* r = [[KEVReachability reachabilityForInternetConnection] retain];
  ASSERT_TRUE([r startNotifier]);
  EXPECT_EQ([r networkStatus], 0);
  nerova::testing::DrainMainQueue();
  int before = watcher->changes;

  // A change is measured again and announced, on the main queue only.
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable);
  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  EXPECT_EQ(watcher->changes, before);
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(watcher->changes, before + 1);
  EXPECT_EQ([r networkStatus], 2);

  // A change queued before the notifier stops reaches nobody.
  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  [r stopNotifier];
  [r release];
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(watcher->changes, before + 1);
  [[NSNotificationCenter defaultCenter] removeObserver:watcher];
}

// The change callback measures on the main queue while the owner's thread
// reads the facts (initSDK reads them right after startNotifier). Every read
// sees one whole measurement: the network here is always reached through
// Wi-Fi with an address, so a zero IP type, status or network type is a
// measurement caught half-done.
TEST_F(KEVReachabilityTest, GettersOnAnotherThreadSeeWholeMeasurements) {
  const std::vector<InterfaceAddress> wifi = {Addr("en0", AddressFamily::kIPv4, "192.0.2.2")};
  const std::vector<InterfaceAddress> cellular = {Addr("pdp_ip0", AddressFamily::kIPv4, "10.0.0.2"),
                                                  Addr("pdp_ip0", AddressFamily::kIPv6, "2001:db8::2")};
  apple::SetInterfaceAddressesForTesting(wifi);
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable);
  KEVReachability* r = [[KEVReachability reachabilityForInternetConnection] retain];
  ASSERT_TRUE([r startNotifier]);

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop.load()) {
      int32_t ip_type = [r ipType];
      std::string wifi_name = [r wifiNetworkInterface].network_interface_name;
      std::string cellular_name = [r xgNetworkInterface].network_interface_name;
      bool whole = (ip_type == 1 || ip_type == 3) && [r networkStatus] == 2 && [r networkType] == 1 &&
                   (wifi_name == "en0" || wifi_name.empty()) &&
                   (cellular_name == "pdp_ip0" || cellular_name.empty());
      if (!whole) torn.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    apple::SetInterfaceAddressesForTesting(i % 2 == 0 ? cellular : wifi);
    apple::NetworkReachability::SimulateNetworkChangeForTesting();
    nerova::testing::DrainMainQueue();
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  [r stopNotifier];
  [r release];
}

// The manager's reachability is released on the thread of unInitSDK while
// the main queue (here a thread of its own) may be measuring a change: the
// measurement must not touch the freed object (AddressSanitizer reports a
// use after free if it does).
TEST_F(KEVReachabilityTest, ReleasedOnAnotherThreadWhileTheMainQueueMeasures) {
  apple::NetworkReachability::SetFlagsForTesting(apple::kReachabilityFlagReachable);
  ReachabilityWatcher* watcher = [[[ReachabilityWatcher alloc] init] autorelease];
  [[NSNotificationCenter defaultCenter] addObserver:watcher
                                           selector:@selector(onChange:)
                                               name:[KEVReachability notificationName]
                                             object:nil];
  std::mutex mutex;
  std::condition_variable changed;
  bool measuring = false;
  bool released = false;
  std::function<void()> pause = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    measuring = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
  };
  KEVReachability* r = nil;
  {
    // Its own pool: the release below is the last one.
    KEVScopedPool pool;
    r = [[PausingReachability reachabilityForInternetConnection] retain];
  }
  ASSERT_TRUE([r startNotifier]);
  const int before = watcher->changes;
  g_measurement_pause = &pause;

  apple::NetworkReachability::SimulateNetworkChangeForTesting();
  std::atomic<bool> drained{false};
  std::thread main_queue([&] {
    KEVScopedPool pool;
    drained = nerova::testing::DrainMainQueueUntil([&] { return watcher->changes > before; });
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
  });
  {
    // Released while the measurement is held, or once it is over.
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return measuring || drained.load(); });
  }
  [r release];
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  main_queue.join();
  g_measurement_pause = nullptr;
  [[NSNotificationCenter defaultCenter] removeObserver:watcher];
  EXPECT_FALSE(measuring) << "the change callback went through the object";
}

}  // namespace
