// HTTP requests through the configured proxy: a download from a loopback
// HTTP server through danted (SOCKS5, with its login: HTTP applies a SOCKS5
// proxy only with one) and tinyproxy (HTTP, with and without credentials),
// started by the test; wrong credentials; and an https URL, which an HTTP
// proxy carries through CONNECT.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <thread>

#include "core/model/settings/proxy_info.h"
#include "core/network/proxy/proxy_config.h"
#include "core/services/http/http_client.h"
#include "platform/base/bind.h"
#include "testing/support/proxy_process.h"
#include "testing/support/task_environment.h"

namespace {

using nerova::testing::ProxyProcess;

constexpr char kHttpUser[] = "nerova";
constexpr char kHttpPassword[] = "http-proxy-pass";

// A loopback HTTP server with one file.
class FileServer {
 public:
  explicit FileServer(std::string content) : content_(std::move(content)) {
    server_.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(content_, "application/octet-stream");
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FileServer() {
    server_.stop();
    thread_.join();
  }
  uint16_t port() const { return static_cast<uint16_t>(port_); }
  std::string Url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/file";
  }

 private:
  std::string content_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

struct HttpProxyAnswer {
  int32_t code = 0;
  std::string body;
};

class HttpProxyTest : public testing::Test {
 protected:
  ~HttpProxyTest() override { ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo()); }

  // Starts |proxy|; credentials when |with_credentials|. The test fails with
  // the reason when the proxy cannot start.
  void StartProxy(ProxyProcess& proxy, ProxyProcess::Kind kind, bool with_credentials) {
    ProxyProcess::Options options;
    options.kind = kind;
    if (with_credentials) {
      options.user = kind == ProxyProcess::Kind::kSocks5 ? ProxyProcess::SocksUser() : kHttpUser;
      options.password = kind == ProxyProcess::Kind::kSocks5 ? ProxyProcess::SocksPassword() : kHttpPassword;
    }
    options.connect_ports = {server_.port()};
    ASSERT_TRUE(proxy.Start(options)) << proxy.error();
  }

  static void UseProxy(const ProxyProcess& proxy, ProxyProcess::Kind kind, const std::string& user,
                       const std::string& password) {
    im::ProxyInfo info;
    info.proxy_type = kind == ProxyProcess::Kind::kSocks5 ? 2 : 1;
    info.proxy_host = "127.0.0.1";
    info.proxy_port = proxy.port();
    info.proxy_username = user;
    info.proxy_password = password;
    ProxyConfig::GetInstance()->SetProxyInfo(info);
  }

  std::optional<HttpProxyAnswer> Get(const std::string& url) {
    HttpClient client;
    client.SetTimeout(10000);
    std::optional<HttpProxyAnswer> answer;
    client.Get(url, HttpClient::ProgressCallback(),
               base::BindOnce(
                   [](std::optional<HttpProxyAnswer>* out, int32_t code, const im::common::HttpHeaders&,
                      const im::basic::NQCopyOnWriteBuffer& body) {
                     *out = HttpProxyAnswer{code, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
                   },
                   &answer));
    env_.RunUntil([&] { return answer.has_value(); }, base::Seconds(20));
    return answer;
  }

  base::test::TaskEnvironment env_;
  const std::string content_ = std::string(100 * 1024, 'd') + "end";
  FileServer server_{content_};
};

TEST_F(HttpProxyTest, DownloadThroughEachProxy) {
  struct Case {
    const char* name;
    ProxyProcess::Kind kind;
    bool with_credentials;
  };
  const Case cases[] = {
      {"socks5 with user and password", ProxyProcess::Kind::kSocks5, true},
      {"http", ProxyProcess::Kind::kHttp, false},
      {"http with basic credentials", ProxyProcess::Kind::kHttp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyProcess proxy;
    StartProxy(proxy, c.kind, c.with_credentials);
    if (HasFatalFailure()) return;
    const bool socks = c.kind == ProxyProcess::Kind::kSocks5;
    UseProxy(proxy, c.kind, c.with_credentials ? (socks ? ProxyProcess::SocksUser() : kHttpUser) : "",
             c.with_credentials ? (socks ? ProxyProcess::SocksPassword() : kHttpPassword) : "");
    std::optional<HttpProxyAnswer> answer = Get(server_.Url("http"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 200);
    EXPECT_EQ(answer->body.size(), content_.size());
    EXPECT_TRUE(answer->body == content_);
    // The proxy carried it: its log names the server's end point.
    const std::string port = std::to_string(server_.port());
    EXPECT_TRUE(env_.RunUntil([&] {
      const std::string log = proxy.Output();
      return log.find("127.0.0.1." + port) != std::string::npos || log.find("127.0.0.1:" + port) != std::string::npos;
    })) << proxy.Output();
  }
}

TEST_F(HttpProxyTest, WrongCredentialsAreRefusedByTheProxy) {
  {
    ProxyProcess proxy;
    StartProxy(proxy, ProxyProcess::Kind::kHttp, true);
    if (HasFatalFailure()) return;
    UseProxy(proxy, ProxyProcess::Kind::kHttp, kHttpUser, "wrong");
    // A plain request is answered by the proxy itself, with its refusal
    // (tinyproxy answers 401 where the standard says 407), never the file.
    std::optional<HttpProxyAnswer> answer = Get(server_.Url("http"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->code == 407 || answer->code == 401) << answer->code;
    EXPECT_EQ(answer->body.find("dddd"), std::string::npos);
  }
  {
    ProxyProcess proxy;
    StartProxy(proxy, ProxyProcess::Kind::kSocks5, true);
    if (HasFatalFailure()) return;
    UseProxy(proxy, ProxyProcess::Kind::kSocks5, ProxyProcess::SocksUser(), "wrong");
    // The proxy refuses the login: no answer, a transfer error.
    std::optional<HttpProxyAnswer> answer = Get(server_.Url("http"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_LT(answer->code, 0);
    EXPECT_EQ(answer->body.find("dddd"), std::string::npos);
  }
}

TEST_F(HttpProxyTest, HttpsGoesThroughConnect) {
  ProxyProcess proxy;
  StartProxy(proxy, ProxyProcess::Kind::kHttp, true);
  if (HasFatalFailure()) return;
  UseProxy(proxy, ProxyProcess::Kind::kHttp, kHttpUser, kHttpPassword);
  // The server speaks plain HTTP, so TLS fails inside the tunnel, after the
  // proxy opened it.
  std::optional<HttpProxyAnswer> answer = Get(server_.Url("https"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->code, kHttpErrorTlsFailed);
  const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(server_.port());
  EXPECT_TRUE(env_.RunUntil([&] { return proxy.Output().find(connect) != std::string::npos; })) << proxy.Output();
}

}  // namespace
