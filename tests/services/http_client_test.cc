/*
 * Runs HttpClient against real sockets on the loopback address and checks the URL, header and
 * statistics helpers on their own. A request goes out from the test thread, a server thread
 * answers it, and the completion comes back as a task that runs only while the test pumps env_.
 * Tests therefore start a request, call RunUntil until an std::optional is filled, and then
 * compare. Where no completion may come, they drain the queue with RunUntilIdle and check that the
 * optional is still empty. Transfers that must be aborted go to a raw listener that can see the
 * connection close.
 */
#include "core/services/http/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/services/http/http_url.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using im::common::HttpHeaders;

// What a completion delivered, copied so that it outlives the callback. Code 0 stands for no
// answer at all; no test expects it.
struct Answer {
  int32_t code = 0;
  HttpHeaders headers;
  std::string body;
};

// A loopback HTTP server with a few fixed routes. "/stall" holds its answer
// until the test releases it (or the server stops).
class TestHttpServer {
 public:
  // Routes and limits are all set before the server thread starts, so that thread finds them
  // complete without a lock.
  TestHttpServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Answer", "yes");
      res.set_content("hello", "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, req.get_header_value("Content-Type").c_str());
    });
    // A header that is absent reads as empty text, so without X-Test the answer begins with the
    // bar.
    server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("X-Test") + "|" + req.get_header_value("Host"), "text/plain");
    });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("status body", "text/plain");
    });
    // One byte over the limit is the smallest answer that must be refused. GET and PUT both have
    // the route because the client is tested with each.
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(HttpClient::kMaxAnswerBytes + 1, 'x'), "application/octet-stream");
    });
    server_.Put("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(HttpClient::kMaxAnswerBytes + 1, 'x'), "application/octet-stream");
    });
    // The predicate covers a release that came before the wait as well as spurious wake-ups. The
    // ten seconds keep a handler from blocking for good if nobody releases it.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // One request per connection: the server never waits on an idle
    // keep-alive connection when it stops.
    server_.set_keep_alive_max_count(1);
    // Binding happens here and not on the thread, so port_ is known before any test asks for a URL
    // and parallel runs do not compete for a fixed port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only ends a loop that runs: wait for it to start.
    while (!server_.is_running()) std::this_thread::yield();
  }
  // The order matters: a handler held in "/stall" must be let go first, or the join could wait out
  // its ten seconds. The join has to come before the members go, since the thread uses server_,
  // mutex_ and released_cv_.
  ~TestHttpServer() {
    Release();
    server_.stop();
    thread_.join();
  }
  // The flag is never reset: after the first call, "/stall" answers without waiting.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

// A raw listener that accepts one connection, reads the request head and
// then waits for the client to close; it tells whether the connection was
// really closed, which is what aborting a transfer must do.
class ClosingWatcher {
 public:
  // The address leaves the port at 0, so the system picks a free one and getsockname tells which.
  // port_ is stored before the thread starts, and the socket already listens, so a client may
  // connect at once.
  ClosingWatcher() {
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
  // On Linux, shutdown makes a blocked accept return, which close alone does not do; without it
  // the join would hang when no client ever connected. With a client still connected, the join
  // lasts until Serve's read ends.
  ~ClosingWatcher() {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/wait"; }
  bool request_seen() const { return request_seen_; }
  bool closed() const { return closed_; }

 private:
  void Serve() {
    int fd = accept(listen_fd_, nullptr, nullptr);
    // The listener was shut down before anyone connected; both flags stay false.
    if (fd < 0) return;
    // Bounds each read at ten seconds. A client that never closes then yields -1 and not 0, so
    // closed_ stays false and the thread still ends.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::string head;
    char buffer[1024];
    // The head may arrive in pieces, and the blank line that ends it may be split between two
    // reads, so the search covers everything received so far.
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    request_seen_ = true;
    // Answer nothing; the next read ends only when the client goes away.
    closed_ = recv(fd, buffer, sizeof(buffer), 0) == 0;
    close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Both flags are written by the serving thread while the test thread polls them, hence atomics.
  std::atomic<bool> request_seen_{false};
  std::atomic<bool> closed_{false};
};

// env_ is declared before server_, so the server stops first and the task environment goes last.
// Clients are locals of the tests and are gone before either.
class HttpClientTest : public testing::Test {
 protected:
  // The callback keeps the bare pointer, so the optional must live until the completion has run or
  // the request was cancelled. The body is copied by size because it may hold zero bytes.
  HttpClient::CompletionCallback Store(std::optional<Answer>* out) {
    return base::BindOnce(
        [](std::optional<Answer>* answer, int32_t code, const HttpHeaders& headers, const NQCopyOnWriteBuffer& body) {
          ASSERT_FALSE(answer->has_value()) << "completion ran twice";
          *answer = Answer{code, headers, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
        },
        out);
  }
  // EXPECT is used because ASSERT cannot return from a function with a result. If the wait fails,
  // the caller gets code 0 and its own comparison fails too.
  Answer GetAndWait(HttpClient& client, const std::string& url) {
    std::optional<Answer> answer;
    client.Get(url, nullptr, Store(&answer));
    EXPECT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
    return answer.value_or(Answer{});
  }

  base::test::TaskEnvironment env_;
  TestHttpServer server_;
};

TEST_F(HttpClientTest, GetDeliversStatusHeadersAndBodyOnTheCallingThread) {
  HttpClient client;
  bool on_calling_thread = false;
  std::optional<Answer> answer;
  // The thread is checked inside the callback, as it could not be told afterwards. Store does not
  // record it, so this test binds its own completion.
  client.Get(server_.Url("/hello"), nullptr,
             base::BindOnce(
                 [](std::optional<Answer>* out, bool* on_thread, scoped_refptr<base::SingleThreadTaskRunner> runner,
                    int32_t code, const HttpHeaders& headers, const NQCopyOnWriteBuffer& body) {
                   *on_thread = runner->BelongsToCurrentThread();
                   *out = Answer{code, headers, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
                 },
                 &answer, &on_calling_thread, env_.GetMainThreadTaskRunner()));
  // Holds even if the server has already answered: the completion needs this thread, which does
  // not pump tasks before RunUntil.
  EXPECT_TRUE(client.IsRunning());
  ASSERT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(on_calling_thread);
  EXPECT_EQ(answer->code, 200);
  EXPECT_EQ(answer->body, "hello");
  // The server sent "X-Answer"; the lookup ignores case.
  EXPECT_EQ(answer->headers.GetHeader("x-answer"), "yes");
  EXPECT_FALSE(client.IsRunning());
  // The client is free for the next request.
  EXPECT_EQ(GetAndWait(client, server_.Url("/hello")).code, 200);
}

TEST_F(HttpClientTest, PostSendsTheBodyUnchanged) {
  HttpClient client;
  // Zero bytes, a line break and 0xff would each expose a body handled as text. The loop adds 5000
  // bytes that run through all 256 values, 19 times in full, for 5009 bytes in all.
  std::string bytes("\x02\x00\x00\x00\x0e\r\n\xff\x03", 9);
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i));
  std::optional<Answer> answer;
  client.Post(server_.Url("/echo"), NQCopyOnWriteBuffer(bytes.data(), bytes.size()), nullptr, Store(&answer));
  ASSERT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->code, 200);
  EXPECT_EQ(answer->body, bytes);
  // The server echoes the type it was sent, so this shows the client's default for a POST whose
  // caller set no headers.
  EXPECT_EQ(answer->headers.GetHeader("Content-Type"), "application/octet-stream");

  // An empty body is a valid POST too.
  std::optional<Answer> empty;
  client.Post(server_.Url("/echo"), NQCopyOnWriteBuffer(), nullptr, Store(&empty));
  ASSERT_TRUE(env_.RunUntil([&] { return empty.has_value(); }));
  EXPECT_EQ(empty->code, 200);
  EXPECT_EQ(empty->body, "");
}

TEST_F(HttpClientTest, HeadersGoWithTheNextRequestOnly) {
  HttpClient client;
  HttpHeaders headers;
  ASSERT_TRUE(headers.AddHeader("X-Test", "value-1"));
  client.SetHeaders(headers);
  EXPECT_EQ(GetAndWait(client, server_.Url("/headers")).body,
            "value-1|127.0.0.1:" + std::to_string(server_.port()));
  // The answer emptied them: a caller sets its headers before each request.
  EXPECT_EQ(GetAndWait(client, server_.Url("/headers")).body, "|127.0.0.1:" + std::to_string(server_.port()));
}

// The Host header is given without a port, and the port of the URL is added to it: with the server
// on port 8080 the request would say "service.example:8080".
TEST_F(HttpClientTest, DirectIPModeSpeaksForTheHostHeaderName) {
  HttpClient client;
  HttpHeaders headers;
  headers.AddHeader("Host", "service.example");
  headers.AddHeader("X-Test", "direct");
  client.SetHeaders(headers);
  client.SetRequestFlag(true);
  // The connection goes to the literal; the request names the host.
  EXPECT_EQ(GetAndWait(client, server_.Url("/headers")).body,
            "direct|service.example:" + std::to_string(server_.port()));
}

// A status from the server is a result and not a client error. The 301 arrives as it is, so
// redirects are not followed.
TEST_F(HttpClientTest, StatusCodesArePassedThrough) {
  HttpClient client;
  for (int status : {201, 202, 301, 404, 500, 503}) {
    Answer answer = GetAndWait(client, server_.Url("/status/" + std::to_string(status)));
    EXPECT_EQ(answer.code, status);
  }
}

TEST_F(HttpClientTest, TimeOutEndsTheRequest) {
  // The client gives every GET 15 s; the platform object applies what it is
  // given.
  CurlHttpRequest request;
  // Must run out well before the route's own ten seconds, or "late" would arrive with status 200.
  // The server's destructor releases the handler that is still waiting.
  request.SetTimeout(200);
  request.SetMethod("GET");
  std::optional<Answer> answer;
  request.Request(server_.Url("/stall"), NQCopyOnWriteBuffer(), PlatformHttpRequest::ProgressCallback(),
                  base::BindOnce(
                      [](std::optional<Answer>* out, int32_t code, const HttpHeaders& headers,
                         NQCopyOnWriteBuffer body) {
                        *out = Answer{code, headers, std::string(reinterpret_cast<const char*>(body.cdata()),
                                                                 body.size())};
                      },
                      &answer));
  ASSERT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->code, kHttpErrorTimeout);
  // The body tells why.
  EXPECT_FALSE(answer->body.empty());
}

TEST_F(HttpClientTest, AnswerLargerThanTheCapIsRefused) {
  HttpClient client;
  EXPECT_EQ(GetAndWait(client, server_.Url("/big")).code, kHttpErrorAnswerTooLarge);
  // The answer to a file sent is held in memory as well.
  nerova::testing::TempDir dir;
  ASSERT_TRUE(base::WriteFile(dir.Child("up.bin"), "payload"));
  std::optional<Answer> put;
  client.Put(server_.Url("/big"), dir.Child("up.bin"), nullptr, Store(&put));
  ASSERT_TRUE(env_.RunUntil([&] { return put.has_value(); }));
  EXPECT_EQ(put->code, kHttpErrorAnswerTooLarge);
}

TEST_F(HttpClientTest, BusyClientAndInvalidUrlFailAtOnce) {
  HttpClient client;
  std::optional<Answer> first;
  // The held route keeps the client busy for as long as the test needs, whatever the speed of the
  // machine.
  client.Get(server_.Url("/stall"), nullptr, Store(&first));
  std::optional<Answer> second;
  client.Post(server_.Url("/echo"), NQCopyOnWriteBuffer("x", 1), nullptr, Store(&second));
  ASSERT_TRUE(second.has_value());  // before Post returned
  EXPECT_EQ(second->code, HttpClient::kErrorClientRunning);
  EXPECT_EQ(second->body, "current http client is running");
  // Frees the client; otherwise every URL below would be refused as busy before its form mattered.
  client.Cancel();

  // In order: nothing, no scheme, a scheme that is not supported, no host, and a host and port
  // without a scheme.
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/file", "http://", "127.0.0.1:80/path"}) {
    std::optional<Answer> answer;
    client.Get(url, nullptr, Store(&answer));
    ASSERT_TRUE(answer.has_value()) << url;
    EXPECT_EQ(answer->code, HttpClient::kErrorInvalidUrl) << url;
    EXPECT_FALSE(client.IsRunning());
  }
  // Lets the held answer go and runs what is queued, so a completion of the cancelled request
  // would show up before the last check.
  server_.Release();
  env_.RunUntilIdle();
  EXPECT_FALSE(first.has_value());
}

TEST_F(HttpClientTest, ThreadWithoutTaskRunnerFailsAtOnce) {
  // Nowhere to deliver the answer: the request must not start, or its end
  // would post to a runner that does not exist.
  std::optional<Answer> answer;
  // Starts as true so that the final false can only come from the thread.
  bool running = true;
  // env_ gives a task runner to the test thread only, so this one has none. The join makes it
  // correct to read answer and running without a lock.
  std::thread caller([&] {
    HttpClient client;
    client.Get(server_.Url("/hello"), nullptr, Store(&answer));
    running = client.IsRunning();
  });
  caller.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->code, kHttpErrorTransferFailed);
  EXPECT_FALSE(running);
}

TEST_F(HttpClientTest, CancelAbortsTheTransferAndDropsTheCompletion) {
  // Declared before the client so that it is destroyed after it: the client's connection is gone
  // by the time the watcher joins its thread. The watcher never answers, so no real completion can
  // compete with the cancel.
  ClosingWatcher watcher;
  HttpClient client;
  std::optional<Answer> answer;
  client.Get(watcher.Url(), nullptr, Store(&answer));
  // Cancelling earlier might stop the request before it ever connected, and then there would be no
  // connection to see closed.
  ASSERT_TRUE(env_.RunUntil([&] { return watcher.request_seen(); }));
  client.Cancel();
  EXPECT_FALSE(client.IsRunning());
  // The connection is really closed, and no completion comes.
  ASSERT_TRUE(env_.RunUntil([&] { return watcher.closed(); }));
  // Runs whatever was posted before the cancel took effect; checking without it could pass merely
  // because the task had not run yet.
  env_.RunUntilIdle();
  EXPECT_FALSE(answer.has_value());
  // Cancel when idle only logs.
  client.Cancel();
  // A cancelled client can be used again, as after a normal end.
  EXPECT_EQ(GetAndWait(client, server_.Url("/hello")).code, 200);
}

TEST_F(HttpClientTest, DestroyedClientAbortsAndGetsNothing) {
  ClosingWatcher watcher;
  std::optional<Answer> answer;
  // On the heap so that it can be destroyed in the middle of a request, while the optional its
  // callback points to lives on.
  auto client = std::make_unique<HttpClient>();
  client->Get(watcher.Url(), nullptr, Store(&answer));
  ASSERT_TRUE(env_.RunUntil([&] { return watcher.request_seen(); }));
  client.reset();
  ASSERT_TRUE(env_.RunUntil([&] { return watcher.closed(); }));
  env_.RunUntilIdle();
  EXPECT_FALSE(answer.has_value());
}

// Takes a port number from the system and gives it back, so that very likely nobody listens there.
// The refusal must have its own code, apart from a transfer that fails later.
TEST_F(HttpClientTest, ConnectionRefusedIsAClientError) {
  int port;
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    close(fd);  // bound, never listening: connecting is refused
  }
  HttpClient client;
  EXPECT_EQ(GetAndWait(client, "http://127.0.0.1:" + std::to_string(port) + "/").code, kHttpErrorConnectFailed);
}

TEST_F(HttpClientTest, StatisticsAndProgressOfTheLastRequest) {
  HttpClient client;
  client.SetStatisticsEnabled(true);
  uint64_t last_progress = 0;
  std::optional<Answer> answer;
  // Progress may be reported several times, so the callback is a repeating one. Each call
  // overwrites the value and the last one stays; the total is ignored.
  client.Get(server_.Url("/hello"),
             base::BindRepeating([](uint64_t* last, uint64_t current, uint64_t) { *last = current; }, &last_progress),
             Store(&answer));
  ASSERT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
  env_.RunUntilIdle();
  const HttpStatisticsInfo& info = client.GetStatisticsInfo();
  EXPECT_TRUE(info.IsDnsSuccess());
  EXPECT_TRUE(info.IsConnectSuccess());
  EXPECT_EQ(info.GetRemoteAddress(), "127.0.0.1");
  EXPECT_EQ(info.GetRemotePort(), server_.port());
  EXPECT_EQ(info.GetHttpStatus(), 200);
  std::string text = info.ToString();
  // rfind with position 0 tests for a prefix. The times differ from run to run, so only the fixed
  // start and the end of the text are compared.
  EXPECT_EQ(text.rfind("is_dns_success:true|dns_cost_time:", 0), 0u) << text;
  EXPECT_NE(text.find("|remote_address:127.0.0.1:" + std::to_string(server_.port()) + "|http_status:200"),
            std::string::npos)
      << text;
  // The progress call, if libcurl made one, came before the completion; the
  // last one counts the whole body.
  if (last_progress != 0) { EXPECT_EQ(last_progress, 5u); }
}

TEST(HttpClientIdTest, EveryClientHasItsOwnId) {
  HttpClient a;
  HttpClient b;
  EXPECT_NE(a.GetClientID(), b.GetClientID());
  EXPECT_EQ(a.GetClientID(), a.GetClientID());
}

// With every value set by hand the whole text can be compared, including the order of the fields,
// the ms units and a negative status, which is printed with its sign.
TEST(HttpStatisticsInfoTest, TextForm) {
  HttpStatisticsInfo info;
  info.set_dns(true, 3);
  info.set_connect(false, 7);
  info.set_request_response_cost_time(11);
  info.set_remote("10.0.0.1", 443);
  info.set_http_status(-1003);
  EXPECT_EQ(info.ToString(),
            "is_dns_success:true|dns_cost_time:3ms|is_connect_success:false|connect_cost_time:7ms|"
            "request_response_cost_time:11ms|remote_address:10.0.0.1:443|http_status:-1003");
}

TEST(HttpUrlTest, Parts) {
  struct Case {
    const char* url;
    bool valid;
    const char* host;
    const char* host_port;
    const char* log_text;
  };
  // The log text gives only the size of a query: "id=1&dn=abcdef" is 4 + 1 + 9 = 14 bytes. A
  // missing port becomes 80 or 443 by scheme, and a missing path becomes "/". GetHost drops the
  // brackets of an IPv6 address, while GetHostPort needs them to set the port apart.
  const Case cases[] = {
      {"http://example.com/d?id=1&dn=abcdef", true, "example.com", "example.com:80",
       "http://example.com:80/d?<query:14 bytes>"},
      {"https://a.b.c:8443", true, "a.b.c", "a.b.c:8443", "https://a.b.c:8443/"},
      {"https://127.0.0.1/", true, "127.0.0.1", "127.0.0.1:443", "https://127.0.0.1:443/"},
      {"http://[::1]:8080/x", true, "::1", "[::1]:8080", "http://[::1]:8080/x"},
      {"ftp://example.com/", false, "", "", "<invalid url:18 bytes>"},
      {"example.com/path", false, "", "", "<invalid url:16 bytes>"},
      {"", false, "", "", "<invalid url:0 bytes>"},
  };
  for (const Case& c : cases) {
    HttpUrl url(c.url);
    EXPECT_EQ(url.IsValid(), c.valid) << c.url;
    EXPECT_EQ(url.GetHost(), c.host) << c.url;
    EXPECT_EQ(url.GetHostPort(), c.host_port) << c.url;
    EXPECT_EQ(url.ToLogText(), c.log_text) << c.url;
  }
}

TEST(HttpUrlTest, ReplaceHostTakesTheHostAfterTheSchemeAndUserInformation) {
  struct Case {
    const char* url;
    const char* host;
    const char* ip;
    bool replaced;
    const char* result;
  };
  // A plain text search would hit the wrong place in the first rows: "h" and "tt" also occur in
  // the scheme, and "cos.example" also stands before the @. An IPv6 replacement gets brackets
  // once, whether or not the old host had them.
  const Case cases[] = {
      {"http://h:8080/h/x", "h", "127.0.0.1", true, "http://127.0.0.1:8080/h/x"},
      {"https://tt/a", "tt", "10.0.0.1", true, "https://10.0.0.1/a"},
      {"http://cos@cos.example/o", "cos.example", "10.0.0.2", true, "http://cos@10.0.0.2/o"},
      {"http://cos.example@cos.example/o", "cos.example", "10.0.0.2", true, "http://cos.example@10.0.0.2/o"},
      {"http://cos.example/o", "cos.example", "::1", true, "http://[::1]/o"},
      {"http://[fe80::1]:80/o", "fe80::1", "::2", true, "http://[::2]:80/o"},
      {"http://cos.example/o", "other.example", "10.0.0.3", false, "http://cos.example/o"},
      {"http://cos.example/o", "", "10.0.0.3", false, "http://cos.example/o"},
  };
  for (const Case& c : cases) {
    // ReplaceHost edits in place, so each case works on a copy. The result is compared for the
    // refused cases too, where the URL must stay as it was.
    std::string url = c.url;
    EXPECT_EQ(HttpUrl::ReplaceHost(&url, c.host, c.ip), c.replaced) << c.url;
    EXPECT_EQ(url, c.result) << c.url;
  }
}

TEST(HttpHeadersTest, AddHeaderRules) {
  HttpHeaders headers;
  EXPECT_FALSE(headers.AddHeader("", "v"));
  EXPECT_FALSE(headers.AddHeader("Name", ""));
  // A line break in a value would begin another header in the request, and a colon in a name would
  // move the start of the value.
  EXPECT_FALSE(headers.AddHeader("Name", "a\r\nInjected: yes"));
  EXPECT_FALSE(headers.AddHeader("Bad:Name", "v"));
  EXPECT_TRUE(headers.empty());
  EXPECT_TRUE(headers.AddHeader("Host", "first.example"));
  // Names that differ only in case are the same header, so the second Host is refused and the
  // first one stays.
  EXPECT_FALSE(headers.AddHeader("host", "second.example"));
  EXPECT_EQ(headers.GetHeader("HOST"), "first.example");
  // An existing value is never replaced.
  EXPECT_TRUE(headers.AddHeader("X-A", "1"));
  EXPECT_FALSE(headers.AddHeader("x-a", "2"));
  EXPECT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers.GetHeader("X-A"), "1");
  EXPECT_TRUE(headers.SetContentLength(20971520));
  EXPECT_TRUE(headers.SetKeepAlive(true));
  EXPECT_EQ(headers.GetHeader("Content-Length"), "20971520");
  EXPECT_EQ(headers.GetHeaderUint64("Content-Length"), 20971520u);
  EXPECT_EQ(headers.GetHeader("Connection"), "keep-alive");
  EXPECT_EQ(headers.GetHeaderUint64("X-A"), 1u);
  EXPECT_EQ(headers.GetHeaderUint64("Missing"), 0u);
  // Text that is not a number reads as 0, just like a missing header; a caller that must tell
  // these from a real 0 has to look at GetHeader.
  EXPECT_EQ(headers.GetHeaderUint64("Connection"), 0u);
}

}  // namespace
