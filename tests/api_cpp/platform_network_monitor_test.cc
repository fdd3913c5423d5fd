/*
 * Drives the network monitor with a made-up address list and clock, then checks what it reports
 * through its getters and to its observer. Setting an observer takes a measurement that the
 * getters show at once; a later trigger measures again and delivers the result on another thread,
 * so the tests wait on the recorder before reading it. The list must therefore be changed only
 * after earlier deliveries have arrived. The last test uses the machine's real addresses and
 * checks ranges instead of exact values.
 */
#include "api/cpp/platform/platform_network_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/support/call_recorder.h"

namespace platform {
namespace {

// Hands what the monitor delivers to a recorder the test can wait on.
class RecordingObserver : public IKEVNetworkCenterObserver,
                          public nerova::testing::CallRecorder<im::NetworkInfo> {
 public:
  void OnNetworkChanged(const im::NetworkInfo& info) override { Record(info); }
};

class PlatformNetworkMonitorTest : public ::testing::Test {
 protected:
  // Takes effect at the monitor's next measurement; changing the list does not trigger one.
  void SetList(std::vector<InterfaceAddress> addresses) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.addresses = std::move(addresses);
  }
  NetworkSnapshotSource Source() {
    // The function holds a pointer to the fixture and copies the snapshot under the lock, since
    // the monitor may read it from its own thread while a test replaces the list.
    return [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      return snapshot_;
    };
  }
  // Each reading moves the clock 3 ms: a measurement costs 3 ms.
  std::function<int64_t()> Clock() {
    // fetch_add returns the value before the addition, so the readings run 0, 3, 6 and so on, and
    // two neighbouring ones differ by 3.
    return [this] { return clock_ms_.fetch_add(3); };
  }

  std::mutex mutex_;
  NetworkSnapshot snapshot_;
  std::atomic<int64_t> clock_ms_{0};
};

InterfaceAddress Address(const char* name, AddressFamily family, const char* text) {
  return InterfaceAddress{name, family, text, true, false};
}

TEST_F(PlatformNetworkMonitorTest, ReportsTheNetworkAndEveryChangeAsNetworkInfo) {
  SetList({Address("en0", AddressFamily::kIPv4, "192.0.2.7"), Address("en0", AddressFamily::kIPv6, "2001:db8::7")});
  PlatformNetworkMonitor monitor(Source(), Clock());
  EXPECT_EQ(monitor.GetNetworkStatus(), 0u);  // nothing before an observer

  RecordingObserver observer;
  monitor.SetNetworkObserver(&observer);
  // IPv4 counts as 1 and IPv6 as 2, so a list with both gives 3; the next test sees each one
  // alone.
  EXPECT_EQ(monitor.GetIPType(), 3u);
  EXPECT_EQ(monitor.GetNetworkType(), 1u);
  EXPECT_EQ(monitor.GetNetworkStatus(), 2u);
  EXPECT_EQ(monitor.GetNetworkID(), "");
  EXPECT_EQ(monitor.GetInitializeCostTime(), 3);
  // The measurement made while setting the observer is not announced to it.
  EXPECT_TRUE(observer.values().empty());

  monitor.TriggerNetworkChange();
  monitor.TriggerNetworkChange();
  // Both deliveries must be in before the list changes, or the second could already measure the
  // link-local addresses.
  ASSERT_TRUE(observer.WaitFor(2));
  SetList({Address("en0", AddressFamily::kIPv6, "fe80::1"), Address("en0", AddressFamily::kIPv4, "169.254.0.9")});
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(observer.WaitFor(3));

  std::vector<im::NetworkInfo> infos = observer.values();
  ASSERT_EQ(infos.size(), 3u);
  // Two identical changes, both delivered, interfaces left empty.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(infos[i].ToString(), infos[0].ToString());
    EXPECT_EQ(infos[i].ip_type, 3);
    EXPECT_EQ(infos[i].network_type, 1);
    EXPECT_EQ(infos[i].network_status, 2);
    EXPECT_EQ(infos[i].initialize_cost_time, 3);
    EXPECT_FALSE(infos[i].wifi_network_interface.IsValid());
    EXPECT_FALSE(infos[i].xg_network_interface.IsValid());
  }
  // Only link-local addresses left.
  EXPECT_EQ(infos[2].ip_type, 0);
  EXPECT_EQ(infos[2].network_status, 0);
  EXPECT_EQ(infos[2].network_type, 0);
  EXPECT_EQ(monitor.GetNetworkInfo().ToString(), infos[2].ToString());

  // All deliveries come from one thread, and it is not the caller's.
  std::vector<std::thread::id> threads = observer.threads();
  for (const std::thread::id& id : threads) {
    EXPECT_EQ(id, threads[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST_F(PlatformNetworkMonitorTest, CellularAndTunnelListsAndRemoval) {
  SetList({Address("pdp_ip0", AddressFamily::kIPv6, "2001:db8::5")});
  PlatformNetworkMonitor monitor(Source(), Clock());
  RecordingObserver observer;
  monitor.SetNetworkObserver(&observer);
  EXPECT_EQ(monitor.GetIPType(), 2u);
  EXPECT_EQ(monitor.GetNetworkType(), 0u);  // the radio technology is not known here
  EXPECT_EQ(monitor.GetNetworkStatus(), 2u);

  SetList({Address("utun0", AddressFamily::kIPv4, "10.8.0.2")});
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(observer.WaitFor(1));
  EXPECT_EQ(observer.values()[0].ip_type, 1);

  // Removal clears the measured values, back to what a monitor reports before its first observer.
  monitor.RemoveNetworkObserver();
  EXPECT_EQ(monitor.GetIPType(), 0u);
  EXPECT_EQ(monitor.GetNetworkType(), 0u);
  EXPECT_EQ(monitor.GetNetworkStatus(), 0u);
  EXPECT_EQ(monitor.GetInitializeCostTime(), 0);
  monitor.TriggerNetworkChange();
  // The trigger after removal must not reach the old observer, so its count stays at the one call
  // from the tunnel change.
  EXPECT_EQ(observer.values().size(), 1u);

  // A null observer measures but hears nothing; a new real one hears again.
  monitor.SetNetworkObserver(nullptr);
  EXPECT_EQ(monitor.GetIPType(), 1u);
  RecordingObserver second;
  monitor.SetNetworkObserver(&second);
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(second.WaitFor(1));
  EXPECT_EQ(observer.values().size(), 1u);
}

// The addresses depend on the machine, which may be offline, so a status of 0 is as acceptable as
// 2.
TEST_F(PlatformNetworkMonitorTest, RealMachineMeasuresWithoutAnObserverCall) {
  PlatformNetworkMonitor monitor;
  RecordingObserver observer;
  monitor.SetNetworkObserver(&observer);
  EXPECT_LE(monitor.GetIPType(), 3u);
  EXPECT_TRUE(monitor.GetNetworkStatus() == 0u || monitor.GetNetworkStatus() == 2u);
  EXPECT_GE(monitor.GetInitializeCostTime(), 0);
  monitor.RemoveNetworkObserver();
}

}  // namespace
}  // namespace platform
