// QuicClientSession: the client side of one QUIC connection (IETF QUIC v1 on
// ngtcp2, TLS 1.3 through GnuTLS). It owns the connection, its TLS session,
// its UDP socket with the packet reader and writer, and the connection's
// alarm; it completes the connect job's crypto connect, makes the data
// streams of the clients that share it, stores resumption state in the disk
// cache when one is on, and tells its owner (the stream factory) when it has
// ended.
//
// Everything runs on "quic_network". Calls into ngtcp2 never call out of the
// session: what ngtcp2 reports (stream data, closes, handshake progress) is
// recorded and handed to the streams and the crypto-connect callback once
// ngtcp2 has returned. After the connection closes, the owner is told by a
// posted task ("__NotifyFactoryOfSessionClosedLater"); the owner then
// destroys the session. Owned by the stream factory.
#ifndef NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_SESSION_H_
#define NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_SESSION_H_

#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <gnutls/gnutls.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/quic/cache/quic_server_info.h"
#include "core/quic/client/quic_client_config.h"
#include "core/quic/io/quic_packet_reader.h"
#include "core/quic/io/quic_packet_writer.h"
#include "core/quic/io/quic_task_runner_alarm.h"
#include "core/quic/session/quic_client_data_stream.h"
#include "core/quic/session/quic_crypto_client_config.h"
#include "core/quic/session/quic_pacer.h"
#include "core/quic/socket/quic_client_socket.h"
#include "core/quic/stats/quic_connection_stats_record.h"
#include "core/quic/stats/quic_connection_stats_visitor.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/completion_once_callback.h"
#include "platform/net/io_buffer.h"
#include "platform/net/ip_endpoint.h"

namespace quic {

class QuicClientSession : public QuicPacketReader::Visitor, public QuicPacketWriter::Delegate {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    // The connection has closed; the owner destroys the session.
    virtual void OnSessionClosed(QuicClientSession* session) = 0;
  };

  // What one session is built with (from the client configuration).
  struct Params {
    std::string host;
    uint16_t port = 0;
    // The address as "ip:port", for logs.
    std::string endpoint_text;
    uint32_t idle_timeout_seconds = 240;
    uint32_t idle_before_handshake_seconds = 4;
    uint32_t handshake_timeout_seconds = 8;
    uint32_t max_packet_length = 1350;
    // For a server on the loopback device (0: max_packet_length); at most
    // kMaxLoopbackPacketLength.
    uint32_t loopback_packet_length = 0;
    uint32_t ping_timeout_ms = 60000;
    bool use_bbr = false;
    std::vector<QuicTag> connection_options;
    int yield_after_packets = 32;
    base::TimeDelta yield_after = base::Milliseconds(20);
  };

  static constexpr uint64_t kSessionWindow = 24u << 20;
  static constexpr uint64_t kStreamWindow = 16u << 20;
  // Most packets gathered into one write when the socket segments writes,
  // and most bytes: one UDP datagram's payload, which the kernel cuts (48
  // packets of 1350 bytes).
  static constexpr size_t kMaxBatchPackets = 64;
  static constexpr size_t kMaxBatchBytes = 65507;
  // Largest packet sent to a server on the loopback device (two of the
  // default 32000 fill one segmented write).
  static constexpr size_t kMaxLoopbackPacketLength = 32000;
  // The round-trip time assumed before the first sample.
  static constexpr uint64_t kInitialRttMs = 100;
  // A read burst of at least this many datagrams is acknowledged before its
  // stream data is handed on; a shorter one (an answer) is handed on first.
  static constexpr int kAckFirstBurstPackets = 16;
  // Stream priority asked for by the clients; all streams are equal here.
  static constexpr int kDefaultPriority = 3;
  // How much longer than ngtcp2 would (and at least how long after the
  // answer was handled) the acknowledgement of an answer waits for a packet
  // of ours to carry it (the next request usually follows within
  // microseconds), instead of going alone.
  static constexpr uint64_t kAckHoldNs = 2000000;
  // Packets read that are acknowledged at once (ngtcp2's threshold): an
  // answer of fewer packets (up to about 12 KB) is acknowledged by the
  // next request; a longer run is acknowledged as it comes, so that the
  // server's congestion window keeps opening.
  static constexpr size_t kImmediateAckPackets = 10;
  // Read times kept to recognise the delayed-acknowledgement deadline: more
  // than ngtcp2 reads before it acknowledges at once (kImmediateAckPackets).
  static constexpr size_t kMaxTrackedReads = 16;

  QuicClientSession(scoped_refptr<base::SingleThreadTaskRunner> task_runner, std::unique_ptr<QuicClientSocket> socket,
                    Owner* owner, const QuicCryptoClientConfig* crypto_config, Params params,
                    std::unique_ptr<QuicServerInfo> server_info);
  QuicClientSession(const QuicClientSession&) = delete;
  QuicClientSession& operator=(const QuicClientSession&) = delete;
  // A connection still open is closed silently with QUIC_INTERNAL_ERROR
  // ("session torn down"); its streams are told.
  ~QuicClientSession() override;

  // Creates the connection on the connected socket. 0, or a net error.
  int Initialize();
  void StartReading();
  // Starts the handshake. ERR_IO_PENDING; |callback| then runs once with 0
  // when the handshake is confirmed (or, without |require_confirmation|,
  // complete), or with the positive QUIC error of a close.
  int CryptoConnect(bool require_confirmation, net::CompletionOnceCallback callback);

  // A new bidirectional stream, or null when the connection cannot open one
  // (closed, handshake not done, stream limit reached).
  QuicClientDataStream* CreateOutgoingDataStream(int priority);
  size_t GetNumOpenStreams() const { return streams_.size(); }
  bool IsStreamOpen(int64_t id) const { return streams_.count(id) != 0; }
  // Resets the stream; its delegate hears OnClosed(-105, 0) on a later
  // turn of the loop.
  void CloseStream(int64_t id);
  // Closes the connection with |quic_error|; with |send_close_packet| the
  // peer is told (CONNECTION_CLOSE). Streams hear OnClosed(quic_error, 1).
  void CloseConnection(int quic_error, const std::string& details, bool send_close_packet);
  // As CloseConnection silently, running a pending crypto-connect callback
  // with |net_error| first.
  void CloseSessionOnError(int net_error, int quic_error);

  bool IsConnected() const { return !closed_; }
  bool IsHandshakeConfirmed() const { return handshake_confirmed_; }
  // The handshake is confirmed and no packet waits for its acknowledgement:
  // nothing the peer still owes can restart the idle timer.
  bool IsSettled() const;
  bool IsResumed() const { return resumed_; }
  uint64_t connection_id() const { return connection_id_; }
  int close_error() const { return close_error_; }
  // The statistics so far, with the current round-trip time.
  const QuicConnectionStatsRecord& stats();
  const std::string& host() const { return params_.host; }
  base::WeakPtr<QuicClientSession> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  uint16_t port() const { return params_.port; }
  const std::string& endpoint_text() const { return params_.endpoint_text; }

  // Streams: send what waits, and open the window for consumed bytes.
  void WritePackets();
  void OnStreamConsumed(int64_t id, size_t length);
  // The rate data packets are spaced by (QuicPacer), in bytes per ns.
  double PacingRate() const;

  // QuicPacketReader::Visitor.
  void OnReadError(int result, const QuicClientSocket* socket) override;
  bool OnPacket(const char* data, size_t length, const net::IPEndPoint& local, const net::IPEndPoint& peer) override;
  void OnReadBurstEnd() override;
  // QuicPacketWriter::Delegate.
  int HandleWriteError(int error) override { return error; }
  void OnWriteError(int error) override;
  void OnWriteUnblocked() override;

  // ngtcp2 and GnuTLS callbacks (static trampolines in the .cc).
  void OnHandshakeCompleted();
  void OnHandshakeConfirmed() { handshake_confirmed_ = true; }
  void OnStreamData(int64_t id, const uint8_t* data, size_t length, bool fin);
  void OnStreamAcked(int64_t id, uint64_t offset, uint64_t length);
  void OnStreamClosedByConnection(int64_t id);
  void OnStatelessReset();
  void OnNewToken(const uint8_t* token, size_t length) { token_.assign(reinterpret_cast<const char*>(token), length); }
  void OnSessionTicket();
  void OnQlogWrite(const void* data, size_t length) {
    stats_visitor_.OnQlogWrite(std::string_view(static_cast<const char*>(data), length));
  }
  ngtcp2_conn* conn() const { return conn_; }

 private:
  // Times as ngtcp2 counts them (ns of the task runner's clock).
  static uint64_t ToNs(base::TimeTicks ticks);
  uint64_t NowNs() const;
  // Hands what ngtcp2 reported to the crypto-connect callback and streams.
  void DispatchEvents();
  // Closes after an ngtcp2 error of reading, writing or the alarm.
  void HandleError(int ngtcp2_error);
  void OnConnectionClosed(int quic_error, int source, bool send_close_packet, uint64_t wire_code);
  void OnAlarm();
  void UpdateAlarm();
  // Whether |expiry| is ngtcp2's delayed-acknowledgement deadline for one
  // of the packets read last, whose read time it sets; false when unsure.
  bool IsDelayedAckExpiry(uint64_t expiry, uint64_t* read_time) const;
  // After a read burst: whether the write may wait (see OnReadBurstEnd).
  bool MayHoldAcknowledgement() const;
  void ScheduleWrite();
  void NotifyOwnerLater();
  void NotifyOwner();
  void SendConnectionClose(uint64_t application_code, const std::string& reason);

  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<QuicClientSocket> socket_;
  Owner* const owner_;
  const QuicCryptoClientConfig* const crypto_config_;
  const Params params_;
  std::unique_ptr<QuicServerInfo> server_info_;

  QuicConnectionStatsRecord stats_record_;
  QuicConnectionStatsVisitor stats_visitor_{&stats_record_};

  std::unique_ptr<QuicPacketReader> reader_;
  std::unique_ptr<QuicPacketWriter> writer_;
  std::unique_ptr<QuicTaskRunnerAlarm> alarm_;

  sockaddr_storage local_address_{};
  socklen_t local_address_length_ = 0;
  sockaddr_storage peer_address_{};
  socklen_t peer_address_length_ = 0;
  ngtcp2_path path_{};
  ngtcp2_crypto_conn_ref conn_ref_{};
  ngtcp2_conn* conn_ = nullptr;
  gnutls_session_t tls_ = nullptr;
  uint64_t connection_id_ = 0;
  std::string token_;
  uint32_t max_packet_length_ = 1350;

  std::map<int64_t, std::unique_ptr<QuicClientDataStream>> streams_;
  std::set<int64_t> streams_with_data_;
  std::set<int64_t> streams_closed_;

  bool require_confirmation_ = true;
  net::CompletionOnceCallback crypto_connect_callback_;
  bool handshake_completed_ = false;
  bool handshake_confirmed_ = false;
  bool resumed_ = false;
  bool stateless_reset_ = false;
  bool closed_ = false;
  int close_error_ = 0;
  // The socket cuts a long write into datagrams of max_packet_length_.
  bool segmentation_ = false;
  // Room for the packets of one write, handed to the socket as it is; a
  // write that blocks keeps it, and the next write turn takes a new one.
  scoped_refptr<net::IOBuffer> batch_;
  // Spaces data packets; ngtcp2's own pacing is not used.
  QuicPacer pacer_;
  // Stream data waited for the pacer at the end of the last write turn.
  bool data_waits_for_pacer_ = false;
  // Datagrams read since the last burst ended.
  int packets_in_burst_ = 0;
  bool in_write_ = false;
  // Handing on the events of a short read burst, whose write follows.
  bool dispatching_ = false;
  bool write_scheduled_ = false;
  base::TimeTicks last_receive_time_;
  // The times (ngtcp2 ns) of the last kMaxTrackedReads packets read, in a
  // ring: ngtcp2 acknowledges the first unacknowledged one that asks for it
  // a set delay after its read time. That one may have come before our last
  // packet: ngtcp2 adds an acknowledgement to a packet only once it is due,
  // so a request sent within the delay leaves the answer before it
  // unacknowledged, and its deadline has passed when the next answer comes.
  std::array<uint64_t, kMaxTrackedReads> read_times_{};
  // Packets read in all (the ring's next slot), and since this side last
  // sent stream data.
  size_t reads_ = 0;
  size_t reads_since_data_sent_ = 0;
  // The acknowledgement delay this side announced.
  uint64_t max_ack_delay_ns_ = 0;

  base::WeakPtrFactory<QuicClientSession> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_SESSION_H_
