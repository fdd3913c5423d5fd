// The quality dispatcher and the TCP probe against real probe targets on
// 127.0.0.1: tasks written by the test service's own encoder, reports read
// by its own reader. The mock clock drives the delay, the pacing and the
// time-outs, and the wall clock follows it, so costs and speeds are exact;
// real time passes only while a test waits for socket I/O.
#include "core/network/quality/quality_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/ticket/login_user_ticket.h"
#include "core/foundation/time/time_util.h"
#include "core/model/settings/network_info.h"
#include "core/network/quality/channel_quality_detection.h"
#include "core/network/quality/quality_detection_delegate.h"
#include "core/network/quality/quality_probe_target_policy.h"
#include "core/network/quality/tcp_channel_quality_detection.h"
#include "core/storage/config/system_config.h"
#include "platform/net/ip_address.h"
#include "testing/server/quality_bodies.h"
#include "testing/server/quality_probe_targets.h"
#include "testing/support/task_environment.h"
#include "tests/network/log_capture.h"
#include "tests/network/server_config_scope.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::LogCapture;
using nerova::testing::QualityBodies;
using nerova::testing::QualityProbeTargets;
using nerova::testing::QualityReport;
using nerova::testing::QualityReportItem;
using nerova::testing::QualityTask;
using nerova::testing::QualityTaskTarget;

// Used by both the fixture's login ticket and TcpTask, so the tasks belong to the logged-in user;
// the report has to carry the same id back.
constexpr uint64_t kDetectionTinyId = 4242;
// A whole number of seconds, so adding 100 or 300 ms and dividing by 1000 still gives
// 1,700,000,000. The expected seconds below rely on that truncation.
constexpr uint64_t kWallStartMs = 1'700'000'000'000;
// 127.0.0.1 on the wire: first octet in the least significant byte.
constexpr uint32_t kLoopbackNumber = 0x0100007f;

// The system clock hook takes a plain function that cannot capture anything, so the environment
// has to be reachable from namespace scope. The fixture sets this pointer before it installs the
// clock and removes the clock again while the environment still exists.
const base::test::TaskEnvironment* g_env = nullptr;
// Mock time at the start of the current test. Subtracting it makes the wall clock begin at
// kWallStartMs in each test, whatever value the mock ticks start from.
base::TimeTicks g_origin;

// The wall clock moves with the mock clock.
uint64_t WallClockMs() { return kWallStartMs + static_cast<uint64_t>((g_env->NowTicks() - g_origin).InMilliseconds()); }

class ReportSink : public QualityDetectionDelegate {
 public:
  // The buffer is owned by this call and dies when it returns, so its bytes are copied out for the
  // tests to read later.
  void OnQualityDetectionReport(std::unique_ptr<NQCopyOnWriteBuffer> body) override {
    bodies.emplace_back(reinterpret_cast<const char*>(body->cdata()), body->size());
  }
  // Kept in order of arrival over the whole test; the index given to WaitForReport counts from the
  // first report, not from the latest push.
  std::vector<std::string> bodies;
};

// A host name goes through the same field as an address, as the localhost case does; URL targets
// are filled in by the tests themselves.
QualityTaskTarget Target(const std::string& ip, uint16_t port) {
  QualityTaskTarget target;
  target.ip = ip;
  target.port = port;
  return target;
}

// The speeds expected below follow from these values: a 4-byte payload answered with 8 bytes, one
// probe every 100 ms. Delay and interval are not set here; tests that depend on them set their
// own.
QualityTask TcpTask(std::vector<QualityTaskTarget> targets, uint32_t count) {
  QualityTask task;
  task.task_id = 9;
  task.request_time = 1234;
  task.version = "v1";
  task.task_type = 2;
  task.tiny_id = kDetectionTinyId;
  task.targets = std::move(targets);
  task.detect_count = count;
  task.packet_interval_ms = 100;
  task.packet_timeout_ms = 2000;
  task.package_data = "ping";
  return task;
}

class QualityDetectionTest : public ::testing::Test {
 protected:
  // The order matters at the top: WallClockMs reads g_env and g_origin, so both are set before the
  // clock is installed. Most of what follows is process-wide state, which the destructor has to
  // put back.
  QualityDetectionTest() {
    g_env = &env_;
    g_origin = env_.NowTicks();
    SetSystemClockForTesting(&WallClockMs);
    SetSteadyClockForTesting(env_.GetMockTickClock());
    SetServerTimeOffset(0);
    // Loopback targets are refused by default, and the probe targets of these tests listen on
    // 127.0.0.1.
    QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(true);
    SystemConfig* config = SystemConfig::GetInstance();
    auto ticket = base::MakeRefCounted<LoginUserTicket>();
    ticket->user_id = "quality_user";
    ticket->tiny_id = kDetectionTinyId;
    config->SetLoginUserTicket(ticket);
    im::NetworkInfo network;
    // Status 2 means connected, and type 1 is Wi-Fi, which decides that the signal text lands in
    // signal_wifi. IP type 1 makes the decoder take a target's IPv4 address.
    network.network_status = 2;
    network.network_type = 1;
    network.ip_type = 1;
    config->SetNetworkInfo(network);
    // Holds the earliest second for the next run, which a finished run moves forward. Zero lets a
    // task start at once; tests that push again within the same second write zero here again.
    config->SetQualityDetectionTimeout(0);
    // ASSERT macros return from the enclosing function with a value, which a constructor does not
    // permit, so a failed start is only recorded here.
    EXPECT_TRUE(targets_.Start());
    detection_.SetDelegate(&sink_);
  }

  // The detection stops first, while its targets, the clocks and the configuration it uses are
  // still in place. The rest is reset because the next test in this process would otherwise
  // inherit it.
  ~QualityDetectionTest() override {
    detection_.Stop();
    targets_.Stop();
    QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(false);
    SystemConfig::GetInstance()->Reset();
    SetSystemClockForTesting(nullptr);
    SetSteadyClockForTesting(nullptr);
  }

  void Push(const QualityTask& task) { Push(&detection_, task); }
  // Static and given the dispatcher, so that a test can use one of its own. The task passes
  // through its wire form, so Start exercises the decoder as well.
  static void Push(QualityDetection* detection, const QualityTask& task) {
    const std::string body = QualityBodies::Task(task);
    detection->Start(NQCopyOnWriteBuffer(body.data(), body.size()));
  }

  // A dispatcher has no detector until it accepts a task, hence the null check before asking
  // whether a run is in progress.
  bool Testing() const { return detection_.detector() != nullptr && detection_.detector()->IsTesting(); }

  // Lets the delay pass, then |probes| pacing periods of |interval|, each
  // until its probe reached the TCP target.
  void SendProbes(size_t probes, base::TimeDelta interval = base::Milliseconds(100)) {
    // Runs the steps already queued, so that the pacing timer is armed before the clock moves;
    // otherwise the first period would be counted from the wrong moment.
    env_.RunUntilIdle();
    // Counting from the current total lets a test call this more than once. A failed ASSERT leaves
    // only this helper, not the test that called it.
    const size_t before = targets_.tcp_payloads().size();
    for (size_t i = 1; i <= probes; ++i) {
      env_.FastForwardBy(interval);
      ASSERT_TRUE(env_.RunUntil([&] { return targets_.tcp_payloads().size() == before + i; })) << "probe " << i;
    }
  }

  // Waits for socket I/O but does not advance the mock clock, so a test that needs a time-out must
  // move the clock past it first. If no report arrives, the test fails and gets an empty report
  // instead of an index past the end.
  QualityReport WaitForReport(size_t index = 0) {
    QualityReport report;
    EXPECT_TRUE(env_.RunUntil([&] { return sink_.bodies.size() > index; }));
    if (sink_.bodies.size() > index) { EXPECT_TRUE(QualityBodies::ReadReport(sink_.bodies[index], &report)); }
    return report;
  }

  // Members are destroyed in reverse order, and the declarations rely on it: detection_ goes
  // before the sink_ it points to, before the targets and before the environment that runs its
  // tasks, while the configuration scope goes last.
  nerova::testing::ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  QualityProbeTargets targets_;
  ReportSink sink_;
  QualityDetection detection_;
};

TEST_F(QualityDetectionTest, TcpProbesAreEchoedAndReported) {
  Push(TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 3));
  EXPECT_TRUE(Testing());
  // The clock stands at 100, 200 and 300 ms when the probes go out. It does not move while the
  // echoes are awaited, so the last answer also counts as arriving at 300 ms.
  SendProbes(3);
  const QualityReport report = WaitForReport();
  EXPECT_EQ(targets_.tcp_payloads(), (std::vector<std::string>{"ping", "ping", "ping"}));
  EXPECT_EQ(report.task_id, 9u);
  EXPECT_EQ(report.request_time, 1234u);
  EXPECT_EQ(report.version, "v1");
  EXPECT_EQ(report.task_type, 2);
  EXPECT_EQ(report.tiny_id, kDetectionTinyId);
  ASSERT_EQ(report.items.size(), 1u);
  const QualityReportItem& item = report.items[0];
  EXPECT_EQ(item.result_code, 0);
  EXPECT_EQ(item.server_ipv4, kLoopbackNumber);
  EXPECT_EQ(item.server_port, targets_.tcp_port());
  // The target wrote the client's address after the echo.
  EXPECT_EQ(item.client_ipv4, kLoopbackNumber);
  // The explicit length is needed because the address contains zero bytes, which would end a plain
  // C string after five characters. The four octets arrive in written order, 127 first.
  EXPECT_EQ(item.response_data, std::string("ping\x7f\x00\x00\x01", 8));
  EXPECT_EQ(item.receive_length, 8u);
  EXPECT_EQ(item.detect_count, 3u);
  EXPECT_EQ(item.sent_count, 3u);
  // Each probe makes its own connection, so three probes also leave three connection times.
  EXPECT_EQ(item.receive_count, 3u);
  EXPECT_EQ(item.timeout_count + item.connect_fail_count, 0u);
  EXPECT_EQ(item.connection_times.size(), 3u);
  EXPECT_EQ(item.signal_wifi, "network connected");
  EXPECT_EQ(item.signal_xg, "");
  EXPECT_FALSE(item.url.has_value());
  // First probe at 100 ms, last answer at 300 ms: 12 bytes up and 24 down
  // in 200 ms.
  EXPECT_EQ(item.begin_seconds, (kWallStartMs + 100) / 1000);
  EXPECT_EQ(item.up_speed, 60u);
  EXPECT_EQ(item.down_speed, 120u);
  // No further run before the task's interval has passed.
  EXPECT_EQ(SystemConfig::GetInstance()->GetQualityDetectionTimeout(), (kWallStartMs + 300) / 1000);
  // The run ends with its report, which leaves the detector idle for the next task.
  EXPECT_FALSE(Testing());
}

TEST_F(QualityDetectionTest, TargetsAreProbedInQueueOrderAndReportedInAddressOrder) {
  QualityProbeTargets second;
  ASSERT_TRUE(second.Start());
  // The second server is listed first on purpose, so that the order of probing is seen to follow
  // the task and not the order in which the servers were started.
  Push(TcpTask({Target("127.0.0.1", second.tcp_port()), Target("127.0.0.1", targets_.tcp_port())}, 2));
  env_.RunUntilIdle();
  // The probes of the first target listed, then those of the second.
  const size_t expected_first[] = {1, 2, 2, 2};
  // One probe goes out per tick for the whole task, not per target. Ticks 1 and 2 serve the first
  // target, ticks 3 and 4 the second, giving 1/0, 2/0, 2/1 and 2/2.
  const size_t expected_second[] = {0, 0, 1, 2};
  for (size_t i = 0; i < 4; ++i) {
    env_.FastForwardBy(base::Milliseconds(100));
    ASSERT_TRUE(env_.RunUntil([&] {
      return second.tcp_payloads().size() == expected_first[i] && targets_.tcp_payloads().size() == expected_second[i];
    })) << "probe " << i;
  }
  // The system picks the ports, so either server may have the lower one; hence min and max in the
  // checks.
  const QualityReport report = WaitForReport();
  ASSERT_EQ(report.items.size(), 2u);
  // Same IP: by port.
  EXPECT_EQ(report.items[0].server_port, std::min(second.tcp_port(), targets_.tcp_port()));
  EXPECT_EQ(report.items[1].server_port, std::max(second.tcp_port(), targets_.tcp_port()));
  for (const QualityReportItem& item : report.items) EXPECT_EQ(item.receive_count, 2u);
}

TEST_F(QualityDetectionTest, ATargetListedTwiceIsOneItemWithBothShares) {
  Push(TcpTask({Target("127.0.0.1", targets_.tcp_port()), Target("127.0.0.1", targets_.tcp_port())}, 2));
  // Two listings of two probes each make four probes to the same address, and the report merges
  // them by address.
  SendProbes(4);
  const QualityReport report = WaitForReport();
  ASSERT_EQ(report.items.size(), 1u);
  const QualityReportItem& item = report.items[0];
  EXPECT_EQ(item.detect_count, 4u);
  EXPECT_EQ(item.sent_count, 4u);
  EXPECT_EQ(item.receive_count, 4u);
  EXPECT_EQ(item.connection_times.size(), 4u);
  // Accounted once, after the last answer: 16 bytes up and 32 down from
  // 100 ms to 400 ms.
  EXPECT_EQ(item.up_speed, 16u * 1000 / 300);
  // Integer division drops the fraction: 32,000 / 300 gives 106, and the 16,000 / 300 above gives
  // 53.
  EXPECT_EQ(item.down_speed, 32u * 1000 / 300);
}

TEST_F(QualityDetectionTest, BoundsOfATask) {
  struct Case {
    const char* name;
    size_t targets;
    uint32_t count;
    size_t payload;
    uint64_t tiny_id;
    const char* refusal;  // null: accepted
  };
  // Each refused row breaks one limit by the smallest step and keeps the others, so the logged
  // reason can only come from that limit. The first row sits on all three upper limits at once and
  // must pass.
  const Case cases[] = {
      {"at every bound", 20, 128, 2048, kDetectionTinyId, nullptr},
      {"21 targets", 21, 1, 4, kDetectionTinyId, "tcp_server_address_list size(21) larger than 20"},
      {"129 probes", 1, 129, 4, kDetectionTinyId, "detect_package_count(129) larger than 128"},
      {"2049 bytes", 1, 1, 2049, kDetectionTinyId, "package_data size(2049) larger than 2048"},
      {"tiny id 0", 1, 1, 4, 0, "tiny_id is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // A dispatcher for each case: a run accepted earlier would make a shared one turn the next
    // task away as busy, and a null detector would no longer prove a refusal. No time passes in
    // the loop, so an accepted run sends no probe.
    QualityDetection detection;
    QualityTask task = TcpTask(std::vector<QualityTaskTarget>(c.targets, Target("127.0.0.1", 9)), c.count);
    task.package_data.assign(c.payload, 'x');
    task.tiny_id = c.tiny_id;
    Push(&detection, task);
    if (c.refusal == nullptr) {
      ASSERT_NE(detection.detector(), nullptr);
      EXPECT_TRUE(detection.detector()->IsTesting());
    } else {
      EXPECT_EQ(detection.detector(), nullptr);
      EXPECT_EQ(log.Count(c.refusal), 1);
    }
  }
  // HTTP targets have the same bound.
  LogCapture log;
  QualityTask task = TcpTask({}, 1);
  task.task_type = 3;
  QualityTaskTarget url;
  url.url = "http://192.0.2.1/q";
  // One more than the limit of 20, as in the TCP row with 21 targets.
  task.targets.assign(21, url);
  Push(task);
  EXPECT_EQ(log.Count("http_url_address_list size(21) larger than 20"), 1);
}

TEST_F(QualityDetectionTest, PacingAndTimeOutAreKeptWithinTheirBounds) {
  LogCapture log;
  QualityTask task = TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 2);
  // One value below the lower bound and one above the upper. The time-out also exceeds what a
  // signed 32-bit number can hold, so a narrowing conversion before the clamp would show up as a
  // wrong logged value.
  task.packet_interval_ms = 0;
  task.packet_timeout_ms = 4'000'000'000u;
  // The target takes the payload, which SendProbes waits for, but sends nothing back, so only the
  // time-out can end a probe.
  targets_.SetTcpMode(QualityProbeTargets::TcpMode::kSilent);
  Push(task);
  EXPECT_EQ(log.Count("packet interval:0ms->10ms|packet timeout:4000000000ms->30000ms"), 1);
  // One probe every 10 ms, each given up after 30 s.
  SendProbes(2, base::Milliseconds(10));
  // The probes left at 10 and 20 ms, so they expire at 30,010 and 30,020 ms. This step reaches the
  // first expiry, and the report must still wait for the second.
  env_.FastForwardBy(base::Milliseconds(29'990));
  EXPECT_TRUE(sink_.bodies.empty());
  env_.FastForwardBy(base::Milliseconds(10));
  const QualityReport report = WaitForReport();
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].timeout_count, 2u);
}

TEST_F(QualityDetectionTest, ProbeFailuresAreCounted) {
  QualityProbeTargets closed;
  // Starting and stopping a second set of targets yields a port on which nothing listens any more,
  // so a connection to it is refused.
  ASSERT_TRUE(closed.Start());
  const uint16_t closed_port = closed.tcp_port();
  closed.Stop();

  // Refused: the connection was never made.
  Push(TcpTask({Target("127.0.0.1", closed_port)}, 2));
  // SendProbes cannot be used here, as it waits for payloads and none will arrive; the two pacing
  // periods are stepped by hand.
  env_.RunUntilIdle();
  env_.FastForwardBy(base::Milliseconds(100));
  env_.FastForwardBy(base::Milliseconds(100));
  QualityReport report = WaitForReport(0);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].result_code, 1);
  EXPECT_EQ(report.items[0].connect_fail_count, 2u);
  EXPECT_EQ(report.items[0].receive_count, 0u);
  // A refused connection still leaves an entry, so the list follows the attempts and not the
  // successes.
  EXPECT_EQ(report.items[0].connection_times.size(), 2u);

  // Timed out after connecting: counted as a package time-out.
  SystemConfig::GetInstance()->SetQualityDetectionTimeout(0);
  targets_.SetTcpMode(QualityProbeTargets::TcpMode::kSilent);
  Push(TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 1));
  SendProbes(1);
  // Exactly the packet time-out set by TcpTask, counted from the probe just sent.
  env_.FastForwardBy(base::Milliseconds(2000));
  report = WaitForReport(1);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].timeout_count, 1u);
  EXPECT_EQ(report.items[0].result_code, 1);

  // An answer shorter than 5 bytes carries no client address.
  SystemConfig::GetInstance()->SetQualityDetectionTimeout(0);
  targets_.SetTcpMode(QualityProbeTargets::TcpMode::kShortAnswer);
  Push(TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 1));
  SendProbes(1);
  report = WaitForReport(2);
  ASSERT_EQ(report.items.size(), 1u);
  // The three bytes still count as an answer; only the client address is left at zero.
  EXPECT_EQ(report.items[0].receive_count, 1u);
  EXPECT_EQ(report.items[0].client_ipv4, 0u);
  EXPECT_EQ(report.items[0].response_data, "abc");
}

TEST_F(QualityDetectionTest, LocalTargetsAreRefusedUnlessTestsAllowThem) {
  QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(false);
  LogCapture log;
  // One local address is enough to turn down the whole task, even though the other target is
  // acceptable and comes first.
  Push(TcpTask({Target("192.0.2.7", 80), Target("127.0.0.1", targets_.tcp_port())}, 1));
  EXPECT_EQ(log.Count("quality detection target refused|ip:127.0.0.1:"), 1);
  EXPECT_FALSE(Testing());
  // Well past the pacing and the time-out of a single probe, so a run that had started after all
  // would have connected by now.
  env_.FastForwardBy(base::Seconds(5));
  EXPECT_EQ(targets_.tcp_connections(), 0u);
  EXPECT_TRUE(sink_.bodies.empty());

  // A name is checked once resolved: all its addresses are local, so it is
  // a name that gave nothing to probe.
  Push(TcpTask({Target("localhost", targets_.tcp_port())}, 1));
  // The task is accepted because a name cannot be judged before it is resolved; the refusal comes
  // from the lookup's result while the run is already under way.
  ASSERT_TRUE(Testing());
  env_.RunUntilIdle();
  const QualityReport report = WaitForReport();
  // At least one, since localhost may resolve to several addresses, such as an IPv4 and an IPv6
  // one.
  EXPECT_GE(log.Count("quality detection target refused|domain:localhost:"), 1);
  // The failed name still gets an item, so the report shows the DNS failure instead of leaving the
  // target out.
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].domain, "localhost");
  EXPECT_FALSE(report.items[0].dns_success);
  EXPECT_EQ(report.items[0].server_ipv4, 0u);
  EXPECT_EQ(report.items[0].sent_count, 0u);
  EXPECT_EQ(report.items[0].signal_wifi, "network connected");
  EXPECT_EQ(targets_.tcp_connections(), 0u);
}

// The skeleton's closing of one target, through a probe that sends nothing.
class AccountingProbe : public ChannelQualityDetection {
 public:
  AccountingProbe() : ChannelQualityDetection(QualityDetectionTask::kTypeTcp, "test") {}
  using ChannelQualityDetection::AccountTargetEnd;

 private:
  // The overrides only make the class concrete; the test calls AccountTargetEnd directly and
  // starts no run.
  bool HasTargets(const QualityDetectionTask&) const override { return true; }
  bool CheckTargets(const QualityDetectionTask&) const override { return true; }
  void DoDelayExecuteTask() override {}
  void ResetProbe() override {}
  std::vector<QualityDetectionResultItem> GetResultItems() const override { return {}; }
};

// The two speed fields serve twice: they hold byte counts while a target is being probed, and
// AccountTargetEnd replaces them with rates computed as bytes * 1000 / elapsed milliseconds. For
// 12 bytes in 200 ms that is 60.
TEST_F(QualityDetectionTest, ATargetsBytesBecomeBytesPerSecond) {
  struct Case {
    int64_t elapsed_ms;
    uint32_t up_bytes;
    uint32_t down_bytes;
    uint32_t up_speed;
    uint32_t down_speed;
  };
  // The zero row guards against a division by zero. In the 10 MB row the product is
  // 10,000,000,000, above the 32-bit limit of 4,294,967,295, so it needs a wider type. In the last
  // row the rate itself is 4,000,000,000,000 and is capped at UINT32_MAX.
  const Case cases[] = {
      {200, 12, 24, 60, 120},
      {0, 12, 24, 12, 24},  // no time passed: the byte counts stay
      // 10 MB in a second: the product passes 32 bits, the speed does not.
      {1000, 2048, 10'000'000, 2048, 10'000'000},
      {1, 4'000'000'000u, 0, UINT32_MAX, 0},
  };
  AccountingProbe probe;
  // Read once for all cases: the mock clock does not move in this test, so each end time can be
  // compared for equality.
  const uint64_t now = GetServerTimeMs();
  for (const Case& c : cases) {
    QualityDetectionResultItem item;
    item.send_package_begin_time = now - static_cast<uint64_t>(c.elapsed_ms);
    item.up_speed = c.up_bytes;
    item.down_speed = c.down_bytes;
    probe.AccountTargetEnd(&item);
    EXPECT_EQ(item.send_package_end_time, now);
    EXPECT_EQ(item.up_speed, c.up_speed) << c.elapsed_ms;
    EXPECT_EQ(item.down_speed, c.down_speed) << c.elapsed_ms;
    // On Wi-Fi (network type 1) the signal text goes to signal_wifi.
    EXPECT_EQ(item.signal_wifi, "network disconnected");
    EXPECT_EQ(item.signal_xg, "");
  }
}

// Does not use the fixture, so the first loop relies on local targets being refused, which is the
// default and also what the fixture's destructor restores.
TEST(QualityProbeTargetPolicyTest, LocalAddresses) {
  // Covers whole ranges and not just the usual addresses: 127/8, 0/8, 169.254/16 and fe80::/10,
  // whose upper end is febf. IPv4 addresses mapped into IPv6 are judged by the IPv4 address
  // inside.
  const char* local[] = {"127.0.0.1", "127.8.9.10", "::1", "0.0.0.0", "0.1.2.3", "::", "169.254.1.1",
                         "fe80::1", "febf::1", "::ffff:127.0.0.1", "::ffff:169.254.0.1", "::ffff:0.0.0.0"};
  const char* remote[] = {"10.0.0.1", "8.8.8.8", "2001:db8::1", "fec0::1", "169.253.0.1", "128.0.0.1",
                          "::ffff:192.0.2.1", "1.0.0.127"};
  for (const char* text : local) {
    EXPECT_TRUE(QualityProbeTargetPolicy::IsLocalAddress(*net::IPAddress::FromIPLiteral(text))) << text;
    EXPECT_FALSE(QualityProbeTargetPolicy::IsAllowedLiteral(text)) << text;
  }
  for (const char* text : remote) {
    EXPECT_FALSE(QualityProbeTargetPolicy::IsLocalAddress(*net::IPAddress::FromIPLiteral(text))) << text;
    EXPECT_TRUE(QualityProbeTargetPolicy::IsAllowedLiteral(text)) << text;
  }
  // Names are checked after resolution.
  EXPECT_TRUE(QualityProbeTargetPolicy::IsAllowedLiteral("localhost"));
  QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(true);
  EXPECT_TRUE(QualityProbeTargetPolicy::IsAllowedLiteral("127.0.0.1"));
  // The setting is process-wide, so it goes back to refusing before another test runs.
  QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(false);
}

TEST_F(QualityDetectionTest, OneRunAtATimeAndNoneBeforeTheInterval) {
  LogCapture log;
  QualityTask task = TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 1);
  task.interval_seconds = 600;
  Push(task);
  // The first run is still waiting to send its probe, so this push is turned away and leaves that
  // run untouched.
  Push(task);
  EXPECT_EQ(log.Count("quality detection is testing"), 1);
  SendProbes(1);
  WaitForReport();
  const uint32_t next_allowed = SystemConfig::GetInstance()->GetQualityDetectionTimeout();
  // The single probe is sent and answered at 100 ms, so the stored second is 1,700,000,000 + 600.
  EXPECT_EQ(next_allowed, (kWallStartMs + 100) / 1000 + 600);

  // Taken by the dispatcher, but the detector stays idle until the stored
  // second has passed.
  Push(task);
  EXPECT_FALSE(Testing());
  EXPECT_EQ(log.Count("must larger than last test timestamp"), 1);
  // Moves to the very start of the stored second: 1,700,000,600,000 - 1,700,000,000,100 = 599,900
  // ms.
  env_.FastForwardBy(base::Seconds(next_allowed) - base::Milliseconds(static_cast<int64_t>(WallClockMs())));
  ASSERT_EQ(GetServerTimeSeconds(), next_allowed);
  Push(task);
  // Being level with the stored second is not enough; the current second has to be larger, which
  // the next step makes true.
  EXPECT_FALSE(Testing());
  EXPECT_EQ(log.Count("must larger than last test timestamp"), 2);
  env_.FastForwardBy(base::Seconds(1));
  Push(task);
  EXPECT_TRUE(Testing());
}

TEST_F(QualityDetectionTest, ConnectedAgainRestartsTheRun) {
  LogCapture log;
  QualityTask task = TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 2);
  task.delay_seconds = 1;
  Push(task);
  env_.FastForwardBy(base::Seconds(1));
  // The delay ended at 1,000 ms, so this probe goes out at 1,100 ms.
  SendProbes(1);
  // The cast holds because a task of type 2 is given the TCP detector.
  auto* tcp = static_cast<TcpChannelQualityDetection*>(detection_.detector());
  // Waits until the first probe has closed its connection, so that the pacing tick is the only
  // step left that can notice the interruption.
  ASSERT_TRUE(env_.RunUntil([&] { return tcp->connection_count() == 0; }));
  // Connecting does not interrupt; connected does.
  detection_.NotifySystemNetworkChange(1);
  EXPECT_TRUE(Testing());
  detection_.NotifySystemNetworkChange(2);
  EXPECT_EQ(log.Count("system network has been changed, quality detection need restart"), 1);
  EXPECT_TRUE(Testing());  // restart pending
  // The next step (the pacing tick) finds the run stopped, and the run
  // starts again from its delay.
  env_.FastForwardBy(base::Milliseconds(100));
  EXPECT_EQ(log.Count("quality detection has been stopped"), 1);
  EXPECT_EQ(log.Count("quality detection restart"), 1);
  // The restart happened at 1,200 ms and its one-second delay ends at 2,200 ms. At 2,100 ms there
  // must be no new probe yet.
  env_.FastForwardBy(base::Milliseconds(900));
  EXPECT_EQ(targets_.tcp_payloads().size(), 1u);
  env_.FastForwardBy(base::Milliseconds(100));
  SendProbes(2);
  const QualityReport report = WaitForReport();
  ASSERT_EQ(report.items.size(), 1u);
  // The interrupted run's probe is not carried over: the item counts two, although the server has
  // seen three payloads by now. That run does not send a report of its own either.
  EXPECT_EQ(report.items[0].sent_count, 2u);
  EXPECT_EQ(report.items[0].receive_count, 2u);
  EXPECT_EQ(sink_.bodies.size(), 1u);
  EXPECT_EQ(targets_.tcp_payloads().size(), 3u);

  // A proxy change interrupts only while connected.
  env_.FastForwardBy(base::Seconds(1));
  // The finished run stored its own end second as the limit, so without the second that has just
  // passed this push would find the detector idle and leave it so.
  Push(TcpTask({Target("127.0.0.1", targets_.tcp_port())}, 1));
  ASSERT_TRUE(Testing());
  detection_.NotifySystemNetworkChange(1);
  detection_.NotifyProxyInfoChange();
  EXPECT_EQ(log.Count("proxy info has been changed, quality detection need restart"), 0);
  detection_.NotifySystemNetworkChange(2);
  // The count includes the interruption from the first half of the test, as the log covers the
  // whole test.
  EXPECT_EQ(log.Count("system network has been changed"), 2);
  // This task has no delay, so its next step is already queued and finds the interruption without
  // the clock moving.
  env_.RunUntilIdle();
  EXPECT_EQ(log.Count("quality detection restart"), 2);
  // The same call that was ignored while connecting now interrupts the run, because the network is
  // connected again.
  detection_.NotifyProxyInfoChange();
  EXPECT_EQ(log.Count("proxy info has been changed, quality detection need restart"), 1);
}

TEST_F(QualityDetectionTest, RefusedTasks) {
  LogCapture log;
  // Each byte has its continuation bit set, so the first varint key does not end before the data
  // does.
  const std::string garbage = "\xff\xff\xff";
  detection_.Start(NQCopyOnWriteBuffer(garbage.data(), garbage.size()));
  EXPECT_EQ(log.Count("buffer decode failed"), 1);

  QualityTask task = TcpTask({Target("192.0.2.1", 80)}, 1);
  task.task_type = 1;
  Push(task);
  EXPECT_EQ(log.Count("udp channel quality detection is not supported"), 1);
  task.task_type = 4;
  Push(task);
  EXPECT_EQ(log.Count("ping quality detection is not supported"), 1);
  task.task_type = 7;
  Push(task);
  // The spelling has to match the logged text letter for letter.
  EXPECT_EQ(log.Count("unkown task type:7"), 1);
  // An HTTP task needs the HTTP probe that the support services install.
  QualityDetection::InstallHttpDetectionFactory(nullptr);
  task.task_type = 3;
  // With a URL the target is valid for an HTTP task, so the refusal comes from the missing probe
  // and not from an empty target list.
  task.targets[0].url = "http://192.0.2.1/";
  Push(task);
  EXPECT_EQ(log.Count("not support below macOS 10.15 or iOS 13.0|system_version:"), 1);
  // A TCP task whose every target was skipped.
  task.task_type = 2;
  // The decoder drops a TCP target with port 0, which leaves the list empty; the URL still set on
  // it does not count for a TCP task.
  task.targets[0].port = 0;
  Push(task);
  EXPECT_EQ(log.Count("invalid task"), 1);
  // None of the refusals above may leave a run behind.
  EXPECT_FALSE(Testing());
}

}  // namespace
