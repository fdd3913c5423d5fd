#include "testing/server/quality_probe_targets.h"

#include <httplib.h>

#include <array>
#include <asio.hpp>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace nerova::testing {

struct QualityProbeTargets::Impl {
  explicit Impl(QualityProbeTargets* owner) : owner(owner), acceptor(io) {}

  void Accept();
  void Serve(std::shared_ptr<asio::ip::tcp::socket> socket);
  void Answer(const std::shared_ptr<asio::ip::tcp::socket>& socket, std::string chunk);
  void OnHttp(const httplib::Request& request, httplib::Response& response);

  QualityProbeTargets* const owner;

  // TCP side: its own thread.
  asio::io_context io;
  // Keeps io.run() from returning while no operation is pending; Stop resets it to let the thread
  // end.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  // Must stay declared after io: it is constructed from io and has to be destroyed before it.
  asio::ip::tcp::acceptor acceptor;
  std::thread tcp_thread;
  // Service thread only: kept open until Stop (silent connections wait).
  std::vector<std::shared_ptr<asio::ip::tcp::socket>> sockets;

  // HTTP side.
  httplib::Server http;
  std::thread http_thread;

  mutable std::mutex mutex;
  std::vector<std::string> payloads;          // guarded by mutex
  std::vector<HttpRequestSeen> requests;      // guarded by mutex
  int http_status = 200;                      // guarded by mutex
  std::string http_body = "quality-ok";       // guarded by mutex
};

// Each accepted connection arms the next accept. An error, such as the one from Stop closing the
// acceptor, ends the chain.
void QualityProbeTargets::Impl::Accept() {
  auto socket = std::make_shared<asio::ip::tcp::socket>(io);
  acceptor.async_accept(*socket, [this, socket](const asio::error_code& error) {
    if (error) return;
    ++owner->tcp_connections_;
    // In silent mode no handler holds the socket any more, so without this reference it would be
    // destroyed and the connection closed.
    sockets.push_back(socket);
    Serve(socket);
    Accept();
  });
}

// Reads once per connection, so a payload is recorded only as far as that read delivers it, at
// most 4096 bytes. The handler holds the buffer and socket so both outlive the read.
void QualityProbeTargets::Impl::Serve(std::shared_ptr<asio::ip::tcp::socket> socket) {
  auto buffer = std::make_shared<std::array<char, 4096>>();
  socket->async_read_some(asio::buffer(*buffer), [this, socket, buffer](const asio::error_code& error, size_t n) {
    if (error) return;
    std::string chunk(buffer->data(), n);
    {
      std::lock_guard<std::mutex> lock(mutex);
      payloads.push_back(chunk);
    }
    Answer(socket, std::move(chunk));
  });
}

void QualityProbeTargets::Impl::Answer(const std::shared_ptr<asio::ip::tcp::socket>& socket, std::string chunk) {
  auto answer = std::make_shared<std::string>();
  switch (owner->tcp_mode_.load()) {
    case TcpMode::kSilent:
      return;
    case TcpMode::kShortAnswer:
      *answer = "abc";
      break;
    case TcpMode::kEcho: {
      asio::error_code ignored;
      const asio::ip::address peer = socket->remote_endpoint(ignored).address();
      std::array<unsigned char, 4> octets{};
      if (peer.is_v4()) octets = peer.to_v4().to_bytes();
      *answer = std::move(chunk);
      answer->append(reinterpret_cast<const char*>(octets.data()), octets.size());
      break;
    }
  }
  // The handler keeps the answer's bytes alive until the write is done. Shutting down the sending
  // side then shows the client the end of the answer, while the socket stays open until Stop.
  asio::async_write(*socket, asio::buffer(*answer), [socket, answer](const asio::error_code&, size_t) {
    asio::error_code ignored;
    socket->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  });
}

void QualityProbeTargets::Impl::OnHttp(const httplib::Request& request, httplib::Response& response) {
  HttpRequestSeen seen;
  seen.method = request.method;
  seen.path = request.path;
  seen.host = request.get_header_value("Host");
  seen.body = request.body;
  for (const auto& [name, value] : request.headers) seen.headers.push_back(name + ": " + value);
  // One lock covers the recording and the answer, so status and body come from the same
  // SetHttpAnswer call.
  std::lock_guard<std::mutex> lock(mutex);
  requests.push_back(std::move(seen));
  response.status = http_status;
  response.set_content(http_body, "application/octet-stream");
}

QualityProbeTargets::QualityProbeTargets() : impl_(std::make_unique<Impl>(this)) {}

QualityProbeTargets::~QualityProbeTargets() { Stop(); }

bool QualityProbeTargets::Start() {
  Impl* impl = impl_.get();
  asio::error_code error;
  // Port 0 lets the system pick a free port, which is read back once the acceptor is bound.
  const asio::ip::tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  impl->acceptor.open(local.protocol(), error);
  if (!error) impl->acceptor.bind(local, error);
  if (!error) impl->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return false;
  tcp_port_ = impl->acceptor.local_endpoint().port();
  // The guard and the first accept come before the thread, since run() returns at once when it
  // finds no work.
  impl->work.emplace(impl->io.get_executor());
  impl->Accept();
  impl->tcp_thread = std::thread([impl] { impl->io.run(); });

  auto handler = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->OnHttp(request, response);
  };
  impl->http.Get(".*", handler);
  impl->http.Post(".*", handler);
  // One request per connection: stop() does not wait out idle keep-alives.
  impl->http.set_keep_alive_max_count(1);
  const int port = impl->http.bind_to_any_port("127.0.0.1");
  // The TCP thread is already running here; Stop, which the destructor also calls, ends it.
  if (port <= 0) return false;
  http_port_ = static_cast<uint16_t>(port);
  impl->http_thread = std::thread([impl] { impl->http.listen_after_bind(); });
  // stop() does nothing until the listener loop runs, so wait for it.
  while (!impl->http.is_running()) std::this_thread::yield();
  return true;
}

void QualityProbeTargets::Stop() {
  Impl* impl = impl_.get();
  if (impl->tcp_thread.joinable()) {
    // Posted because the sockets are touched only on the TCP thread. Closing them cancels pending
    // accepts and reads, whose handlers return on the error, and with the guard gone run() can
    // finish.
    asio::post(impl->io, [impl] {
      asio::error_code ignored;
      impl->acceptor.close(ignored);
      for (auto& socket : impl->sockets) socket->close(ignored);
      impl->sockets.clear();
      impl->work.reset();
    });
    impl->tcp_thread.join();
  }
  // The joinable checks make Stop harmless when repeated or when Start got only part of the way.
  if (impl->http_thread.joinable()) {
    impl->http.stop();
    impl->http_thread.join();
  }
}

std::vector<std::string> QualityProbeTargets::tcp_payloads() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->payloads;
}

void QualityProbeTargets::SetHttpAnswer(int status, std::string body) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->http_status = status;
  impl_->http_body = std::move(body);
}

std::vector<QualityProbeTargets::HttpRequestSeen> QualityProbeTargets::http_requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace nerova::testing
