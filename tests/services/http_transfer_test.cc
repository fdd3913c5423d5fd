// The HTTP client beyond plain requests: HTTPS against a local TLS server
// whose certificates are made for the test, proxies played by a raw
// listener, files in and out, the URL rules and the progress throttle.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/foundation/time/time_util.h"
#include "core/network/proxy/proxy_config.h"
#include "core/services/http/http_client.h"
#include "core/services/http/http_url.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/system/curl_http_session.h"
#include "testing/support/simple_test_tick_clock.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "testing/support/tunnel_proxy.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using im::common::HttpHeaders;

struct HttpTransferAnswer {
  int32_t code = 0;
  HttpHeaders headers;
  std::string body;
};

HttpClient::CompletionCallback Store(std::optional<HttpTransferAnswer>* out) {
  return base::BindOnce(
      [](std::optional<HttpTransferAnswer>* answer, int32_t code, const HttpHeaders& headers, const NQCopyOnWriteBuffer& body) {
        *answer = HttpTransferAnswer{code, headers, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
      },
      out);
}

// A CA and a server certificate for "localhost" and 127.0.0.1 signed by it,
// made with the openssl command line in a temporary folder.
class TestCertificates {
 public:
  TestCertificates() {
    const std::string d = dir_.path();
    std::ofstream(d + "/ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
        "-days 2 -subj '/CN=Nerova Test CA' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=localhost' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf";
    ok_ = std::system((script + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string Path(const std::string& name) const { return dir_.Child(name); }

 private:
  nerova::testing::TempDir dir_;
  bool ok_ = false;
};

// A listener that plays a proxy: it reads one request head, keeps it, and
// answers a fixed 200 with the body "proxied".
class RawProxy {
 public:
  RawProxy() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listen_fd_, 4);
    socklen_t length = sizeof(address);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawProxy() {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    thread_.join();
  }
  uint16_t port() const { return port_; }
  bool served() const { return served_; }
  std::string head() const { return served_ ? head_ : std::string(); }

 private:
  void Serve() {
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    head_ = head;
    // Marked before the answer goes out: the test reads the head as soon as
    // the answer arrives, which may be before this thread runs again.
    served_ = true;
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
    send(fd, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
    close(fd);
  }

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string head_;
  std::atomic<bool> served_{false};
};

class HttpTransferTest : public testing::Test {
 protected:
  HttpTransferAnswer GetAndWait(HttpClient& client, const std::string& url) {
    std::optional<HttpTransferAnswer> answer;
    client.Get(url, nullptr, Store(&answer));
    EXPECT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
    return answer.value_or(HttpTransferAnswer{});
  }

  base::test::TaskEnvironment env_;
};

TEST_F(HttpTransferTest, ProxyCredentialsGoToTheProxyOnOneLine) {
  RawProxy proxy;
  im::ProxyInfo info;
  info.proxy_type = 1;
  info.proxy_host = "127.0.0.1";
  info.proxy_port = proxy.port();
  // Long enough that a base64 with line breaks would wrap.
  info.proxy_username = std::string(40, 'u');
  info.proxy_password = "p:" + std::string(40, 'w');
  ProxyConfig::GetInstance()->SetProxyInfo(info);
  HttpClient client;
  HttpTransferAnswer answer = GetAndWait(client, "http://origin.invalid/path?q=1");
  ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.body, "proxied");
  const std::string head = proxy.head();
  EXPECT_EQ(head.rfind("GET http://origin.invalid/path?q=1 HTTP/1.1\r\n", 0), 0u) << head;
  size_t auth = head.find("\r\nProxy-Authorization: Basic ");
  ASSERT_NE(auth, std::string::npos) << head;
  std::string value = head.substr(auth + 29, head.find("\r\n", auth + 2) - auth - 29);
  EXPECT_EQ(value.size(), 112u);  // base64 of 84 bytes, on one line
}

// A local HTTPS server whose certificate the test CA signed; "/hello"
// answers the Host header and any Proxy-Authorization it was sent.
class TlsServer {
 public:
  explicit TlsServer(const TestCertificates& certificates)
      : server_(certificates.Path("server.pem").c_str(), certificates.Path("server.key").c_str()) {
    server_.Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("hello " + request.get_header_value("Host") + request.get_header_value("Proxy-Authorization"),
                           "text/plain");
    });
    server_.set_keep_alive_max_count(1);
    // The handshake waits on the client's set-up (its CA bundle read and
    // parsed), which a loaded machine can stretch past the default five
    // seconds; the server would then close the connection mid-handshake.
    server_.set_read_timeout(60, 0);
    server_.set_write_timeout(60, 0);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TlsServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(HttpTransferTest, HttpsIsRefusedUntilItsCAIsTrusted) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.ok());
  TlsServer server(certificates);
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/hello";

  HttpClient client;
  // Only the system's CAs: the test CA's certificate does not verify.
  EXPECT_EQ(GetAndWait(client, url).code, kHttpErrorTlsFailed);

  platform::CurlHttpSession::SetCaBundlePath(certificates.Path("ca.pem"));
  EXPECT_EQ(GetAndWait(client, url).code, 200);
  // Through the IP for a name: the certificate is checked against the
  // name, so one it does not cover is refused.
  for (const auto& [name, code] : {std::pair<std::string, int32_t>{"localhost", 200},
                                   std::pair<std::string, int32_t>{"other.example", kHttpErrorTlsFailed}}) {
    HttpHeaders headers;
    headers.SetHost(name);
    client.SetHeaders(headers);
    client.SetRequestFlag(true);
    HttpTransferAnswer answer = GetAndWait(client, url);
    EXPECT_EQ(answer.code, code) << name;
    if (code == 200) { EXPECT_EQ(answer.body, "hello localhost:" + std::to_string(server.port())); }
  }
  platform::CurlHttpSession::SetCaBundlePath("");
}

TEST_F(HttpTransferTest, HttpsGoesThroughAnHttpProxyTunnelAndSocks5WithItsLogin) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.ok());
  TlsServer server(certificates);
  platform::CurlHttpSession::SetCaBundlePath(certificates.Path("ca.pem"));
  const std::string url = "https://localhost:" + std::to_string(server.port()) + "/hello";
  const std::string expected = "hello localhost:" + std::to_string(server.port());

  for (auto kind : {nerova::testing::TunnelProxy::Kind::kHttpConnect, nerova::testing::TunnelProxy::Kind::kSocks5}) {
    nerova::testing::TunnelProxy proxy(kind);
    im::ProxyInfo info;
    info.proxy_type = kind == nerova::testing::TunnelProxy::Kind::kHttpConnect ? 1 : 2;
    info.proxy_host = "127.0.0.1";
    info.proxy_port = proxy.port();
    info.proxy_username = "proxy-user";
    info.proxy_password = "proxy-secret";
    ProxyConfig::GetInstance()->SetProxyInfo(info);
    HttpClient client;
    HttpTransferAnswer answer = GetAndWait(client, url);
    ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
    // The server got the request through the tunnel, and no credentials.
    EXPECT_EQ(answer.code, 200) << answer.body;
    EXPECT_EQ(answer.body, expected);
    EXPECT_EQ(proxy.tunnels(), 1u);
    if (kind == nerova::testing::TunnelProxy::Kind::kHttpConnect) {
      const std::string head = proxy.head();
      EXPECT_EQ(head.rfind("CONNECT localhost:" + std::to_string(server.port()) + " HTTP/1.1\r\n", 0), 0u) << head;
      EXPECT_NE(head.find("\r\nProxy-Authorization: Basic cHJveHktdXNlcjpwcm94eS1zZWNyZXQ=\r\n"),
                std::string::npos)
          << head;
    } else {
      // The proxy resolves the name.
      EXPECT_EQ(proxy.target(), "localhost:" + std::to_string(server.port()));
      EXPECT_EQ(proxy.user(), "proxy-user");
      EXPECT_EQ(proxy.password(), "proxy-secret");
    }
  }
  platform::CurlHttpSession::SetCaBundlePath("");
}

// A SOCKS5 proxy without a (whole) login still carries the request, without
// authentication: going direct would pass the app's proxy by.
TEST_F(HttpTransferTest, ASocks5ProxyWithoutItsLoginIsUsedWithoutAuthentication) {
  httplib::Server origin;
  origin.Get("/x", [](const httplib::Request&, httplib::Response& response) { response.set_content("origin", "a/b"); });
  origin.set_keep_alive_max_count(1);
  int port = origin.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { origin.listen_after_bind(); });
  while (!origin.is_running()) std::this_thread::yield();
  for (const char* user : {"", "user"}) {
    SCOPED_TRACE(user);
    nerova::testing::TunnelProxy proxy(nerova::testing::TunnelProxy::Kind::kSocks5);
    im::ProxyInfo info;
    info.proxy_type = 2;
    info.proxy_host = "127.0.0.1";
    info.proxy_port = proxy.port();
    info.proxy_username = user;
    ProxyConfig::GetInstance()->SetProxyInfo(info);
    HttpClient client;
    HttpTransferAnswer answer = GetAndWait(client, "http://127.0.0.1:" + std::to_string(port) + "/x");
    ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
    EXPECT_EQ(answer.code, 200);
    EXPECT_EQ(answer.body, "origin");
    EXPECT_EQ(proxy.tunnels(), 1u);
    EXPECT_EQ(proxy.user(), "");
  }
  origin.stop();
  thread.join();
}

TEST_F(HttpTransferTest, FilesGoOutAndComeIn) {
  httplib::Server server;
  // Written on the server's thread and read here once the answer has come
  // back over the socket, which orders nothing between the two threads in
  // the memory model: hence the lock.
  std::mutex received_mutex;
  std::string received;
  server.Put("/up", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(received_mutex);
    received = request.body;
    response.set_content(request.get_header_value("Content-Length"), "text/plain");
  });
  server.Get("/down", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(300000, 'd'), "application/octet-stream");
  });
  server.Get("/with space", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.target, "text/plain");
  });
  server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("not here", "text/plain");
  });
  server.set_keep_alive_max_count(1);
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  nerova::testing::TempDir dir;
  HttpClient client;

  // A space is sent percent-encoded; nothing else is touched.
  HttpTransferAnswer spaced = GetAndWait(client, base + "/with space?a=%41&b=c+d");
  EXPECT_EQ(spaced.code, 200);
  EXPECT_EQ(spaced.body, "/with%20space?a=%41&b=c+d");

  const std::string source = dir.Child("source.bin");
  ASSERT_TRUE(base::WriteFile(source, std::string(123457, 's')));
  HttpHeaders headers;
  headers.SetContentLength(5);  // wrong: the file's own size is sent
  client.SetHeaders(headers);
  std::optional<HttpTransferAnswer> put;
  client.Put(base + "/up", source, nullptr, Store(&put));
  ASSERT_TRUE(env_.RunUntil([&] { return put.has_value(); }));
  EXPECT_EQ(put->code, 200);
  EXPECT_EQ(put->body, "123457");
  {
    std::lock_guard<std::mutex> lock(received_mutex);
    EXPECT_EQ(received, std::string(123457, 's'));
  }

  // A missing file to send is the client's own failure.
  std::optional<HttpTransferAnswer> missing_source;
  client.Put(base + "/up", dir.Child("none.bin"), nullptr, Store(&missing_source));
  ASSERT_TRUE(missing_source.has_value());
  EXPECT_EQ(missing_source->code, HttpClient::kErrorLocalFile);

  // Into a file in a folder made on the way; a 404 leaves it as it was.
  const std::string target = dir.Child("in/deeper/target.bin");
  std::optional<HttpTransferAnswer> down;
  client.GetFile(base + "/down", target, nullptr, Store(&down));
  ASSERT_TRUE(env_.RunUntil([&] { return down.has_value(); }));
  EXPECT_EQ(down->code, 200);
  EXPECT_EQ(base::GetFileSize(target), 300000);
  std::optional<HttpTransferAnswer> not_found;
  client.GetFile(base + "/missing", target, nullptr, Store(&not_found));
  ASSERT_TRUE(env_.RunUntil([&] { return not_found.has_value(); }));
  EXPECT_EQ(not_found->code, 404);
  EXPECT_EQ(base::GetFileSize(target), 300000);
  EXPECT_FALSE(dir.HoldsNameEndingWith(".part"));

  std::optional<HttpTransferAnswer> no_folder;
  ASSERT_TRUE(base::WriteFile(dir.Child("plain"), "x"));
  client.GetFile(base + "/down", dir.Child("plain/target.bin"), nullptr, Store(&no_folder));
  ASSERT_TRUE(no_folder.has_value());
  EXPECT_EQ(no_folder->code, HttpClient::kErrorLocalFile);
  EXPECT_EQ(no_folder->body, "create file directory failed");
  EXPECT_FALSE(client.IsRunning());
  server.stop();
  thread.join();
}

// A platform object that records what the client gives it and lets the test
// play the transfer's reports.
class ScriptedRequest : public PlatformHttpRequest {
 public:
  void Request(const std::string&, const NQCopyOnWriteBuffer&, ProgressCallback progress,
               ResponseCallback response) override {
    started_timeout = timeout_ms_;
    progress_ = std::move(progress);
    response_ = std::move(response);
  }
  void Upload(const std::string&, const std::string&, ProgressCallback, ResponseCallback) override {}
  void Download(const std::string&, const std::string&, ProgressCallback, ResponseCallback) override {}
  void Cancel() override {}
  HttpStatisticsInfo GetStatisticsInfo() const override { return HttpStatisticsInfo(); }

  uint32_t started_timeout = 0;
  ProgressCallback progress_;
  ResponseCallback response_;
};

TEST(HttpClientRulesTest, ProgressIsThinnedAndGetsKeepTheClientsTimeout) {
  base::test::TaskEnvironment env;
  base::SimpleTestTickClock clock;
  clock.Advance(base::Seconds(100));
  SetSteadyClockForTesting(&clock);
  auto request = std::make_shared<ScriptedRequest>();
  HttpClient client(request);
  client.SetTimeout(3000);
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  std::optional<HttpTransferAnswer> answer;
  client.Get("http://127.0.0.1/x",
             base::BindRepeating([](decltype(seen)* s, uint64_t done, uint64_t total) { s->emplace_back(done, total); },
                                 &seen),
             Store(&answer));
  // The time-out set before the start is the one the request runs with.
  EXPECT_EQ(request->started_timeout, 3000u);
  request->progress_.Run(10, 100);
  clock.Advance(base::Milliseconds(20));
  request->progress_.Run(20, 100);
  clock.Advance(base::Milliseconds(20));
  request->progress_.Run(100, 100);
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint64_t>>{{10, 100}, {100, 100}}));
  // A failure answer is handed over whole, however long.
  std::move(request->response_).Run(500, HttpHeaders(), NQCopyOnWriteBuffer(std::string(4000, 'e').data(), 4000));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->code, 500);
  EXPECT_EQ(answer->body.size(), 4000u);
  EXPECT_FALSE(client.IsRunning());
  // It holds for the next request too; 0 goes back to the 15 s default.
  client.Post("http://127.0.0.1/y", NQCopyOnWriteBuffer(), nullptr, Store(&answer));
  EXPECT_EQ(request->started_timeout, 3000u);
  std::move(request->response_).Run(200, HttpHeaders(), NQCopyOnWriteBuffer());
  client.SetTimeout(0);
  client.Get("http://127.0.0.1/z", nullptr, Store(&answer));
  EXPECT_EQ(request->started_timeout, 15000u);
  std::move(request->response_).Run(200, HttpHeaders(), NQCopyOnWriteBuffer());
  SetSteadyClockForTesting(nullptr);
}

TEST(HttpUrlRulesTest, PartsQueryAndFragment) {
  HttpUrl upper("HTTPS://qorm.example/a?b=1#c");
  ASSERT_TRUE(upper.IsValid());
  EXPECT_EQ(upper.GetScheme(), "https");
  EXPECT_EQ(upper.GetPort(), 443);
  EXPECT_TRUE(upper.IsDefaultPort());
  EXPECT_EQ(upper.GetPath(), "/a");
  EXPECT_EQ(upper.GetQuery(), "b=1");
  EXPECT_EQ(upper.GetFragment(), "c");

  HttpUrl login("http://user:secret@qorm.example:8080");
  ASSERT_TRUE(login.IsValid());
  EXPECT_EQ(login.GetUser(), "user");
  EXPECT_EQ(login.GetPassword(), "secret");
  EXPECT_EQ(login.GetPort(), 8080);
  EXPECT_FALSE(login.IsDefaultPort());
  EXPECT_EQ(login.GetPath(), "/");
  // The log text never shows the login.
  EXPECT_EQ(login.ToLogText().find("secret"), std::string::npos);

  HttpUrl no_password("http://user@qorm.example/");
  EXPECT_EQ(no_password.GetPassword(), "");

  for (const char* bad : {"http:qorm.example", "http:/", "ftp://qorm.example/"}) {
    EXPECT_FALSE(HttpUrl(bad).IsValid()) << bad;
  }

  auto query = HttpUrl::ParseQuery("a=1&&b&a=2&c=x=y");
  EXPECT_EQ(query.size(), 3u);
  EXPECT_EQ(query["a"], "1");
  EXPECT_EQ(query["b"], "");
  EXPECT_EQ(query["c"], "x=y");
  EXPECT_EQ(HttpUrl::HostOfHostHeader("qorm.example:8080"), "qorm.example");
  EXPECT_EQ(HttpUrl::HostOfHostHeader("[::1]:80"), "::1");
}

}  // namespace
