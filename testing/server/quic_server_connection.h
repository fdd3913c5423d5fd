// QuicServerConnection: one client connection of the test service's QUIC
// side. Each client stream is carried over its own TCP connection to the
// service's SSO port: stream bytes are written to the TCP connection as they
// arrive (the flow-control window opens as they are written), and what the
// TCP connection reads is sent on the stream. When the TCP connection ends
// the QUIC connection is closed (NO_ERROR), as the TCP side would close.
//
// Lives on the test QUIC server's thread; shared by the server's connection
// table and its own pending I/O handlers.
#ifndef NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_
#define NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_

#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <gnutls/gnutls.h>
#include <sys/socket.h>

#include <cstdint>
#include <deque>
#include <array>
#include <map>
#include <set>
#include <memory>
#include <string>

#include <asio.hpp>

namespace nerova::testing {

class TestQuicServer;

class QuicServerConnection : public std::enable_shared_from_this<QuicServerConnection> {
 public:
  static constexpr size_t kScidLength = 18;

  QuicServerConnection(TestQuicServer* server, const asio::ip::udp::endpoint& local,
                       const asio::ip::udp::endpoint& remote);
  QuicServerConnection(const QuicServerConnection&) = delete;
  QuicServerConnection& operator=(const QuicServerConnection&) = delete;
  ~QuicServerConnection();

  bool Init(const ngtcp2_pkt_hd& header);
  void OnDatagram(const uint8_t* data, size_t length);
  // Drops the connection without a word (server stop or removal).
  void Shutdown();
  const std::string& scid() const { return scid_; }

  // ngtcp2 callbacks.
  ngtcp2_conn* conn() const { return conn_; }
  void OnStreamOpen(int64_t id);
  void OnStreamData(int64_t id, const uint8_t* data, size_t length, bool fin);
  void OnStreamAcked(int64_t id, uint64_t offset, uint64_t length);
  void OnStreamClose(int64_t id);
  void OnHandshakeCompleted();
  int OnNewConnectionId(ngtcp2_cid* cid, uint8_t* token, size_t length);

 private:
  struct Chunk {
    uint64_t offset;
    std::string bytes;
  };
  struct Stream {
    std::shared_ptr<asio::ip::tcp::socket> tcp;
    bool tcp_connected = false;
    std::deque<std::string> to_tcp;
    bool tcp_writing = false;
    std::array<char, 16384> tcp_read{};
    std::deque<Chunk> chunks;
    uint64_t write_offset = 0;
    uint64_t sent_offset = 0;
    uint64_t acked_offset = 0;
    size_t bytes_to_client = 0;
  };

  uint64_t Now() const;
  void ConnectTcp(int64_t id);
  void ReadTcp(int64_t id);
  void WriteTcp(int64_t id);
  void WritePackets();
  void ArmTimer();
  void OnTimer();
  void CloseWithError(uint64_t application_code);
  void HandleError(int rv);

  TestQuicServer* const server_;
  asio::steady_timer timer_;
  asio::ip::udp::endpoint remote_;
  sockaddr_storage local_address_{};
  sockaddr_storage remote_address_{};
  ngtcp2_path path_{};
  ngtcp2_crypto_conn_ref conn_ref_{};
  ngtcp2_conn* conn_ = nullptr;
  gnutls_session_t tls_ = nullptr;
  std::string scid_;
  std::map<int64_t, Stream> streams_;
  bool closed_ = false;
  // The deadline the timer waits for; UINT64_MAX when it waits for none.
  uint64_t armed_expiry_ = UINT64_MAX;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_
