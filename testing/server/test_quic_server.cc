#include "testing/server/test_quic_server.h"

#include <ngtcp2/ngtcp2.h>

#include <vector>

#include "testing/server/quic_server_connection.h"

namespace nerova::testing {

TestQuicServer::TestQuicServer(uint16_t sso_port, const TestQuicCertificates& certificates, bool self_signed)
    : sso_port_(sso_port), socket_(io_) {
  gnutls_certificate_allocate_credentials(&credentials_);
  const std::string& cert = self_signed ? certificates.self_signed_cert_pem : certificates.server_cert_pem;
  const std::string& key = self_signed ? certificates.self_signed_key_pem : certificates.server_key_pem;
  gnutls_datum_t cert_datum{reinterpret_cast<unsigned char*>(const_cast<char*>(cert.data())),
                            static_cast<unsigned int>(cert.size())};
  gnutls_datum_t key_datum{reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                           static_cast<unsigned int>(key.size())};
  gnutls_certificate_set_x509_key_mem(credentials_, &cert_datum, &key_datum, GNUTLS_X509_FMT_PEM);
  gnutls_session_ticket_key_generate(&ticket_key_);
}

TestQuicServer::~TestQuicServer() {
  Stop();
  gnutls_certificate_free_credentials(credentials_);
  gnutls_free(ticket_key_.data);
}

bool TestQuicServer::Start() {
  asio::error_code error;
  socket_.open(asio::ip::udp::v4(), error);
  if (error) return false;
  socket_.bind(asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), error);
  if (error) return false;
  port_ = socket_.local_endpoint(error).port();
  work_.emplace(io_.get_executor());
  Receive();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void TestQuicServer::Stop() {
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

void TestQuicServer::Receive() {
  socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](const asio::error_code& error, size_t n) {
    if (error == asio::error::operation_aborted || !socket_.is_open()) return;
    if (!error && !drop_datagrams_) OnDatagram(n);
    Receive();
  });
}

void TestQuicServer::OnDatagram(size_t length) {
  ngtcp2_version_cid vc;
  const int rv = ngtcp2_pkt_decode_version_cid(&vc, buffer_.data(), length, QuicServerConnection::kScidLength);
  if (rv != 0) return;
  const std::string dcid(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen);
  auto it = connections_.find(dcid);
  std::shared_ptr<QuicServerConnection> connection;
  if (it != connections_.end()) {
    connection = it->second;
  } else {
    ngtcp2_pkt_hd header;
    if (ngtcp2_accept(&header, buffer_.data(), length) != 0) return;
    connection = std::make_shared<QuicServerConnection>(this, socket_.local_endpoint(), sender_);
    if (!connection->Init(header)) return;
    ++connections_accepted_;
    ++open_connections_;
    AddConnectionId(dcid, connection);
    AddConnectionId(connection->scid(), connection);
  }
  connection->OnDatagram(buffer_.data(), length);
}

void TestQuicServer::SendDatagram(const uint8_t* data, size_t length, const asio::ip::udp::endpoint& to) {
  asio::error_code ignored;
  socket_.send_to(asio::buffer(data, length), to, 0, ignored);
}

void TestQuicServer::AddConnectionId(const std::string& cid, const std::shared_ptr<QuicServerConnection>& connection) {
  connections_[cid] = connection;
}

void TestQuicServer::RemoveConnection(QuicServerConnection* connection) {
  // Posted: the connection may be inside its own call.
  asio::post(io_, [this, connection] {
    bool found = false;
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
