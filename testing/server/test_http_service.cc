/*
 * Runs an HTTP server whose handlers answer from settings that a test can change while it runs.
 * Start registers the handlers, binds a port and moves the accept loop to its own thread; Stop
 * ends the loop and joins that thread. A request is counted, decoded and then answered under the
 * mutex shared with the setters, so a change takes effect from the next request that gets the
 * lock. Both handlers also record what they decoded, for the test to read back.
 */
#include "testing/server/test_http_service.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/util/common_util.h"
#include "testing/server/server_bodies.h"

namespace nerova::testing {

struct TestHttpService::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  AddressListAnswer anycast_answer;            // guarded by mutex
  int anycast_status = 200;                    // guarded by mutex
  AddressListRequest last_anycast_request;     // guarded by mutex
  std::vector<std::string> dns_ips;            // guarded by mutex
  int dns_status = 200;                        // guarded by mutex
  std::optional<std::string> dns_raw_body;     // guarded by mutex
  std::string last_dns_domain;                 // guarded by mutex
  // Atomic, so that counting and reading need no lock.
  std::atomic<size_t> anycast_requests{0};
  std::atomic<size_t> dns_requests{0};

  void OnAnycast(const httplib::Request& request, httplib::Response& response);
  void OnHttpDns(const httplib::Request& request, httplib::Response& response);
};

void TestHttpService::Impl::OnAnycast(const httplib::Request& request, httplib::Response& response) {
  ++anycast_requests;
  AddressListRequest read;
  // A frame that does not decode was counted already but leaves last_anycast_request as it was.
  if (!ServerBodies::ReadAddressListRequest(request.body, &read)) {
    response.status = 400;
    return;
  }
  std::lock_guard<std::mutex> lock(mutex);
  last_anycast_request = read;
  response.status = anycast_status;
  if (anycast_status == 200) {
    response.set_content(ServerBodies::AddressListFrame(anycast_answer), "application/octet-stream");
  }
}

void TestHttpService::Impl::OnHttpDns(const httplib::Request& request, httplib::Response& response) {
  ++dns_requests;
  const std::string key = KeySettings::GetInstance().Get(KeyId::kHttpDnsKey);
  std::string domain;
  const std::string hex = request.get_param_value("dn");
  std::string cipher(hex.size() / 2, '\0');
  // Two hex digits make one byte, so 32 digits give room for 16 bytes; the string is then cut to
  // the length HexDecode returns.
  cipher.resize(CommonUtil::HexDecode(hex, reinterpret_cast<uint8_t*>(cipher.data()), cipher.size()));
  // A name that cannot be deciphered is recorded as an empty domain, and the query is still
  // answered as configured.
  if (!DesEcbDecrypt(cipher, &domain, key)) domain.clear();

  std::lock_guard<std::mutex> lock(mutex);
  last_dns_domain = domain;
  response.status = dns_status;
  if (dns_status != 200) return;
  std::string body;
  if (dns_raw_body) {
    body = *dns_raw_body;
  } else {
    std::string plain;
    // The separator goes before each entry but the first: "a" and "b" give "a;b".
    for (size_t i = 0; i < dns_ips.size(); ++i) plain += (i ? ";" : "") + dns_ips[i];
    std::string enciphered;
    if (DesEcbEncrypt(plain, &enciphered, key)) body = CommonUtil::HexEncode(enciphered.data(), enciphered.size());
  }
  response.set_content(body, "text/plain");
}

TestHttpService::TestHttpService() : impl_(std::make_unique<Impl>()) {}

TestHttpService::~TestHttpService() { Stop(); }

bool TestHttpService::Start() {
  Impl* impl = impl_.get();
  // The handlers hold a plain pointer to Impl. It stays valid because the destructor calls Stop,
  // which joins the listener thread before impl_ is freed.
  impl->server.Post(".*", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->OnAnycast(request, response);
  });
  impl->server.Get("/d", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->OnHttpDns(request, response);
  });
  // One request per connection: stop() does not wait out a client's idle
  // keep-alive connection.
  impl->server.set_keep_alive_max_count(1);
  // Binding comes before the thread starts, so the port is known when Start returns and a failed
  // bind leaves no thread to join.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) return false;
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() does nothing until the listener loop runs, so wait for it.
  while (!impl->server.is_running()) std::this_thread::yield();
  return true;
}

void TestHttpService::Stop() {
  // Not joinable means never started, not bound or already stopped, so the destructor may run
  // after an explicit Stop.
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

uint16_t TestHttpService::port() const { return static_cast<uint16_t>(impl_->port > 0 ? impl_->port : 0); }

void TestHttpService::SetAnycastAnswer(AddressListAnswer answer) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->anycast_answer = std::move(answer);
}

void TestHttpService::SetAnycastStatus(int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->anycast_status = status;
}

void TestHttpService::SetHttpDnsAnswer(std::vector<std::string> ips) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->dns_ips = std::move(ips);
}

void TestHttpService::SetHttpDnsStatus(int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->dns_status = status;
}

void TestHttpService::SetHttpDnsRawBody(std::optional<std::string> body) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->dns_raw_body = std::move(body);
}

size_t TestHttpService::anycast_requests() const { return impl_->anycast_requests; }
size_t TestHttpService::http_dns_requests() const { return impl_->dns_requests; }

AddressListRequest TestHttpService::last_anycast_request() const {
  // The copy is made before the guard releases the mutex, so a handler cannot change it halfway.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->last_anycast_request;
}

std::string TestHttpService::last_dns_domain() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->last_dns_domain;
}

}  // namespace nerova::testing
