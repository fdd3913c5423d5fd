/*
 * Follows network state from raw input to delivery: interface names and route tables are
 * classified and parsed, a snapshot is reduced to a NetworkState, and a monitor hands such states
 * to an observer. The first tests feed fixed tables and text to plain functions, with one look at
 * the running machine. The monitor tests inject the snapshot and the clock through a fixture. They
 * set the list first, trigger a change and then wait for a number of recorded deliveries, because
 * a measurement on the monitor's thread sees whatever list stands at that moment.
 */
#include "platform/system/linux_network_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/network_measurement.h"
#include "platform/system/network_snapshot.h"
#include "testing/support/call_recorder.h"

namespace platform {
namespace {

// The two flags are up and loopback, so the address counts as live and external unless a test
// changes them.
InterfaceAddress V4(const char* name, const char* address) {
  return InterfaceAddress{name, AddressFamily::kIPv4, address, true, false};
}
InterfaceAddress V6(const char* name, const char* address) {
  return InterfaceAddress{name, AddressFamily::kIPv6, address, true, false};
}

// Some names are near misses on purpose: en0 is Wi-Fi while en1 is wired, and wlp2s0 differs from
// enp0s3 only in its prefix. An unknown or empty name falls to kOther.
TEST(NetworkMeasurementTest, InterfaceKindsByName) {
  struct Case {
    const char* name;
    InterfaceKind kind;
  } cases[] = {
      {"en0", InterfaceKind::kWifi},       {"wlan0", InterfaceKind::kWifi},      {"wlp2s0", InterfaceKind::kWifi},
      {"en1", InterfaceKind::kWired},      {"enp0s3", InterfaceKind::kWired},    {"eth0", InterfaceKind::kWired},
      {"pdp_ip0", InterfaceKind::kCellular}, {"wwan0", InterfaceKind::kCellular}, {"rmnet_data0", InterfaceKind::kCellular},
      {"utun0", InterfaceKind::kTunnel},   {"tun0", InterfaceKind::kTunnel},     {"wg0", InterfaceKind::kTunnel},
      {"ppp0", InterfaceKind::kTunnel},    {"lo", InterfaceKind::kOther},        {"docker0", InterfaceKind::kOther},
      {"", InterfaceKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyInterface(c.name), c.kind) << c.name;
}

TEST(NetworkMeasurementTest, InterfaceListsGiveTypeStatusAndIpType) {
  InterfaceAddress down = V4("eth1", "198.51.100.9");
  down.up = false;
  InterfaceAddress loopback = V4("lo", "127.0.0.1");
  loopback.loopback = true;
  // One kind of interface wins and only its addresses count. In "wifi before cellular" the
  // cellular IPv4 address is ignored, so the IP type is 2 for the IPv6 address on wlan0 and not 3
  // for both. Wi-Fi comes before cellular and cellular before a tunnel. Link-local addresses do
  // not make an interface usable, and a name of no known kind counts only when it carries a
  // default route, as br0 does and docker0 does not.
  struct Case {
    const char* what;
    NetworkSnapshot snapshot;
    // IP type is 1 for IPv4, 2 for IPv6, 3 for both and 0 for none. Network type is 0 for cellular
    // but also when nothing is usable, so the status, 2 or 0, is what tells these apart.
    int32_t ip_type, network_type, status;
  } cases[] = {
      {"wifi v4+v6", {{V4("en0", "192.0.2.7"), V6("en0", "2001:db8::7")}, {}}, 3, 1, 2},
      {"only link-local", {{V6("en0", "fe80::1"), V4("en0", "169.254.3.4")}, {}}, 0, 0, 0},
      {"cellular pdp_ip0", {{V4("pdp_ip0", "10.1.2.3"), V6("en0", "fe80::1")}, {}}, 1, 0, 2},
      {"cellular wwan0", {{V6("wwan0", "2001:db8::9")}, {}}, 2, 0, 2},
      {"tunnel only", {{V4("utun0", "10.8.0.2"), V4("en0", "169.254.1.1")}, {}}, 1, 1, 2},
      {"wired", {{V4("eth0", "192.0.2.2"), V6("eth0", "fe80::fc:ff:fe00:1")}, {}}, 1, 1, 2},
      {"wifi before cellular", {{V4("pdp_ip0", "10.0.0.1"), V6("wlan0", "2001:db8::1")}, {}}, 2, 1, 2},
      {"cellular before tunnel", {{V4("utun0", "10.8.0.2"), V6("rmnet0", "2001:db8::2")}, {}}, 2, 0, 2},
      {"down and loopback skipped", {{down, loopback}, {}}, 0, 0, 0},
      {"other name without route", {{V4("docker0", "172.17.0.1")}, {}}, 0, 0, 0},
      {"other name with default route", {{V4("br0", "192.0.2.5")}, {"br0"}}, 1, 1, 2},
      {"nothing", {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NetworkState state = MeasureNetwork(c.snapshot);
    EXPECT_EQ(state.ip_type, c.ip_type) << c.what;
    EXPECT_EQ(state.network_type, c.network_type) << c.what;
    EXPECT_EQ(state.network_status, c.status) << c.what;
    EXPECT_EQ(state.network_id, "") << c.what;
  }
}

TEST(NetworkSnapshotTest, DefaultRoutesFromProcFiles) {
  // A default route has a zero destination and mask and the up bit, 1, in its flags. The first row
  // passes with flags 3, the second has a destination of its own, the third has flags 2 without
  // the up bit, and the last repeats eth0, which must be listed once.
  const char* route =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "wlan0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"  // not up
      "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";  // same again
  EXPECT_EQ(ParseIPv4DefaultRoutes(route), (std::vector<std::string>{"eth0"}));

  // Here the prefix length follows the destination in hex. The first row is the default route,
  // with prefix 00 and the up bit set; the second has prefix 40, which is 64 bits; the third has a
  // zero destination too, but it is on lo and its flags lack the up bit.
  const char* route6 =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
      "00000400 00000001 00000000 00000003 wlan0\n"
      "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000001 00000000 00000001 wlan0\n"
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "ffffffff 00000001 00000000 00200200 lo\n";
  EXPECT_EQ(ParseIPv6DefaultRoutes(route6), (std::vector<std::string>{"wlan0"}));
  // Lines that do not parse are passed over, and the result is an empty list.
  EXPECT_TRUE(ParseIPv6DefaultRoutes("garbage\n\n").empty());

  // The running machine: loopback never counts, and a machine with a default
  // route through an addressed interface is connected.
  NetworkSnapshot snapshot = ReadSystemNetworkSnapshot();
  NetworkState state = MeasureNetwork(snapshot);
  for (const InterfaceAddress& address : snapshot.addresses) {
    if (address.loopback) continue;
    // Makes no demand on the machine: without a default route this loop has nothing to go through
    // and nothing is asserted.
    for (const std::string& name : snapshot.default_route_interfaces) {
      const bool usable = address.name == name && address.up &&
                          address.address.rfind("fe80", 0) != 0 && address.address.rfind("169.254", 0) != 0;
      if (usable) { EXPECT_EQ(state.network_status, kNetworkStatusConnected) << name; }
    }
  }
}

using Recorder = nerova::testing::CallRecorder<NetworkState>;

// Monitors are locals of the test bodies, so they are destroyed before these members, which their
// callbacks read through the captured fixture.
class LinuxNetworkMonitorTest : public ::testing::Test {
 protected:
  // The lock is needed because the test replaces the list while the monitor's thread may be
  // copying it.
  void SetList(NetworkSnapshot snapshot) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_ = std::move(snapshot);
  }
  LinuxNetworkMonitor MakeMonitor() {
    return LinuxNetworkMonitor(
        [this] {
          std::lock_guard<std::mutex> lock(mutex_);
          return snapshot_;
        },
        // Each reading of the clock moves it 7 ms: a measurement costs 7 ms.
        [this] { return clock_ms_.fetch_add(7); });
  }

  std::mutex mutex_;
  NetworkSnapshot snapshot_;
  // fetch_add returns the value before the step, so two readings in a row give for example 1000
  // and 1007, a cost of 7.
  std::atomic<int64_t> clock_ms_{1000};
};

TEST_F(LinuxNetworkMonitorTest, MeasuresOnSetAndDeliversEveryChange) {
  SetList({{V4("en0", "192.0.2.7"), V6("en0", "2001:db8::7")}, {}});
  LinuxNetworkMonitor monitor = MakeMonitor();
  EXPECT_EQ(monitor.GetNetworkStatus(), 0);  // nothing measured before an observer

  Recorder recorder;
  // The first measurement is finished when this returns, so the getters below can be checked
  // without waiting.
  monitor.SetObserver([&recorder](const NetworkState& state) { recorder.Record(state); });
  EXPECT_EQ(monitor.GetIPType(), 3);
  EXPECT_EQ(monitor.GetNetworkType(), 1);
  EXPECT_EQ(monitor.GetNetworkStatus(), 2);
  EXPECT_EQ(monitor.GetNetworkID(), "");
  EXPECT_EQ(monitor.GetInitializeCostTime(), 7);
  EXPECT_TRUE(recorder.values().empty());  // the first measurement is not delivered

  // Two changes with the same values: both delivered.
  monitor.TriggerNetworkChange();
  monitor.TriggerNetworkChange();
  // Both deliveries must be in before the list is replaced. Otherwise the second change could
  // already be measured against the cellular list and break the expectations on the first two
  // states.
  ASSERT_TRUE(recorder.WaitFor(2));
  // Then the Wi-Fi goes and only cellular is left.
  SetList({{V4("pdp_ip0", "10.1.2.3")}, {}});
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(recorder.WaitFor(3));

  std::vector<NetworkState> states = recorder.values();
  // Must stop the test on a mismatch, since the states are indexed below.
  ASSERT_EQ(states.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(states[i].ip_type, 3);
    EXPECT_EQ(states[i].network_status, 2);
    EXPECT_EQ(states[i].initialize_cost_time, 7);
  }
  // Only pdp_ip0 with an IPv4 address is left: IP type 1, cellular as 0, and still connected.
  EXPECT_EQ(states[2].ip_type, 1);
  EXPECT_EQ(states[2].network_type, 0);
  EXPECT_EQ(states[2].network_status, 2);
  EXPECT_EQ(monitor.GetIPType(), 1);

  // Always from one thread, never the caller's.
  std::vector<std::thread::id> threads = recorder.threads();
  for (const std::thread::id& id : threads) {
    EXPECT_EQ(id, threads[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST_F(LinuxNetworkMonitorTest, SystemChangesAreDeliveredOnlyWhenTheWayOutChanges) {
  InterfaceAddress loopback = V4("lo", "127.0.5.5");
  loopback.loopback = true;
  SetList({{V4("eth0", "192.0.2.2")}, {"eth0"}});
  LinuxNetworkMonitor monitor = MakeMonitor();
  Recorder recorder;
  monitor.SetObserver([&recorder](const NetworkState& state) { recorder.Record(state); });

  // What the kernel reports all day long on a desktop and that leaves the
  // way out as it was: a loopback address, a container bridge with its
  // address, a link-local address, a route that is not a default one.
  SetList({{V4("eth0", "192.0.2.2"), loopback, V4("docker0", "172.17.0.1"), V6("eth0", "fe80::2")}, {"eth0"}});
  monitor.TriggerSystemChangeForTesting();
  monitor.TriggerSystemChangeForTesting();
  // A change made by hand is delivered whatever it finds; once it is, the
  // system changes before it have been worked off.
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(recorder.WaitFor(1));
  // Changes are worked off in order, so a system change that was wrongly delivered would already
  // have been recorded ahead of the manual one and the count would be 2 or 3.
  EXPECT_EQ(recorder.values().size(), 1u);

  // The machine is renumbered: the same values, another way out.
  SetList({{V4("eth0", "192.0.2.3")}, {"eth0"}});
  monitor.TriggerSystemChangeForTesting();
  ASSERT_TRUE(recorder.WaitFor(2));
  // The default route moves to Wi-Fi.
  SetList({{V4("eth0", "192.0.2.3"), V4("wlan0", "198.51.100.4")}, {"wlan0"}});
  monitor.TriggerSystemChangeForTesting();
  // The eth0 address is still listed, but the default route now names wlan0.
  ASSERT_TRUE(recorder.WaitFor(3));
  // The cable goes: nothing is left.
  SetList({});
  monitor.TriggerSystemChangeForTesting();
  ASSERT_TRUE(recorder.WaitFor(4));
  // Nothing has changed since the last delivery, yet a manual change is delivered again. It also
  // closes the sequence, so a surplus system delivery before it would show in the total.
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(recorder.WaitFor(5));

  const std::vector<NetworkState> states = recorder.values();
  ASSERT_EQ(states.size(), 5u);
  // These are the manual change, the new address and the move to Wi-Fi; the two after them are the
  // lost cable and the last manual change.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(states[i].network_status, kNetworkStatusConnected) << i;
  EXPECT_EQ(states[3].network_status, kNetworkStatusDisconnected);
  EXPECT_EQ(states[4].network_status, kNetworkStatusDisconnected);
}

TEST_F(LinuxNetworkMonitorTest, RemovingTheObserverStopsDeliveryAndClearsTheState) {
  SetList({{V4("utun0", "10.8.0.2")}, {}});
  LinuxNetworkMonitor monitor = MakeMonitor();
  Recorder recorder;
  monitor.SetObserver([&recorder](const NetworkState& state) { recorder.Record(state); });
  EXPECT_EQ(monitor.GetIPType(), 1);
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(recorder.WaitFor(1));

  monitor.RemoveObserver();
  EXPECT_FALSE(monitor.HasObserver());
  // The getters fall back to the zeros they give before an observer is set, instead of keeping the
  // last measurement.
  EXPECT_EQ(monitor.GetIPType(), 0);
  EXPECT_EQ(monitor.GetNetworkType(), 0);
  EXPECT_EQ(monitor.GetNetworkStatus(), 0);
  EXPECT_EQ(monitor.GetInitializeCostTime(), 0);
  // The watcher thread is gone once RemoveObserver returns: nothing can come.
  monitor.TriggerNetworkChange();
  EXPECT_EQ(recorder.values().size(), 1u);
}

TEST_F(LinuxNetworkMonitorTest, ObserverMayRemoveItselfWhileCalled) {
  SetList({{V4("eth0", "192.0.2.2")}, {}});
  LinuxNetworkMonitor monitor = MakeMonitor();
  Recorder recorder;
  monitor.SetObserver([&](const NetworkState& state) {
    // This runs on the delivering thread, so removal must not wait for that thread to end. It
    // comes before the recording, so once WaitFor returns below, the observer is already gone.
    monitor.RemoveObserver();
    // The captured recorder is used after the removal, so the callback object has to stay alive
    // until this call returns.
    recorder.Record(state);
  });
  monitor.TriggerNetworkChange();
  // Whether this change is queued before or after the removal, the first observer must not hear
  // it.
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_FALSE(monitor.HasObserver());
  // A new observer replaces it and hears later changes.
  Recorder second;
  monitor.SetObserver([&second](const NetworkState& state) { second.Record(state); });
  monitor.TriggerNetworkChange();
  ASSERT_TRUE(second.WaitFor(1));
  // Checked only after the second observer has been called, so a leftover change that still
  // reached the first one would have had time to show.
  EXPECT_EQ(recorder.values().size(), 1u);
}

}  // namespace
}  // namespace platform
