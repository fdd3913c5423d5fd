// Quality tasks end to end: the test service pushes a task on a real long
// connection, the client probes the loopback TCP and HTTP targets, and the
// service reads the report that comes back. The mock clock drives the delay
// and the pacing, and the wall clock follows it; real time passes only
// while a test waits for socket I/O.
#include "core/services/quality/http_channel_quality_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/network_info.h"
#include "core/network/connection/long_connection.h"
#include "core/network/quality/quality_detection.h"
#include "core/network/quality/quality_probe_target_policy.h"
#include "core/storage/config/system_config.h"
#include "testing/server/quality_bodies.h"
#include "testing/server/quality_probe_targets.h"
#include "testing/server/quality_test_handler.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "tests/network/log_capture.h"
#include "tests/network/server_config_scope.h"

namespace nerova::testing {
namespace {

constexpr uint64_t kWallStartMs = 1'700'000'000'000;
constexpr uint32_t kLoopbackNumber = 0x0100007f;

const base::test::TaskEnvironment* g_env = nullptr;
base::TimeTicks g_origin;

uint64_t WallClockMs() { return kWallStartMs + static_cast<uint64_t>((g_env->NowTicks() - g_origin).InMilliseconds()); }

QualityTaskTarget UrlTarget(const std::string& url, const std::string& direct_ip = "") {
  QualityTaskTarget target;
  target.url = url;
  if (!direct_ip.empty()) target.ip = direct_ip;
  return target;
}

class QualityProbeTest : public ::testing::Test {
 protected:
  QualityProbeTest() {
    g_env = &env_;
    g_origin = env_.NowTicks();
    SetSystemClockForTesting(&WallClockMs);
    SetSteadyClockForTesting(env_.GetMockTickClock());
    SetServerTimeOffset(0);
    QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(true);
    HttpChannelQualityDetection::Install();
  }

  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    ASSERT_TRUE(targets_.Start());
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetLoginUserTicket(service_.MakeLoginTicket());
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    config->SetCustomServerInfo(custom);
    im::NetworkInfo network;
    network.network_status = 2;
    network.network_type = 2;
    network.ip_type = 1;
    config->SetNetworkInfo(network);
    config->SetQualityDetectionTimeout(0);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  }

  void TearDown() override {
    connection_.reset();
    targets_.Stop();
    service_.Stop();
    QualityDetection::InstallHttpDetectionFactory(nullptr);
    QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(false);
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetCustomServerInfo(im::ServerInfoSetting());
    config->Reset();
    config->ClearLoginUserTicket();
    SetSystemClockForTesting(nullptr);
    SetSteadyClockForTesting(nullptr);
  }

  QualityTask Task(int32_t type, std::vector<QualityTaskTarget> targets) {
    QualityTask task;
    task.task_id = ++task_id_;
    task.task_type = type;
    task.tiny_id = service_.user().tiny_id;
    task.targets = std::move(targets);
    task.detect_count = 1;
    task.packet_interval_ms = 100;
    task.packet_timeout_ms = 2000;
    return task;
  }

  // Pushes |task| and waits until the client has taken it.
  void PushAndWait(const QualityTask& task) {
    handler_.Push(task);
    const std::string taken = "task_id:" + std::to_string(task.task_id) + "|";
    ASSERT_TRUE(env_.RunUntil([&] { return log_.Count(taken) >= 1; }));
    env_.RunUntilIdle();
  }

  // One pacing period, then waits for |reached| to hold.
  void NextProbe(const std::function<bool()>& reached) {
    env_.FastForwardBy(base::Milliseconds(100));
    ASSERT_TRUE(env_.RunUntil(reached));
  }

  QualityReport WaitForReport(size_t index) {
    EXPECT_TRUE(env_.RunUntil([&] { return handler_.report_count() > index; }));
    std::vector<QualityTestHandler::Received> reports = handler_.reports();
    if (reports.size() <= index) return QualityReport();
    EXPECT_TRUE(reports[index].parsed);
    return reports[index].report;
  }

  ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  // Trace lines too: they tell when a probe's answer was taken.
  LogCapture log_{1};
  TestService service_;
  QualityTestHandler handler_{&service_};
  QualityProbeTargets targets_;
  std::unique_ptr<LongConnection> connection_;
  uint32_t task_id_ = 100;
};

TEST_F(QualityProbeTest, PushedTasksProbeTcpAndHttpTargetsAndReportBack) {
  // TCP: two probes of the echo target.
  QualityTask tcp = Task(2, {});
  QualityTaskTarget echo;
  echo.ip = "127.0.0.1";
  echo.port = targets_.tcp_port();
  tcp.targets = {echo};
  tcp.detect_count = 2;
  tcp.package_data = "probe";
  PushAndWait(tcp);
  NextProbe([&] { return targets_.tcp_payloads().size() == 1; });
  NextProbe([&] { return targets_.tcp_payloads().size() == 2; });
  QualityReport report = WaitForReport(0);
  EXPECT_EQ(report.task_id, tcp.task_id);
  EXPECT_EQ(report.task_type, 2);
  EXPECT_EQ(report.tiny_id, service_.user().tiny_id);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].server_ipv4, kLoopbackNumber);
  EXPECT_EQ(report.items[0].server_port, targets_.tcp_port());
  EXPECT_EQ(report.items[0].client_ipv4, kLoopbackNumber);
  EXPECT_EQ(report.items[0].receive_count, 2u);
  EXPECT_EQ(report.items[0].result_code, 0);
  // Not on Wi-Fi: the signal text goes to the other field.
  EXPECT_EQ(report.items[0].signal_xg, "network connected");

  // HTTP, a second past the first report: a URL on a literal host, and one
  // on a name sent to a direct IP (a name that also occurs in "http", so
  // only the host is replaced); the answer is larger than what a report
  // keeps.
  env_.FastForwardBy(base::Seconds(1));
  targets_.SetHttpAnswer(200, std::string(5000, 'a'));
  const std::string port = std::to_string(targets_.http_port());
  QualityTask http = Task(3, {UrlTarget("http://127.0.0.1:" + port + "/probe"),
                              UrlTarget("http://h:" + port + "/direct", "127.0.0.1")});
  http.headers = {{"X-Probe", "yes"}};
  PushAndWait(http);
  // Each answer is taken before the mock clock moves on.
  NextProbe([&] { return log_.Count("|error_code:200|") == 1; });
  NextProbe([&] { return log_.Count("|error_code:200|") == 2; });
  report = WaitForReport(1);

  const std::vector<QualityProbeTargets::HttpRequestSeen> seen = targets_.http_requests();
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/probe");
  EXPECT_EQ(seen[0].host, "127.0.0.1");
  EXPECT_EQ(seen[1].path, "/direct");
  // Spoken for the name (the session writes its port into "Host").
  EXPECT_EQ(seen[1].host, "h:" + port);
  for (const auto& request : seen) {
    EXPECT_NE(std::find(request.headers.begin(), request.headers.end(), "X-Probe: yes"), request.headers.end());
  }
  EXPECT_EQ(report.task_type, 3);
  ASSERT_EQ(report.items.size(), 2u);
  EXPECT_EQ(report.items[0].url, "http://127.0.0.1:" + port + "/probe");
  EXPECT_EQ(report.items[0].domain, "127.0.0.1");
  EXPECT_EQ(report.items[1].url, "http://h:" + port + "/direct");
  EXPECT_EQ(report.items[1].domain, "h");
  for (const QualityReportItem& item : report.items) {
    EXPECT_EQ(item.result_code, 0);
    EXPECT_EQ(item.receive_count, 1u);
    EXPECT_EQ(item.server_ipv4, kLoopbackNumber);
    EXPECT_EQ(item.server_port, targets_.http_port());
    EXPECT_EQ(item.receive_length, 1024u);
    EXPECT_EQ(item.response_data, std::string(1024, 'a'));
    // No mock time passed between the request and its answer: the byte
    // count stays as it was.
    EXPECT_EQ(item.down_speed, 5000u);
    EXPECT_EQ(item.connection_times.size(), 1u);
  }
}

TEST_F(QualityProbeTest, HttpProbesNeverReachThisMachineUnlessAllowed) {
  QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(false);
  const std::string port = std::to_string(targets_.http_port());
  // A literal local host refuses the whole task.
  QualityTask literal = Task(3, {UrlTarget("http://127.0.0.1:" + port + "/x")});
  PushAndWait(literal);
  EXPECT_EQ(log_.Count("quality detection target refused"), 1);
  // So does a local direct IP.
  QualityTask direct = Task(3, {UrlTarget("http://probe.example:" + port + "/x", "127.0.0.1")});
  PushAndWait(direct);
  EXPECT_EQ(log_.Count("quality detection target refused"), 2);

  // A name that leads here fails as a refused connection.
  QualityTask named = Task(3, {UrlTarget("http://localhost:" + port + "/x")});
  PushAndWait(named);
  env_.FastForwardBy(base::Milliseconds(100));
  QualityReport report = WaitForReport(0);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].connect_fail_count, 1u);
  EXPECT_EQ(report.items[0].result_code, 1);
  EXPECT_TRUE(targets_.http_requests().empty());

  // Allowed again: a 404 after connecting counts as a time-out, not as an
  // answer.
  QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(true);
  env_.FastForwardBy(base::Seconds(1));
  targets_.SetHttpAnswer(404, "");
  QualityTask missing = Task(3, {UrlTarget("http://127.0.0.1:" + port + "/missing")});
  missing.http_method = 1;
  missing.package_data = "up";
  PushAndWait(missing);
  NextProbe([&] { return targets_.http_requests().size() == 1; });
  report = WaitForReport(1);
  EXPECT_EQ(targets_.http_requests()[0].method, "POST");
  EXPECT_EQ(targets_.http_requests()[0].body, "up");
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].timeout_count, 1u);
  EXPECT_EQ(report.items[0].receive_count, 0u);
  EXPECT_EQ(report.items[0].result_code, 1);
  EXPECT_EQ(report.items[0].up_speed, 2u);
}

// The task's packet time-out bounds each HTTP probe: a target that takes
// the request and never answers is given up after it, not after the HTTP
// client's own 15 s (the report would not come before the wait ends).
TEST_F(QualityProbeTest, AnHttpProbeEndsAtTheTasksTimeout) {
  targets_.SetTcpMode(QualityProbeTargets::TcpMode::kSilent);
  QualityTask task = Task(3, {UrlTarget("http://127.0.0.1:" + std::to_string(targets_.tcp_port()) + "/silent")});
  task.packet_timeout_ms = 300;
  PushAndWait(task);
  NextProbe([&] { return targets_.tcp_connections() == 1; });
  const QualityReport report = WaitForReport(0);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].receive_count, 0u);
  EXPECT_EQ(report.items[0].timeout_count + report.items[0].connect_fail_count, 1u);
}

// A URL listed twice is one target with the probes of both entries.
TEST_F(QualityProbeTest, AUrlListedTwiceIsOneTarget) {
  const std::string url = "http://127.0.0.1:" + std::to_string(targets_.http_port()) + "/twice";
  QualityTask task = Task(3, {UrlTarget(url), UrlTarget(url)});
  task.detect_count = 2;
  PushAndWait(task);
  for (int i = 1; i <= 4; ++i) {
    NextProbe([&] { return log_.Count("|error_code:200|") == i; });
  }
  const QualityReport report = WaitForReport(0);
  EXPECT_EQ(targets_.http_requests().size(), 4u);
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].detect_count, 4u);
  EXPECT_EQ(report.items[0].sent_count, 4u);
  EXPECT_EQ(report.items[0].receive_count, 4u);
  EXPECT_EQ(report.items[0].connection_times.size(), 4u);
}

// Only a push inside the logged-in session is a task: one under the fixed
// key could come from anyone on the path.
TEST_F(QualityProbeTest, TasksOutsideTheSessionAreDropped) {
  QualityTaskTarget echo;
  echo.ip = "127.0.0.1";
  echo.port = targets_.tcp_port();
  // The same account, but its pushes go under the fixed key.
  TestUser fixed_key = service_.user();
  fixed_key.user_id = "fixed_key_sender";
  fixed_key.encrypt_type = 2;
  service_.users().Put(fixed_key);
  const QualityTask outside = Task(2, {echo});
  service_.PushTo(1, fixed_key.user_id, QualityTestHandler::kRequestCommand, QualityBodies::Task(outside));
  // A task inside the session after it on the same connection: once that
  // one is taken, the first has been read (and dropped).
  QualityTask inside = Task(2, {echo});
  inside.delay_seconds = 60;
  PushAndWait(inside);
  EXPECT_EQ(log_.Count("task_id:" + std::to_string(outside.task_id) + "|"), 0);
  env_.FastForwardBy(base::Seconds(1));
  EXPECT_EQ(targets_.tcp_connections(), 0u);
}

}  // namespace
}  // namespace nerova::testing
