// The long and the short connection through real proxies started by the
// tests on loopback: danted for SOCKS5 (with the "none" and the "username"
// methods) and tinyproxy for HTTP CONNECT (with and without Basic
// credentials), in front of the local test service. A proxy that cannot be
// started fails the test with the reason.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/proxy_info.h"
#include "core/network/connection/long_connection.h"
#include "core/network/proxy/proxy_config.h"
#include "core/network/short/short_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/test_service.h"
#include "testing/support/proxy_process.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "tests/network/server_config_scope.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::ProxyProcess;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

constexpr char kHttpUser[] = "nerova";
constexpr char kHttpPassword[] = "http-proxy-pass";

std::unique_ptr<SsoPacket> ProxyConnectionPacket(const std::string& command, const std::string& body) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(NQCopyOnWriteBuffer(body.data(), body.size()));
  return packet;
}

struct ProxyConnectionAnswer {
  int32_t code = 0;
  std::string message;
  std::string body;
};

// |out| is borrowed and must live until the callback has run. It stays empty until then, which is
// how the tests tell "no answer yet" from an answer with code 0 and an empty body.
SsoResponseCallback RecordProxyAnswer(std::optional<ProxyConnectionAnswer>* out) {
  return base::BindOnce(
      [](std::optional<ProxyConnectionAnswer>* answer, int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
        *answer = ProxyConnectionAnswer{code, message, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
      },
      out);
}

// Turns each connection event into a line of text, in order of arrival, so that tests can wait for
// an event by counting and print the whole history when a wait fails.
class EventListener : public LongConnectionListener {
 public:
  void OnConnecting() override { events.push_back("connecting"); }
  void OnConnectSuccess() override { events.push_back("success"); }
  void OnConnectFailed(int32_t code, const std::string& message) override {
    events.push_back("failed:" + std::to_string(code) + ":" + message);
  }
  void OnConnectionClosed() override { events.push_back("closed"); }
  void OnUserSigExpired() override {}
  void OnReceivePush(const std::string&, const NQCopyOnWriteBuffer&) override {}

  // rfind with position 0 matches at the start of the event only. "failed:" thus counts failures
  // of whatever code, such as "failed:9508:ERR_SOCKS_CONNECTION_FAILED".
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> events;
};

// Keeps every log line written while it lives, down to the lowest level.
class ProxyConnectionLogCapture : public im::IMLogObserver {
 public:
  // The level is saved in the initializer, before the body changes it, so the destructor can put
  // it back.
  ProxyConnectionLogCapture() : saved_level_(Logger::GetInstance()->log_level()) {
    Logger::GetInstance()->SetConsoleLogEnabled(false);
    Logger::GetInstance()->SetLogLevel(1);
    Logger::GetInstance()->SetLogObserver(this);
  }
  ~ProxyConnectionLogCapture() override {
    // The observer goes first: after that no new line is directed at an object whose members are
    // about to be destroyed.
    Logger::GetInstance()->SetLogObserver(nullptr);
    Logger::GetInstance()->SetLogLevel(saved_level_);
    Logger::GetInstance()->SetConsoleLogEnabled(true);
  }
  void OnLog(int, const std::string& line) override {
    // The lock lets a line be logged on one thread while the test counts on another.
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  // Counts lines, not occurrences: a line that holds |text| twice adds one.
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }

 private:
  const int saved_level_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// How a proxy is set up, and what the client is configured with.
struct ProxySetup {
  const char* name;
  ProxyProcess::Kind kind;
  bool proxy_requires_credentials;
  std::string client_user;
  std::string client_password;
};

// Other tests pick entries 1 and 3 by index as the SOCKS5 and HTTP setups with credentials, so
// reordering this table changes what they test.
const ProxySetup kWorkingSetups[] = {
    {"socks5", ProxyProcess::Kind::kSocks5, false, "", ""},
    {"socks5 with user and password", ProxyProcess::Kind::kSocks5, true, ProxyProcess::SocksUser(),
     ProxyProcess::SocksPassword()},
    {"http connect", ProxyProcess::Kind::kHttp, false, "", ""},
    {"http connect with basic credentials", ProxyProcess::Kind::kHttp, true, kHttpUser, kHttpPassword},
};

class ProxyConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    // The service has to run before the rest, because its port goes into the configuration below
    // and into the options of each proxy.
    ASSERT_TRUE(service_.Start());
    service_.RegisterHandler("test.echo", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
    nerova::testing::PointConfigAtService(service_);
    // The short connection's server, as the service's configuration names it.
    config_scope_.Set(R"({"network_short_connection_domain":"{\"ipv4\":\"127.0.0.1\",\"port\":)" +
                      std::to_string(service_.sso_port()) + "}\"}");
  }

  void TearDown() override {
    // The connection goes before the service it talks to. ProxyConfig is one instance shared by
    // the tests, so the setting is cleared next; left in place, it would send the following test
    // to a proxy that no longer runs.
    connection_.reset();
    ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
    ProxyConfig::GetInstance()->Reset();
    nerova::testing::UnpointConfig();
    service_.Stop();
  }

  // Starts |proxy| as |setup| says; the test fails with the reason when it
  // cannot.
  void StartProxy(ProxyProcess& proxy, const ProxySetup& setup) {
    ProxyProcess::Options options;
    options.kind = setup.kind;
    if (setup.proxy_requires_credentials) {
      // These are the credentials the proxy demands, taken from the kind alone. What the client
      // sends comes from |setup| by way of ProxyFor, and may differ.
      options.user = setup.kind == ProxyProcess::Kind::kSocks5 ? ProxyProcess::SocksUser() : kHttpUser;
      options.password = setup.kind == ProxyProcess::Kind::kSocks5 ? ProxyProcess::SocksPassword() : kHttpPassword;
    }
    options.connect_ports = {service_.sso_port()};
    // ASSERT_TRUE returns from this helper only, not from the test. Callers therefore check
    // HasFatalFailure() right after the call, or they would go on with a proxy that is not
    // running.
    ASSERT_TRUE(proxy.Start(options)) << setup.name << ": " << proxy.error();
  }

  // The port is read from |proxy|, so call this after StartProxy. Type 2 stands for SOCKS5 and
  // type 1 for HTTP.
  static im::ProxyInfo ProxyFor(const ProxyProcess& proxy, const ProxySetup& setup) {
    im::ProxyInfo info;
    info.proxy_type = setup.kind == ProxyProcess::Kind::kSocks5 ? 2 : 1;
    info.proxy_host = "127.0.0.1";
    info.proxy_port = proxy.port();
    info.proxy_username = setup.client_user;
    info.proxy_password = setup.client_password;
    return info;
  }

  // The proxy's log names the service's end point once it opened a tunnel
  // there: danted as "127.0.0.1.<port>", tinyproxy as "127.0.0.1:<port>".
  bool ProxyReachedService(const ProxyProcess& proxy) {
    const std::string port = std::to_string(service_.sso_port());
    // The output is read afresh on each round, since the proxy is a separate process and its log
    // line may show up later than the answer that went through it.
    return env_.RunUntil([&] {
      const std::string log = proxy.Output();
      return log.find("127.0.0.1." + port) != std::string::npos ||
             log.find("127.0.0.1:" + port) != std::string::npos;
    });
  }

  void Open() {
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    // Added before Open, so that the first "connecting" event is not missed.
    connection_->AddListener(&listener_);
    connection_->Open();
  }

  // An empty result means that RunUntil gave up before the answer came; callers assert has_value()
  // before they look inside.
  std::optional<ProxyConnectionAnswer> Echo(const std::string& body) {
    std::optional<ProxyConnectionAnswer> answer;
    connection_->Send(ProxyConnectionPacket("test.echo", body), RecordProxyAnswer(&answer));
    env_.RunUntil([&] { return answer.has_value(); });
    return answer;
  }

  nerova::testing::ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  TestService service_;
  EventListener listener_;
  // Declared after listener_ and so destroyed before it, because the connection was given a plain
  // pointer to the listener.
  std::unique_ptr<LongConnection> connection_;
};

TEST_F(ProxyConnectionTest, LongConnectionThroughEachProxy) {
  for (const ProxySetup& setup : kWorkingSetups) {
    SCOPED_TRACE(setup.name);
    ProxyProcess proxy;
    StartProxy(proxy, setup);
    if (HasFatalFailure()) return;
    ProxyConfig::GetInstance()->SetProxyInfo(ProxyFor(proxy, setup));
    // The listener is shared by all rounds, so events of the previous proxy must not satisfy this
    // round's checks.
    listener_.events.clear();
    Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); })) << testing::PrintToString(listener_.events);
    std::optional<ProxyConnectionAnswer> answer = Echo("through " + std::string(setup.name));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(answer->body, "through " + std::string(setup.name));
    // Without this check a connection that ignored the setting and went direct would pass, as the
    // service is reachable on loopback either way.
    EXPECT_TRUE(ProxyReachedService(proxy)) << proxy.Output();
    // Closed and destroyed while the proxy still runs; |proxy| ends with this round of the loop.
    connection_->Close();
    connection_.reset();
  }
}

TEST_F(ProxyConnectionTest, WrongOrMissingCredentialsFailTheConnect) {
  const ProxySetup setups[] = {
      {"socks5, wrong password", ProxyProcess::Kind::kSocks5, true, ProxyProcess::SocksUser(), "wrong"},
      {"socks5, no credentials", ProxyProcess::Kind::kSocks5, true, "", ""},
      {"http, wrong password", ProxyProcess::Kind::kHttp, true, kHttpUser, "wrong"},
      {"http, no credentials", ProxyProcess::Kind::kHttp, true, "", ""},
  };
  for (const ProxySetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    ProxyProcess proxy;
    StartProxy(proxy, setup);
    if (HasFatalFailure()) return;
    ProxyConfig::GetInstance()->SetProxyInfo(ProxyFor(proxy, setup));
    listener_.events.clear();
    Open();
    // Every proxy refusal is the socket error of a failed proxy handshake.
    ASSERT_TRUE(env_.RunUntil([&] { return listener_.Count("failed:") > 0; }));
    EXPECT_EQ(listener_.events.back(), "failed:9508:ERR_SOCKS_CONNECTION_FAILED");
    EXPECT_FALSE(connection_->IsConnected());
    // Nothing got past the refusal, and the client did not fall back to a direct connection, which
    // would have succeeded here.
    EXPECT_EQ(service_.pings_seen(), 0u);
    connection_->Close();
    connection_.reset();
  }
}

TEST_F(ProxyConnectionTest, ProxyPasswordsNeverReachTheLog) {
  // Created before the first SetProxyInfo, so the lines that log the settings are captured as well
  // as those of the handshakes.
  ProxyConnectionLogCapture log;
  // Distinctive text, unlike the plain "wrong" of the test above, so that a match in the log can
  // only mean the password.
  const std::string wrong = "wrong-secret-4711";
  const ProxySetup setups[] = {
      kWorkingSetups[1],
      kWorkingSetups[3],
      {"socks5, wrong password", ProxyProcess::Kind::kSocks5, true, ProxyProcess::SocksUser(), wrong},
      {"http, wrong password", ProxyProcess::Kind::kHttp, true, kHttpUser, wrong},
  };
  for (const ProxySetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    ProxyProcess proxy;
    StartProxy(proxy, setup);
    if (HasFatalFailure()) return;
    ProxyConfig::GetInstance()->SetProxyInfo(ProxyFor(proxy, setup));
    listener_.events.clear();
    Open();
    // Two of the setups connect and two are refused. Either outcome ends the wait, since both
    // paths must keep the log free of passwords.
    ASSERT_TRUE(env_.RunUntil([&] { return listener_.Count("success") + listener_.Count("failed:") > 0; }));
    connection_->Close();
    connection_.reset();
  }
  // The settings were logged, with the credentials as their sizes only.
  EXPECT_GT(log.Count("proxy_password size:"), 0);
  // HTTP credentials travel as Base64 of "user:password", so a logged header would not contain the
  // plain password. The encoded forms are searched for too.
  for (const std::string& secret :
       {std::string(ProxyProcess::SocksPassword()), std::string(kHttpPassword), wrong,
        CommonUtil::Base64Encode(std::string(kHttpUser) + ":" + kHttpPassword, false),
        CommonUtil::Base64Encode(std::string(kHttpUser) + ":" + wrong, false)}) {
    EXPECT_EQ(log.Count(secret), 0) << secret;
  }
}

TEST_F(ProxyConnectionTest, ChangedProxyReconnectsThroughTheNewOne) {
  Open();  // direct
  ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  ASSERT_EQ(service_.connections_accepted(), 1u);

  ProxyProcess socks;
  StartProxy(socks, kWorkingSetups[1]);
  if (HasFatalFailure()) return;
  ProxyConfig::GetInstance()->UpdateProxyInfo(ProxyFor(socks, kWorkingSetups[1]));
  // UpdateProxyInfo stores the setting; this call makes the open connection drop its route and
  // connect again.
  connection_->NotifyProxyInfoChange();
  // The events are not cleared in this test, so the count runs on: 1 is the direct connection, 2
  // the one through the proxy, 3 the direct one after it.
  ASSERT_TRUE(env_.RunUntil([&] { return listener_.Count("success") == 2; })) << testing::PrintToString(listener_.events);
  EXPECT_TRUE(ProxyReachedService(socks)) << socks.Output();
  std::optional<ProxyConnectionAnswer> answer = Echo("after the change");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "after the change");

  // Back to direct: the next connection bypasses the proxy again, which
  // then sees no further tunnel.
  ProxyConfig::GetInstance()->UpdateProxyInfo(im::ProxyInfo());
  connection_->NotifyProxyInfoChange();
  ASSERT_TRUE(env_.RunUntil([&] { return listener_.Count("success") == 3; }));
  // With the proxy gone, the echo below can be answered only if the third connection really
  // bypasses it.
  socks.Stop();
  answer = Echo("direct again");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "direct again");
}

TEST_F(ProxyConnectionTest, ShortConnectionThroughEachProxy) {
  // The added "ack:" tells the handler's answer apart from a request body that merely came back.
  service_.RegisterHandler("test.report", [](const SsoRequest& r) { return SsoAnswer{0, "", "ack:" + r.body}; });
  for (const ProxySetup& setup : kWorkingSetups) {
    SCOPED_TRACE(setup.name);
    ProxyProcess proxy;
    StartProxy(proxy, setup);
    if (HasFatalFailure()) return;
    ProxyConfig::GetInstance()->SetProxyInfo(ProxyFor(proxy, setup));
    // Unlike the long connection this one needs no Open and no listener: Send is the whole use of
    // it, and the server comes from the configuration written in SetUp.
    ShortConnection connection;
    std::optional<ProxyConnectionAnswer> answer;
    connection.Send(ProxyConnectionPacket("test.report", "batch"), 5000, RecordProxyAnswer(&answer));
    ASSERT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->code, 0) << answer->message;
    EXPECT_EQ(answer->body, "ack:batch");
    EXPECT_TRUE(ProxyReachedService(proxy)) << proxy.Output();
  }
}

}  // namespace
