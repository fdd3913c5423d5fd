// QuicServerConnection: one client connection of the test service's QUIC
// side. Each client stream is one SSO connection of the service: fed in
// process when the server has a stream host (the window opens as the bytes
// are handed over), else carried over its own TCP connection to the
// service's SSO port (the window opens as they are written). What the
// service answers is sent on the stream. When the service ends the
// connection the QUIC connection is closed (NO_ERROR), as the TCP side
// would close.
//
// Lives on the test QUIC server's thread; shared by the server's connection
// table and its own pending I/O handlers.
#ifndef NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_
#define NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_

#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <gnutls/gnutls.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <array>
#include <map>
#include <set>
#include <memory>
#include <string>

#include <asio.hpp>

#include "core/quic/session/quic_pacer.h"

namespace nerova::testing {

class SsoConnection;
class TestQuicServer;

class QuicServerConnection : public std::enable_shared_from_this<QuicServerConnection> {
 public:
  static constexpr size_t kScidLength = 18;
  // Largest packet this side builds, and the most packets and bytes sent in
  // one call (one UDP datagram's payload, which the kernel cuts).
  static constexpr size_t kPacketLength = 1350;
  static constexpr size_t kMaxPacket = 1452;
  // Largest packet to a client on the loopback device (as the client's own
  // rule: that path's MTU is 64 KB and needs no probing).
  static constexpr size_t kLoopbackPacketLength = 32000;
  static constexpr size_t kMaxBatch = 64;
  static constexpr size_t kMaxBatchBytes = 65507;
  // Most pieces of stream data offered for one packet.
  static constexpr size_t kMaxVecs = 8;

  QuicServerConnection(TestQuicServer* server, const asio::ip::udp::endpoint& local,
                       const asio::ip::udp::endpoint& remote);
  QuicServerConnection(const QuicServerConnection&) = delete;
  QuicServerConnection& operator=(const QuicServerConnection&) = delete;
  ~QuicServerConnection();

  bool Init(const ngtcp2_pkt_hd& header);
  // Reads one datagram; false when the connection closed. What it calls for
  // is sent at OnBurstEnd.
  bool OnDatagram(const uint8_t* data, size_t length);
  // The datagrams read together have all been read: answers go out.
  void OnBurstEnd();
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
    // Served in process: the service's connection, and its answers not yet
    // taken onto the stream, each as the service wrote it (a frame's heads
    // and its large body apart, so the body is never copied onto the heads).
    std::shared_ptr<SsoConnection> sso;
    std::deque<std::string> from_service;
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
  void OpenServiceConnection(int64_t id);
  // The service's answer bytes for a stream, under the faults; false when
  // the stream or connection ended because of them. With |moved| (which
  // holds the same bytes), the bytes are taken from it instead of copied.
  bool OnServiceBytes(int64_t id, const char* data, size_t length, std::string* moved = nullptr);
  // Takes what the in-process connections answered onto their streams.
  // True when packets were written after the last bytes taken (and so
  // with every acknowledgement due): the caller need not write again.
  bool FlushServiceBytes();
  void OnServiceClosed(int64_t id);
  void ConnectTcp(int64_t id);
  void ReadTcp(int64_t id);
  void WriteTcp(int64_t id);
  void WritePackets();
  double PacingRate() const;
  void ArmTimer();
  void OnTimer();
  void CloseWithError(uint64_t application_code);
  void HandleError(int rv);

  TestQuicServer* const server_;
  asio::steady_timer timer_;
  asio::ip::udp::endpoint remote_;
  // The largest packet this side builds for |remote_|.
  size_t packet_length_ = kPacketLength;
  sockaddr_storage local_address_{};
  sockaddr_storage remote_address_{};
  ngtcp2_path path_{};
  ngtcp2_crypto_conn_ref conn_ref_{};
  ngtcp2_conn* conn_ = nullptr;
  gnutls_session_t tls_ = nullptr;
  std::string scid_;
  std::map<int64_t, Stream> streams_;
  bool closed_ = false;
  // Inside ngtcp2_conn_read_pkt: nothing may be written now.
  bool in_read_ = false;
  // The datagram being read brought stream data.
  bool read_stream_data_ = false;
  // When the first packet since the client's last datagram was written
  // (Now()); 0 when none was.
  uint64_t first_sent_at_ = 0;
  // The deadline the timer waits for; UINT64_MAX when it waits for none.
  uint64_t armed_expiry_ = UINT64_MAX;
  quic::QuicPacer pacer_;
  // Stream data waited for the pacer at the end of the last write.
  bool data_waits_for_pacer_ = false;
  // Write turns so far (WritePackets calls that reached ngtcp2).
  uint64_t write_turns_ = 0;
  // Room for the packets of one send.
  std::array<uint8_t, std::max(kMaxPacket * kMaxBatch, kMaxBatchBytes + kLoopbackPacketLength)> batch_{};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUIC_SERVER_CONNECTION_H_
