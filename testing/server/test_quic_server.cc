/*
 * Reads client datagrams from a loopback UDP socket and routes them by destination connection id
 * to QuicServerConnection objects, creating one when ngtcp2 accepts a first packet. Receive waits
 * for data, ReadBurst splits each read into datagrams, OnDatagram notes the connections that took
 * some, and EndBurst lets those answer. Whether own_io_ is set decides if Start and Stop manage a
 * thread or leave that to the owner of a shared one. The connection map has no lock and belongs to
 * the server's thread; the datagram counts have a mutex, so other threads can wait on them.
 */
#include "testing/server/test_quic_server.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <ngtcp2/ngtcp2.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/quic/session/quic_crypto_client_config.h"
#include "testing/server/quic_server_connection.h"

namespace nerova::testing {
namespace {

// Versions, ciphers and groups are cleared first and then listed, so the defaults of NORMAL do not
// slip in. QUIC needs TLS 1.3 and does not allow its middlebox compatibility mode, hence the last
// flag.
constexpr char kPriority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:"
    "-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:+GROUP-SECP384R1:%DISABLE_TLS13_COMPAT_MODE";

}  // namespace

// own_io_ is declared before io_ and socket_, so the context exists when the reference and the
// socket are made from it.
TestQuicServer::TestQuicServer(uint16_t sso_port, const TestQuicCertificates& certificates, bool self_signed)
    : sso_port_(sso_port), own_io_(std::make_unique<asio::io_context>()), io_(*own_io_), socket_(io_) {
  quic::QuicCryptoClientConfig::HoldTlsLibraryForProcess();
  LoadCredentials(certificates, self_signed);
}

// own_io_ stays null here, which is how Start and Stop recognise the shared thread.
TestQuicServer::TestQuicServer(asio::io_context& io, SsoStreamHost* stream_host,
                               const TestQuicCertificates& certificates)
    : sso_port_(0), stream_host_(stream_host), io_(io), socket_(io_) {
  quic::QuicCryptoClientConfig::HoldTlsLibraryForProcess();
  LoadCredentials(certificates, false);
}

// One ticket key serves the whole server, so a session ticket given out on one connection can be
// resumed on a later one, but not on another server object.
void TestQuicServer::LoadCredentials(const TestQuicCertificates& certificates, bool self_signed) {
  gnutls_certificate_allocate_credentials(&credentials_);
  const std::string& cert = self_signed ? certificates.self_signed_cert_pem : certificates.server_cert_pem;
  const std::string& key = self_signed ? certificates.self_signed_key_pem : certificates.server_key_pem;
  gnutls_datum_t cert_datum{reinterpret_cast<unsigned char*>(const_cast<char*>(cert.data())),
                            static_cast<unsigned int>(cert.size())};
  gnutls_datum_t key_datum{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                           static_cast<unsigned int>(key.size())};
  gnutls_certificate_set_x509_key_mem(credentials_, &cert_datum, &key_datum, GNUTLS_X509_FMT_PEM);
  gnutls_session_ticket_key_generate(&ticket_key_);
  gnutls_priority_init(&priority_, kPriority, nullptr);
}

// Stop comes first: connections reach the credentials, priorities and ticket key through the
// server, so they must be shut down before these are freed.
TestQuicServer::~TestQuicServer() {
  Stop();
  gnutls_certificate_free_credentials(credentials_);
  if (priority_ != nullptr) gnutls_priority_deinit(priority_);
  gnutls_free(ticket_key_.data);
}

// Parsed into a local first, so a refused string leaves the present priorities in force.
bool TestQuicServer::SetTlsPriority(const std::string& priority) {
  gnutls_priority_t parsed = nullptr;
  if (gnutls_priority_init(&parsed, priority.c_str(), nullptr) != GNUTLS_E_SUCCESS) return false;
  if (priority_ != nullptr) gnutls_priority_deinit(priority_);
  priority_ = parsed;
  return true;
}

// Binds to port 0 and reads back the port the system chose. The first wait is armed before the
// thread starts; with a shared context the function returns there, and datagrams are served once
// the owner runs that context.
bool TestQuicServer::Start() {
  asio::error_code error;
  socket_.open(asio::ip::udp::v4(), error);
  if (error) return false;
  socket_.bind(asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), error);
  if (error) return false;
  port_ = socket_.local_endpoint(error).port();
  // Bursts are read without blocking once a datagram has arrived.
  socket_.non_blocking(true, error);
  if (error) return false;
  // Room for a client's full window while the thread serves others, and
  // runs of datagrams read (and sent) in one call each.
  const int fd = socket_.native_handle();
  // 4 MiB. The results of these calls are ignored: the kernel may grant less, and without UDP_GRO
  // each read simply brings one datagram.
  const int buffer_size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof(buffer_size));
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof(buffer_size));
  const int on = 1;
  setsockopt(fd, IPPROTO_UDP, UDP_GRO, &on, sizeof(on));
  Receive();
  if (own_io_ == nullptr) return true;
  // Keeps run() from returning while no handler is pending; Stop gives it up.
  work_.emplace(io_.get_executor());
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

// With its own thread, all teardown is posted there, because the connection map has no lock.
// Closing the socket aborts the pending wait and dropping the work guard lets run() end, so the
// join returns. A second call finds no joinable thread and does nothing.
void TestQuicServer::Stop() {
  if (own_io_ == nullptr) {
    // The shared thread has stopped: nothing else touches the connections.
    for (auto& [cid, connection] : connections_) connection->Shutdown();
    connections_.clear();
    asio::error_code ignored;
    socket_.close(ignored);
    return;
  }
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    for (auto& [cid, connection] : connections_) connection->Shutdown();
    connections_.clear();
    asio::error_code ignored;
    socket_.close(ignored);
    work_.reset();
  });
  thread_.join();
  io_.stop();
}

// Waits for readability only; the bytes are taken by ReadBurst. Each turn arms the next wait after
// its burst, so one wait is pending at a time, and the chain ends when the socket is closed.
void TestQuicServer::Receive() {
  socket_.async_wait(asio::ip::udp::socket::wait_read, [this](const asio::error_code& error) {
    if (error == asio::error::operation_aborted || !socket_.is_open()) return;
    if (!error) ReadBurst();
    Receive();
  });
}

void TestQuicServer::ReadBurst() {
  // The datagrams already waiting are read in the same turn (a bounded
  // burst; each read may bring a coalesced run of them).
  for (int i = 0; i < kMaxBurst && socket_.is_open(); ++i) {
    sockaddr_storage from{};
    iovec iov{buffer_.data(), buffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof(from);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t n = ::recvmsg(socket_.native_handle(), &msg, 0);
    // The socket does not block, so an empty queue gives -1 and ends the burst.
    if (n <= 0) break;
    int segment = 0;
    for (cmsghdr* cmsg = CMSG_FIRSTHDR(&msg); cmsg != nullptr; cmsg = CMSG_NXTHDR(&msg, cmsg)) {
      if (cmsg->cmsg_level == SOL_UDP && cmsg->cmsg_type == UDP_GRO) std::memcpy(&segment, CMSG_DATA(cmsg), sizeof(int));
    }
    // Without a UDP_GRO message the whole read is one datagram.
    if (segment <= 0) segment = static_cast<int>(n);
    // Checked after the read, so the queue is still drained; dropped datagrams are not counted as
    // received.
    if (drop_datagrams_) continue;
    sender_.resize(msg.msg_namelen);
    std::memcpy(sender_.data(), &from, msg.msg_namelen);
    size_t datagrams = 0;
    // With n = 3000 and segment = 1200 the pieces are 1200, 1200 and 600 bytes.
    for (ssize_t offset = 0; offset < n; offset += segment) {
      OnDatagram(buffer_.data() + offset, static_cast<size_t>(std::min<ssize_t>(segment, n - offset)));
      ++datagrams;
    }
    // Counted once per read: the lock and the wake-up are not per datagram.
    AddDatagramsReceived(datagrams, static_cast<size_t>(segment));
    // Each read (up to a coalesced run of datagrams) is answered at once,
    // so the client's window opens while it is still sending.
    EndBurst();
  }
}

// The list is swapped out before the calls, so they may change touched_ freely, and the local
// copies keep the connections alive until the loop ends.
void TestQuicServer::EndBurst() {
  std::vector<std::shared_ptr<QuicServerConnection>> touched;
  touched.swap(touched_);
  for (const auto& connection : touched) connection->OnBurstEnd();
}

size_t TestQuicServer::largest_datagram_received() const {
  std::lock_guard<std::mutex> lock(datagrams_mutex_);
  return largest_datagram_received_;
}

size_t TestQuicServer::datagrams_received() const {
  std::lock_guard<std::mutex> lock(datagrams_mutex_);
  return datagrams_received_;
}

// The count runs from construction, not from this call, so it returns at once when enough
// datagrams have already come.
bool TestQuicServer::WaitForDatagramsReceived(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(datagrams_mutex_);
  return datagrams_changed_.wait_for(lock, timeout, [&] { return datagrams_received_ >= count; });
}

void TestQuicServer::AddDatagramsReceived(size_t count, size_t largest) {
  {
    std::lock_guard<std::mutex> lock(datagrams_mutex_);
    datagrams_received_ += count;
    largest_datagram_received_ = std::max(largest_datagram_received_, largest);
  }
  datagrams_changed_.notify_all();
}

// Short-header packets do not state the length of their connection id, so the length this server
// gives its own ids is supplied. Datagrams that cannot be decoded, or that ngtcp2 will not accept
// as a first packet, are dropped without an answer.
void TestQuicServer::OnDatagram(const uint8_t* data, size_t length) {
  ngtcp2_version_cid vc;
  const int rv = ngtcp2_pkt_decode_version_cid(&vc, data, length, QuicServerConnection::kScidLength);
  if (rv != 0) return;
  const std::string_view dcid(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen);
  auto it = connections_.find(dcid);
  std::shared_ptr<QuicServerConnection> connection;
  if (it != connections_.end()) {
    // The connection of the datagram before is the usual one: no count to
    // take on it again.
    if (!touched_.empty() && touched_.back() == it->second) {
      it->second->OnDatagram(data, length);
      return;
    }
    connection = it->second;
  } else {
    ngtcp2_pkt_hd header;
    if (ngtcp2_accept(&header, data, length) != 0) return;
    connection = std::make_shared<QuicServerConnection>(this, socket_.local_endpoint(), sender_);
    if (!connection->Init(header)) return;
    ++connections_accepted_;
    ++open_connections_;
    // Two ids lead to the connection: the one the client made up for its first packets, and the
    // server's own, which the client uses once it has learned it.
    AddConnectionId(std::string(dcid), connection);
    AddConnectionId(connection->scid(), connection);
  }
  if (connection->OnDatagram(data, length) &&
      std::find(touched_.begin(), touched_.end(), connection) == touched_.end()) {
    touched_.push_back(connection);
  }
}

void TestQuicServer::OnDatagramWithoutStreamData(std::chrono::nanoseconds since_first_sent) {
  ++datagrams_without_stream_data_;
  std::lock_guard<std::mutex> lock(datagrams_mutex_);
  delays_without_stream_data_.push_back(since_first_sent);
}

std::vector<std::chrono::nanoseconds> TestQuicServer::delays_without_stream_data() const {
  std::lock_guard<std::mutex> lock(datagrams_mutex_);
  return delays_without_stream_data_;
}

// Send errors are ignored on both paths, since QUIC recovers them like lost packets. The count is
// rounded up for a short last datagram: 3000 bytes in segments of 1200 count as 3.
void TestQuicServer::SendDatagram(const uint8_t* data, size_t length, const asio::ip::udp::endpoint& to,
                                  size_t segment) {
  if (segment == 0 || length <= segment) {
    ++datagrams_sent_;
    asio::error_code ignored;
    socket_.send_to(asio::buffer(data, length), to, 0, ignored);
    return;
  }
  // Several datagrams of |segment| bytes in one call, cut by the kernel.
  datagrams_sent_ += (length + segment - 1) / segment;
  iovec iov{const_cast<uint8_t*>(data), length};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
  msghdr msg{};
  msg.msg_name = const_cast<sockaddr*>(to.data());
  msg.msg_namelen = static_cast<socklen_t>(to.size());
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
  cmsg->cmsg_level = SOL_UDP;
  cmsg->cmsg_type = UDP_SEGMENT;
  // The length without the trailing padding that CMSG_SPACE reserved.
  cmsg->cmsg_len = CMSG_LEN(sizeof(uint16_t));
  const uint16_t size = static_cast<uint16_t>(segment);
  std::memcpy(CMSG_DATA(cmsg), &size, sizeof(size));
  ::sendmsg(socket_.native_handle(), &msg, MSG_NOSIGNAL);
}

void TestQuicServer::AddConnectionId(const std::string& cid, const std::shared_ptr<QuicServerConnection>& connection) {
  connections_[cid] = connection;
}

void TestQuicServer::RemoveConnection(QuicServerConnection* connection) {
  // Posted: the connection may be inside its own call.
  asio::post(io_, [this, connection] {
    bool found = false;
    // A connection has an entry for each of its ids, so the whole map is walked, while the open
    // count drops once. The raw pointer is only compared, so a connection already removed does no
    // harm.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second.get() == connection) {
        it->second->Shutdown();
        it = connections_.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    if (found) --open_connections_;
  });
}

}  // namespace nerova::testing
