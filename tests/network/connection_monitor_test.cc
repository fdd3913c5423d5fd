/*
 * Drives a ConnectionMonitor by hand through connect results, time-outs, pings and network
 * changes, and checks when it asks its delegate to reconnect, for which reason and after what
 * wait. The fixture runs it on a mock clock, so a wait is read as the delay of the next pending
 * task instead of being sat through. Start leaves the monitor connecting, where a socket error or
 * a network change asks for nothing, so a connect result has to be reported before such an event
 * can lead to a reconnect. The delegate opens no connection, so the test itself ends each connect
 * cycle.
 */
#include "core/network/connection/connection_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/connection/connection_monitor_delegate.h"
#include "testing/support/task_environment.h"
#include "tests/network/server_config_scope.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

// Records calls in arrival order and answers none of them: a ping stays open until the test runs
// its stored callback.
class FakeMonitorDelegate : public ConnectionMonitorDelegate {
 public:
  void Reconnect(uint32_t reason) override { reasons.push_back(reason); }
  void SendHello(SsoResponseCallback callback) override { hellos.push_back(std::move(callback)); }

  std::vector<uint32_t> reasons;
  std::vector<SsoResponseCallback> hellos;
};

class ConnectionMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is a process-wide singleton and number 2001 is the heartbeat interval in seconds,
    // so it is cleared before Start and again in TearDown; otherwise one test's interval would
    // shift the silence limit of the next.
    RuntimeInfoStore::GetInstance()->SetNumber(2001, 0);
    monitor_.Start(&delegate_);
  }
  void TearDown() override { RuntimeInfoStore::GetInstance()->SetNumber(2001, 0); }

  // A connect cycle that started for some reason ends successfully.
  void Connected() { monitor_.OnConnectResult(true); }
  // Also runs the tasks that fall due on the way, so a scheduled reconnect fires inside this call.
  void Advance(int64_t ms) { env_.FastForwardBy(base::TimeDelta::FromMilliseconds(ms)); }

  // Before the environment: setting it then writes at once rather than
  // leaving a save timer among the tasks the tests count.
  nerova::testing::ServerConfigScope config_;
  base::test::TaskEnvironment env_;
  // Built from env_'s clock, so it must stay declared after env_: members are constructed in
  // declaration order.
  ConnectionMonitor monitor_{env_.GetMockTickClock()};
  FakeMonitorDelegate delegate_;
};

TEST_F(ConnectionMonitorTest, ThreeTimeoutsInARowReconnectAndAResponseResetsTheRun) {
  Connected();
  // Far beyond the 1000 ms cool-down, so the reconnect at the end is not delayed.
  Advance(20000);
  monitor_.OnPacketTimeout(false);
  monitor_.OnPacketTimeout(false);
  monitor_.OnPacketResponse();
  monitor_.OnPacketTimeout(false);
  // The hello time-out sends no ping but does count: the run goes 1, 2, back to 0 on the response,
  // then 1, 2, and the next time-out makes 3.
  monitor_.OnPacketTimeout(true);
  EXPECT_TRUE(delegate_.reasons.empty());
  // Two ordinary time-outs before the response and one after each sent a
  // ping; a hello time-out sends none.
  EXPECT_EQ(delegate_.hellos.size(), 3u);
  EXPECT_FALSE(delegate_.hellos[0].is_null());

  monitor_.OnPacketTimeout(false);
  ASSERT_EQ(delegate_.reasons, std::vector<uint32_t>{ConnectionMonitor::kReasonPacketTimeout});
  EXPECT_EQ(monitor_.GetState(), ConnectionMonitor::kStateConnecting);
}

TEST_F(ConnectionMonitorTest, CooldownDoublesUpToTheMaximumAndHalvesAfterAQuietSpell) {
  // Each reconnect follows its connect result at once: it waits the whole
  // cool-down, which doubles each time up to 8000 ms.
  const std::vector<int64_t> expected_waits = {1000, 2000, 4000, 8000, 8000};
  // The wait is the cool-down before it doubles: the first pass waits 1000 ms and leaves 2000 for
  // the second.
  for (int64_t wait : expected_waits) {
    Connected();
    monitor_.OnSocketError();
    ASSERT_TRUE(monitor_.IsReconnectScheduled());
    EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(wait));
    size_t before = delegate_.reasons.size();
    // Stops one millisecond short, to show that the reconnect comes neither early nor late.
    Advance(wait - 1);
    EXPECT_EQ(delegate_.reasons.size(), before) << wait;
    Advance(1);
    ASSERT_EQ(delegate_.reasons.size(), before + 1) << wait;
    EXPECT_EQ(delegate_.reasons.back(), ConnectionMonitor::kReasonSocketClosed);
  }
  EXPECT_EQ(monitor_.cooldown_ms(), 8000u);

  // After a long quiet time the reconnect goes at once and the cool-down
  // halves, never below 1000 ms.
  for (uint64_t expected : {4000u, 2000u, 1000u, 1000u}) {
    Connected();
    // 60000 ms exceeds even the 8000 ms cool-down, so no wait is left. The value then goes 8000,
    // 4000, 2000, 1000 and stays there.
    Advance(60000);
    size_t before = delegate_.reasons.size();
    monitor_.OnPacketTimeout(false);
    monitor_.OnPacketTimeout(false);
    monitor_.OnPacketTimeout(false);
    EXPECT_EQ(delegate_.reasons.size(), before + 1);
    EXPECT_FALSE(monitor_.IsReconnectScheduled());
    EXPECT_EQ(monitor_.cooldown_ms(), expected);
  }
}

TEST_F(ConnectionMonitorTest, WaitIsTheCooldownMinusTheTimeSinceTheConnectResult) {
  Connected();
  Advance(300);
  monitor_.OnSocketError();
  // 1000 ms of cool-down less the 300 ms already passed.
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(700));
  // A second request while the reconnect is scheduled changes nothing.
  monitor_.OnSocketError();
  // One doubling from 1000; had the second request counted, this would be 4000.
  EXPECT_EQ(monitor_.cooldown_ms(), 2000u);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(delegate_.reasons, std::vector<uint32_t>{ConnectionMonitor::kReasonSocketClosed});
}

TEST_F(ConnectionMonitorTest, AfterABrokenHandshakeReconnectsBackOffLikeSocketErrors) {
  // A request queued after each failed connect asks for a reconnect at
  // once: a refused connect keeps the 1000 ms cool-down, a handshake that
  // the server broke doubles it.
  struct Case {
    bool handshake_failed;
    std::vector<int64_t> waits;
  };
  const Case cases[] = {{false, {1000, 1000, 1000, 1000}}, {true, {1000, 2000, 4000, 8000, 8000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handshake_failed);
    // The previous case ends in the middle of a connect; a restart gives each case the same
    // starting point.
    monitor_.Stop();
    monitor_.Start(&delegate_);
    for (int64_t wait : c.waits) {
      monitor_.OnConnectResult(false, c.handshake_failed);
      // No time has passed since the failed result, so the whole cool-down is still to be waited.
      monitor_.NotifyPacketEnqueue("test.command");
      ASSERT_TRUE(monitor_.IsReconnectScheduled());
      EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(wait));
      Advance(wait);
      EXPECT_EQ(delegate_.reasons.back(), ConnectionMonitor::kReasonNoConnection);
    }
  }
  // A network change still reconnects after the shortest cool-down.
  monitor_.OnConnectResult(false, true);
  monitor_.NotifyNetworkChange();
  // The broken handshakes had driven the cool-down to 8000 ms. The network change resets it before
  // the wait is worked out, so 1000 applies to this very reconnect and not just to the next.
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(1000));
  EXPECT_EQ(monitor_.cooldown_ms(), 1000u);
}

TEST_F(ConnectionMonitorTest, OtherReasonsResetTheCooldown) {
  for (int i = 0; i < 3; ++i) {
    Connected();
    monitor_.OnSocketError();
    // Runs the pending reconnect however long its wait is, which puts the monitor back to
    // connecting for the next Connected().
    env_.FastForwardUntilNoTasksRemain();
  }
  EXPECT_EQ(monitor_.cooldown_ms(), 8000u);
  Connected();
  monitor_.NotifyNetworkChange();
  EXPECT_EQ(monitor_.cooldown_ms(), 1000u);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(delegate_.reasons.back(), ConnectionMonitor::kReasonNetworkChange);
}

TEST_F(ConnectionMonitorTest, CooldownConfiguration) {
  struct Case {
    // The setting's value is itself JSON text held in a JSON string, hence the escaped inner
    // quotes.
    const char* json;
    std::vector<uint64_t> cooldowns;  // after each of four quick reconnects
  };
  // With a maximum of 3000 the second doubling, 2000 to 4000, is cut to 3000. An array in place of
  // an object leaves the usual 8000 maximum in force.
  const Case cases[] = {
      {R"({"reconnect_cooldown_config":"{\"dynamic_cooldown_time_enabled\":0}"})", {1000, 1000, 1000, 1000}},
      {R"({"reconnect_cooldown_config":"{\"max_cooldown_time\":3000}"})", {2000, 3000, 3000, 3000}},
      {R"({"reconnect_cooldown_config":"[1,2]"})", {2000, 4000, 8000, 8000}},
      // Beyond what any timer can hold: capped rather than overflowing.
      {R"({"reconnect_cooldown_config":"{\"max_cooldown_time\":18446744073709551615}"})", {2000, 4000, 8000, 16000}},
  };
  for (const Case& c : cases) {
    config_.Set(c.json);
    // Restarting brings the cool-down back to 1000 ms: the second case leaves 3000, yet the third
    // expects 2000 after its first reconnect.
    monitor_.Stop();
    monitor_.Start(&delegate_);
    for (uint64_t expected : c.cooldowns) {
      Connected();
      monitor_.OnSocketError();
      // Checked before the reconnect has run: the cool-down already changes when the reconnect is
      // scheduled.
      EXPECT_EQ(monitor_.cooldown_ms(), expected) << c.json;
      env_.FastForwardUntilNoTasksRemain();
    }
  }
}

TEST_F(ConnectionMonitorTest, DoublingStopsAtTheCap) {
  // The monitor is already running and is not restarted here, so the new maximum has to reach it
  // as it runs.
  config_.Set(R"({"reconnect_cooldown_config":"{\"max_cooldown_time\":1e300}"})");
  // Forty doublings of 1000 ms would come to about 1.1e15 ms, so the rounds must be enough to
  // reach the cap; a much larger cap would need more of them.
  for (int i = 0; i < 40; ++i) {
    Connected();
    monitor_.OnSocketError();
    env_.FastForwardUntilNoTasksRemain();
  }
  EXPECT_EQ(monitor_.cooldown_ms(), ConnectionMonitor::kMaxConfigurableCooldownMs);
  EXPECT_EQ(delegate_.reasons.size(), 40u);
}

TEST_F(ConnectionMonitorTest, NothingWhileConnectingAndNothingAfterStop) {
  // Still connecting since SetUp, so both events are dropped, not kept for later.
  monitor_.OnSocketError();
  monitor_.NotifyNetworkChange();
  EXPECT_TRUE(delegate_.reasons.empty());

  Connected();
  monitor_.OnSocketError();
  // The socket error has just scheduled a reconnect 1000 ms ahead; Stop has to cancel it, or the
  // fast-forward would deliver it.
  monitor_.Stop();
  env_.FastForwardUntilNoTasksRemain();
  monitor_.NotifyProxyInfoChange();
  monitor_.NotifyPacketEnqueue("x.y");
  EXPECT_TRUE(delegate_.reasons.empty());
  EXPECT_EQ(monitor_.GetState(), ConnectionMonitor::kStateDisconnected);
}

TEST_F(ConnectionMonitorTest, ProxyChangeWhileConnectingReconnectsOnceAfterTheResult) {
  // Unlike a socket error, a proxy change during a connect is remembered, and two of them leave a
  // single reconnect owed.
  monitor_.NotifyProxyInfoChange();
  monitor_.NotifyProxyInfoChange();
  EXPECT_TRUE(delegate_.reasons.empty());
  monitor_.OnConnectResult(true);
  // No time has passed since the result, so this reconnect does not wait for the cool-down.
  EXPECT_EQ(delegate_.reasons, std::vector<uint32_t>{ConnectionMonitor::kReasonProxyChange});
  // Ends the cycle which that reconnect began; the remembered change is used up, so no second one
  // follows.
  monitor_.OnConnectResult(false);
  EXPECT_EQ(delegate_.reasons.size(), 1u);
  // Not connecting: at once.
  monitor_.NotifyProxyInfoChange();
  EXPECT_EQ(delegate_.reasons.size(), 2u);
}

TEST_F(ConnectionMonitorTest, RequestQueuedWhileDisconnectedReconnects) {
  monitor_.OnConnectResult(false);
  // Longer than the 1000 ms cool-down, so the queued request reconnects at once.
  Advance(5000);
  monitor_.NotifyPacketEnqueue("im_open_msg.msg_send");
  EXPECT_EQ(delegate_.reasons, std::vector<uint32_t>{ConnectionMonitor::kReasonNoConnection});
}

TEST_F(ConnectionMonitorTest, SilenceLimitFollowsTheHeartbeatInterval) {
  struct Case {
    uint64_t heartbeat_s;
    int64_t limit_ms;
  };
  // The limits fit the larger of 60000 ms and the interval plus 100 ms: 30 s would give 30100, so
  // 60000 holds, while 90 s gives 90100.
  for (Case c : {Case{30, 60000}, Case{90, 90100}, Case{0, 60000}}) {
    RuntimeInfoStore::GetInstance()->SetNumber(2001, c.heartbeat_s);
    Connected();
    monitor_.OnPacketReceived();
    // Silence of exactly the limit is still accepted; one millisecond more is too long.
    Advance(c.limit_ms);
    monitor_.NotifyPacketEnqueue("im_open_msg.msg_send");
    EXPECT_TRUE(delegate_.hellos.empty()) << c.heartbeat_s;
    Advance(1);
    monitor_.NotifyPacketEnqueue("OS.Hello");  // the ping itself never counts
    EXPECT_TRUE(delegate_.hellos.empty()) << c.heartbeat_s;
    monitor_.NotifyPacketEnqueue("im_open_msg.msg_send");
    ASSERT_EQ(delegate_.hellos.size(), 1u) << c.heartbeat_s;
    // A failed ping reconnects for "long time slience".
    std::move(delegate_.hellos[0]).Run(9520, "timeout", NQCopyOnWriteBuffer());
    ASSERT_EQ(delegate_.reasons.size(), 1u);
    EXPECT_EQ(delegate_.reasons[0], ConnectionMonitor::kReasonLongSilence);
    // The next case counts from empty lists, and its Connected() ends the cycle that this
    // reconnect began.
    delegate_.hellos.clear();
    delegate_.reasons.clear();
  }
}

TEST_F(ConnectionMonitorTest, StaleHeartbeatCountsAsSilence) {
  Connected();
  monitor_.NotifyPacketEnqueue("im_open_status.stat_hello");
  Advance(30000);
  monitor_.OnPacketReceived();
  // The last packet is now only 30001 ms old, but the heartbeat went out 60001 ms ago, over the
  // 60000 ms limit, so its age alone brings the ping.
  Advance(30001);
  monitor_.NotifyPacketEnqueue("im_open_msg.msg_send");
  EXPECT_EQ(delegate_.hellos.size(), 1u);
}

TEST_F(ConnectionMonitorTest, ForegroundPingAtMostOncePerThreeSeconds) {
  Connected();
  monitor_.NotifyPacketEnqueue("im_open_status.stat_foreground");
  Advance(3000);
  monitor_.NotifyPacketEnqueue("im_open_status.stat_foreground");
  EXPECT_EQ(delegate_.hellos.size(), 1u);
  // Exactly 3000 ms was not enough, but a single microsecond more is: the elapsed time is not
  // rounded to milliseconds.
  env_.AdvanceClock(base::TimeDelta::FromMicroseconds(1));
  monitor_.NotifyPacketEnqueue("im_open_status.stat_foreground");
  ASSERT_EQ(delegate_.hellos.size(), 2u);
  // A successful ping changes nothing.
  std::move(delegate_.hellos[1]).Run(0, "", NQCopyOnWriteBuffer());
  EXPECT_TRUE(delegate_.reasons.empty());
  // The older ping fails after the newer one succeeded and still causes a reconnect: each ping is
  // judged by its own result.
  std::move(delegate_.hellos[0]).Run(-1, "failed", NQCopyOnWriteBuffer());
  EXPECT_EQ(delegate_.reasons, std::vector<uint32_t>{ConnectionMonitor::kReasonEnterForeground});
}

TEST_F(ConnectionMonitorTest, PingResultAfterStopIsDropped) {
  Connected();
  monitor_.NotifyPacketEnqueue("im_open_status.stat_foreground");
  ASSERT_EQ(delegate_.hellos.size(), 1u);
  monitor_.Stop();
  monitor_.Start(&delegate_);
  // The monitor is running and connected again when the old ping fails, so the failure must be
  // dropped because it belongs to the earlier run, not because of the current state.
  monitor_.OnConnectResult(true);
  std::move(delegate_.hellos[0]).Run(-1, "failed", NQCopyOnWriteBuffer());
  // A reconnect caused by the failure would still be waiting out its cool-down, so the list is
  // only checked once no task is left.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_TRUE(delegate_.reasons.empty());
}

}  // namespace
