#include "core/quic/session/quic_client_session.h"

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/quic/quic_error_codes.h"
#include "core/quic/quic_log.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/net/net_errors.h"

namespace quic {
namespace {

constexpr size_t kClientConnectionIdLength = 18;
constexpr size_t kClientSourceIdLength = 17;
// Streams are this side's own; the peer may open none.
constexpr uint64_t kPeerStreams = 0;

QuicClientSession* SessionOf(void* user_data) { return static_cast<QuicClientSession*>(user_data); }

ngtcp2_conn* GetConn(ngtcp2_crypto_conn_ref* ref) { return SessionOf(ref->user_data)->conn(); }

void Random(uint8_t* dest, size_t length, const ngtcp2_rand_ctx*) { gnutls_rnd(GNUTLS_RND_RANDOM, dest, length); }

int GetNewConnectionId(ngtcp2_conn*, ngtcp2_cid* cid, uint8_t* token, size_t length, void*) {
  uint8_t data[NGTCP2_MAX_CIDLEN];
  if (gnutls_rnd(GNUTLS_RND_RANDOM, data, length) != 0) return NGTCP2_ERR_CALLBACK_FAILURE;
  ngtcp2_cid_init(cid, data, length);
  if (gnutls_rnd(GNUTLS_RND_RANDOM, token, NGTCP2_STATELESS_RESET_TOKENLEN) != 0) return NGTCP2_ERR_CALLBACK_FAILURE;
  return 0;
}

int HandshakeCompleted(ngtcp2_conn*, void* user_data) {
  SessionOf(user_data)->OnHandshakeCompleted();
  return 0;
}

int HandshakeConfirmed(ngtcp2_conn*, void* user_data) {
  SessionOf(user_data)->OnHandshakeConfirmed();
  return 0;
}

int RecvStreamData(ngtcp2_conn*, uint32_t flags, int64_t id, uint64_t, const uint8_t* data, size_t length,
                   void* user_data, void*) {
  SessionOf(user_data)->OnStreamData(id, data, length, (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0);
  return 0;
}

int AckedStreamDataOffset(ngtcp2_conn*, int64_t id, uint64_t offset, uint64_t length, void* user_data, void*) {
  SessionOf(user_data)->OnStreamAcked(id, offset, length);
  return 0;
}

int StreamClose(ngtcp2_conn*, uint32_t, int64_t id, uint64_t, void* user_data, void*) {
  SessionOf(user_data)->OnStreamClosedByConnection(id);
  return 0;
}

int RecvStatelessReset(ngtcp2_conn*, const ngtcp2_pkt_stateless_reset*, void* user_data) {
  SessionOf(user_data)->OnStatelessReset();
  return 0;
}

int RecvNewToken(ngtcp2_conn*, const ngtcp2_vec* token, void* user_data) {
  SessionOf(user_data)->OnNewToken(token->base, token->len);
  return 0;
}

void QlogWrite(void* user_data, uint32_t, const void* data, size_t length) {
  SessionOf(user_data)->OnQlogWrite(data, length);
}

int TicketHook(gnutls_session_t session, unsigned, unsigned, unsigned, const gnutls_datum_t*) {
  auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
  SessionOf(ref->user_data)->OnSessionTicket();
  return 0;
}

// TLS alerts that say the certificate did not verify.
bool IsCertificateAlert(uint8_t alert) {
  return alert == 42 || alert == 43 || alert == 44 || alert == 45 || alert == 46 || alert == 48 || alert == 116;
}

// The close reason of a CONNECTION_CLOSE received from the server.
int PeerCloseReason(const ngtcp2_connection_close_error& ccerr) {
  if (ccerr.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT && ccerr.error_code >= NGTCP2_CRYPTO_ERROR) {
    const auto alert = static_cast<uint8_t>(ccerr.error_code & 0xff);
    return IsCertificateAlert(alert) ? QUIC_PROOF_INVALID : QUIC_HANDSHAKE_FAILED;
  }
  if (ccerr.error_code == 0) return QUIC_PEER_GOING_AWAY;
  if (ccerr.error_code > 0x7fffffff) return QUIC_INTERNAL_ERROR;
  return static_cast<int>(ccerr.error_code);
}

}  // namespace

QuicClientSession::QuicClientSession(scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                     std::unique_ptr<QuicClientSocket> socket, Owner* owner,
                                     const QuicCryptoClientConfig* crypto_config, Params params,
                                     std::unique_ptr<QuicServerInfo> server_info)
    : task_runner_(std::move(task_runner)),
      socket_(std::move(socket)),
      owner_(owner),
      crypto_config_(crypto_config),
      params_(std::move(params)),
      server_info_(std::move(server_info)) {
  reader_ = std::make_unique<QuicPacketReader>(socket_.get(), task_runner_, this, params_.yield_after_packets,
                                               params_.yield_after);
  writer_ = std::make_unique<QuicPacketWriter>(socket_.get());
  writer_->set_delegate(this);
  alarm_ = std::make_unique<QuicTaskRunnerAlarm>(
      task_runner_, base::BindRepeating(&QuicClientSession::OnAlarm, base::Unretained(this)));
  stats_record_.host = params_.host;
  stats_record_.port = params_.port;
}

QuicClientSession::~QuicClientSession() {
  if (!closed_ && conn_ != nullptr) {
    closed_ = true;
    close_error_ = QUIC_INTERNAL_ERROR;
    for (auto& [id, stream] : streams_) stream->OnConnectionClosed(QUIC_INTERNAL_ERROR, 1);
    if (!crypto_connect_callback_.is_null()) crypto_connect_callback_.Reset();
  }
  streams_.clear();
  alarm_.reset();
  if (conn_ != nullptr) ngtcp2_conn_del(conn_);
  if (tls_ != nullptr) gnutls_deinit(tls_);
  reader_.reset();
  writer_.reset();
  if (socket_) socket_->Close();
}

uint64_t QuicClientSession::ToNs(base::TimeTicks ticks) {
  return static_cast<uint64_t>(ticks.since_origin().InMicroseconds()) * 1000;
}

uint64_t QuicClientSession::NowNs() const { return ToNs(task_runner_->NowTicks()); }

int QuicClientSession::Initialize() {
  net::IPEndPoint local;
  net::IPEndPoint peer;
  if (socket_->GetLocalAddress(&local) != net::OK || socket_->GetPeerAddress(&peer) != net::OK) {
    return net::ERR_SOCKET_NOT_CONNECTED;
  }
  local_address_length_ = sizeof(local_address_);
  peer_address_length_ = sizeof(peer_address_);
  if (!local.ToSockAddr(reinterpret_cast<sockaddr*>(&local_address_), &local_address_length_) ||
      !peer.ToSockAddr(reinterpret_cast<sockaddr*>(&peer_address_), &peer_address_length_)) {
    return net::ERR_ADDRESS_INVALID;
  }
  path_.local.addr = reinterpret_cast<ngtcp2_sockaddr*>(&local_address_);
  path_.local.addrlen = local_address_length_;
  path_.remote.addr = reinterpret_cast<ngtcp2_sockaddr*>(&peer_address_);
  path_.remote.addrlen = peer_address_length_;

  // An IPv6 header is 20 bytes longer.
  max_packet_length_ = params_.max_packet_length - (local.address().IsIPv6() ? 20 : 0);
  if (max_packet_length_ < 1200) max_packet_length_ = 1200;
  if (max_packet_length_ > QuicPacketWriter::kMaxPacketSize) max_packet_length_ = QuicPacketWriter::kMaxPacketSize;
  // A server on this machine is reached over the loopback device, whose MTU
  // (64 KB) needs no probing: larger packets cut the work done per packet
  // (its frames, one AEAD call, header protection, one datagram through the
  // kernel) and open the congestion window as many bytes wider. Any other
  // path keeps the configured size, within what ngtcp2 has probed.
  const bool loopback = peer.address().IsLoopback() && params_.loopback_packet_length >= 1200;
  if (loopback) {
    max_packet_length_ = std::min(params_.loopback_packet_length, static_cast<uint32_t>(kMaxLoopbackPacketLength));
  }
  segmentation_ = socket_->SetSegmentSize(0) == net::OK;
  // Without it, every datagram is read on its own.
  socket_->EnableReceiveCoalescing();

  uint8_t dcid_bytes[kClientConnectionIdLength];
  uint8_t scid_bytes[kClientSourceIdLength];
  gnutls_rnd(GNUTLS_RND_RANDOM, dcid_bytes, sizeof(dcid_bytes));
  gnutls_rnd(GNUTLS_RND_RANDOM, scid_bytes, sizeof(scid_bytes));
  ngtcp2_cid dcid;
  ngtcp2_cid scid;
  ngtcp2_cid_init(&dcid, dcid_bytes, sizeof(dcid_bytes));
  ngtcp2_cid_init(&scid, scid_bytes, sizeof(scid_bytes));
  for (int i = 0; i < 8; ++i) connection_id_ = (connection_id_ << 8) | dcid_bytes[i];

  ngtcp2_callbacks callbacks{};
  callbacks.client_initial = ngtcp2_crypto_client_initial_cb;
  callbacks.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  callbacks.encrypt = ngtcp2_crypto_encrypt_cb;
  callbacks.decrypt = ngtcp2_crypto_decrypt_cb;
  callbacks.hp_mask = ngtcp2_crypto_hp_mask_cb;
  callbacks.recv_retry = ngtcp2_crypto_recv_retry_cb;
  callbacks.update_key = ngtcp2_crypto_update_key_cb;
  callbacks.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  callbacks.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  callbacks.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  callbacks.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  callbacks.rand = Random;
  callbacks.get_new_connection_id = GetNewConnectionId;
  callbacks.handshake_completed = HandshakeCompleted;
  callbacks.handshake_confirmed = HandshakeConfirmed;
  callbacks.recv_stream_data = RecvStreamData;
  callbacks.acked_stream_data_offset = AckedStreamDataOffset;
  callbacks.stream_close = StreamClose;
  callbacks.recv_stateless_reset = RecvStatelessReset;
  callbacks.recv_new_token = RecvNewToken;

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = NowNs();
  settings.handshake_timeout = static_cast<uint64_t>(params_.handshake_timeout_seconds) * NGTCP2_SECONDS;
  settings.max_tx_udp_payload_size = max_packet_length_;
  settings.no_tx_udp_payload_size_shaping = loopback ? 1 : 0;
  // Until the first round trip is measured, loss of the first flight is
  // judged by this guess; ngtcp2's default (333 ms) waits a second before
  // sending a lost Initial packet again.
  settings.initial_rtt = kInitialRttMs * NGTCP2_MILLISECONDS;
  // BBR is ngtcp2's second version of it: the first sizes its window from
  // the smallest round trip it has seen, which on a fast path (an idle
  // acknowledgement) is far below the round trip under load, and then holds
  // a large body to a few dozen packets in flight.
  settings.cc_algo = params_.use_bbr ? NGTCP2_CC_ALGO_BBR2 : NGTCP2_CC_ALGO_CUBIC;
  settings.max_window = kSessionWindow;
  settings.max_stream_window = kStreamWindow;
  settings.ack_thresh = kImmediateAckPackets;
  // The PINGs sent and the packets declared lost are told only in ngtcp2's
  // qlog events; the statistics count them from there.
  settings.qlog.write = QlogWrite;
  std::string ticket;
  if (server_info_ != nullptr) {
    token_ = server_info_->state().source_address_token;
    ticket = server_info_->state().server_config_sig;
    server_info_->state().Clear();
  }
  if (!token_.empty()) {
    settings.token.base = reinterpret_cast<uint8_t*>(token_.data());
    settings.token.len = token_.size();
  }

  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  params.initial_max_stream_data_bidi_local = kStreamWindow;
  params.initial_max_stream_data_bidi_remote = kStreamWindow;
  params.initial_max_data = kSessionWindow;
  params.initial_max_streams_bidi = kPeerStreams;
  params.initial_max_streams_uni = kPeerStreams;
  params.max_idle_timeout = static_cast<uint64_t>(params_.idle_timeout_seconds) * NGTCP2_SECONDS;
  max_ack_delay_ns_ = params.max_ack_delay;

  conn_ref_.get_conn = GetConn;
  conn_ref_.user_data = this;
  tls_ = crypto_config_->CreateSession(&conn_ref_, ticket);
  if (tls_ == nullptr) return net::ERR_FAILED;
  gnutls_handshake_set_hook_function(tls_, GNUTLS_HANDSHAKE_NEW_SESSION_TICKET, GNUTLS_HOOK_POST, TicketHook);

  if (ngtcp2_conn_client_new(&conn_, &dcid, &scid, &path_, NGTCP2_PROTO_VER_V1, &callbacks, &settings, &params,
                             nullptr, this) != 0) {
    conn_ = nullptr;
    return net::ERR_FAILED;
  }
  ngtcp2_conn_set_tls_native_handle(conn_, tls_);
  if (params_.ping_timeout_ms > 0) {
    ngtcp2_conn_set_keep_alive_timeout(conn_, static_cast<uint64_t>(params_.ping_timeout_ms) * NGTCP2_MILLISECONDS);
  }
  stats_visitor_.OnConfigApplied(params_.connection_options);
  last_receive_time_ = task_runner_->NowTicks();
  return net::OK;
}

void QuicClientSession::StartReading() { reader_->StartReading(); }

int QuicClientSession::CryptoConnect(bool require_confirmation, net::CompletionOnceCallback callback) {
  require_confirmation_ = require_confirmation;
  if (closed_) return close_error_ != 0 ? close_error_ : net::ERR_CONNECTION_CLOSED;
  crypto_connect_callback_ = std::move(callback);
  WritePackets();
  if (closed_) return close_error_;
  return net::ERR_IO_PENDING;
}

QuicClientDataStream* QuicClientSession::CreateOutgoingDataStream(int /*priority*/) {
  if (closed_ || !handshake_completed_) return nullptr;
  if (ngtcp2_conn_get_streams_bidi_left(conn_) == 0) return nullptr;
  int64_t id = -1;
  if (ngtcp2_conn_open_bidi_stream(conn_, &id, nullptr) != 0) return nullptr;
  auto stream = std::make_unique<QuicClientDataStream>(id, this);
  QuicClientDataStream* raw = stream.get();
  streams_[id] = std::move(stream);
  QUIC_LOG_INFO("Created data stream, id: " + std::to_string(id));
  return raw;
}

void QuicClientSession::CloseStream(int64_t id) {
  if (closed_ || streams_.count(id) == 0) return;
  ngtcp2_conn_shutdown_stream(conn_, id, 0);
  // This side is done with the stream: its data is abandoned (RESET_STREAM)
  // and its delegate hears the close on the next turn, without waiting for
  // the peer to answer the reset.
  streams_closed_.insert(id);
  ScheduleWrite();
}

void QuicClientSession::CloseConnection(int quic_error, const std::string& details, bool send_close_packet) {
  if (closed_) return;
  QUIC_LOG_INFO("quic close connection|error:" + std::to_string(quic_error) + "|details:" + details);
  OnConnectionClosed(quic_error, 1, send_close_packet, static_cast<uint64_t>(quic_error));
}

void QuicClientSession::CloseSessionOnError(int net_error, int quic_error) {
  if (!crypto_connect_callback_.is_null()) std::move(crypto_connect_callback_).Run(net_error);
  CloseConnection(quic_error, "net error", false);
}

bool QuicClientSession::IsSettled() const {
  if (closed_ || conn_ == nullptr || !handshake_confirmed_) return false;
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  return stat.bytes_in_flight == 0;
}

const QuicConnectionStatsRecord& QuicClientSession::stats() {
  if (conn_ != nullptr) {
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_, &stat);
    if (stat.first_rtt_sample_ts != UINT64_MAX) {
      stats_visitor_.OnRttUpdated(static_cast<int64_t>(stat.smoothed_rtt / NGTCP2_MILLISECONDS));
    }
  }
  return stats_record_;
}

bool QuicClientSession::OnPacket(const char* data, size_t length, const net::IPEndPoint&, const net::IPEndPoint&) {
  if (closed_) return false;
  // One clock reading serves both.
  last_receive_time_ = task_runner_->NowTicks();
  ngtcp2_pkt_info info{};
  const uint64_t now = ToNs(last_receive_time_);
  const int rv = ngtcp2_conn_read_pkt(conn_, &path_, &info, reinterpret_cast<const uint8_t*>(data), length, now);
  read_times_[reads_++ % read_times_.size()] = now;
  ++reads_since_data_sent_;
  if (rv != 0) {
    HandleError(rv);
    return false;
  }
  // Events and answers wait for the end of the burst: stream data is handed
  // on once per burst and acknowledgements go out together.
  ++packets_in_burst_;
  return true;
}

void QuicClientSession::OnReadBurstEnd() {
  if (closed_ || packets_in_burst_ == 0) return;
  const int packets = std::exchange(packets_in_burst_, 0);
  if (packets < kAckFirstBurstPackets) {
    // The write below (or the held acknowledgement's alarm) carries the
    // window the streams open as they read: a stream read needs no write
    // of its own.
    dispatching_ = true;
    base::WeakPtr<QuicClientSession> self = weak_factory_.GetWeakPtr();
    DispatchEvents();
    if (!self) return;
    dispatching_ = false;
    if (closed_) return;
    if (MayHoldAcknowledgement()) {
      // Nothing of ours waits to go, and a short answer asks no immediate
      // acknowledgement: the write (and the acknowledgement with it) waits
      // for the next request, or for the alarm at the latest.
      UpdateAlarm();
      const base::TimeTicks latest = task_runner_->NowTicks() + base::Microseconds(kAckHoldNs / 1000);
      if (!alarm_->IsSet() || alarm_->deadline() > latest) alarm_->Set(latest);
      return;
    }
    WritePackets();
    return;
  }
  // A long burst is part of a transfer: the acknowledgement (and what the
  // peer's acknowledgements let go) leaves before the streams take their
  // data, so the peer's next packets are not held back by the copies and
  // hand-offs of this burst. What the streams write in turn goes from their
  // own write calls, and the window they open by reading from a posted write.
  WritePackets();
  if (closed_) return;
  DispatchEvents();
}

bool QuicClientSession::MayHoldAcknowledgement() const {
  if (!handshake_confirmed_ || reads_since_data_sent_ >= kImmediateAckPackets || data_waits_for_pacer_ ||
      writer_->IsWriteBlocked()) {
    return false;
  }
  for (const auto& [id, stream] : streams_) {
    if (stream->HasUnsentData() || stream->fin_pending()) return false;
  }
  return true;
}

void QuicClientSession::OnReadError(int result, const QuicClientSocket* socket) {
  if (socket != socket_.get() || closed_) return;
  QUIC_LOG_ERROR("quic packet read error|error:" + std::to_string(result));
  OnConnectionClosed(QUIC_PACKET_READ_ERROR, 1, false, 0);
}

void QuicClientSession::OnWriteError(int error) {
  if (closed_) return;
  QUIC_LOG_ERROR("quic packet write error|error:" + std::to_string(error));
  OnConnectionClosed(QUIC_PACKET_WRITE_ERROR, 1, false, 0);
}

void QuicClientSession::OnWriteUnblocked() { WritePackets(); }

void QuicClientSession::OnHandshakeCompleted() {
  handshake_completed_ = true;
  resumed_ = gnutls_session_is_resumed(tls_) != 0;
  stats_visitor_.OnVersionNegotiated(ngtcp2_conn_get_negotiated_version(conn_));
}

void QuicClientSession::OnStreamData(int64_t id, const uint8_t* data, size_t length, bool fin) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  it->second->OnStreamData(data, length, fin);
  streams_with_data_.insert(id);
}

void QuicClientSession::OnStreamAcked(int64_t id, uint64_t offset, uint64_t length) {
  auto it = streams_.find(id);
  if (it != streams_.end()) it->second->OnAcked(offset, length);
}

void QuicClientSession::OnStreamClosedByConnection(int64_t id) {
  if (streams_.count(id) != 0) streams_closed_.insert(id);
}

void QuicClientSession::OnStatelessReset() {
  stateless_reset_ = true;
  stats_visitor_.OnStatelessResetReceived();
}

void QuicClientSession::OnSessionTicket() {
  if (server_info_ == nullptr) return;
  gnutls_datum_t data{nullptr, 0};
  if (gnutls_session_get_data2(tls_, &data) != GNUTLS_E_SUCCESS) return;
  QuicServerInfo::State& state = server_info_->state();
  state.server_config_sig.assign(reinterpret_cast<const char*>(data.data), data.size);
  state.source_address_token = token_;
  gnutls_free(data.data);
  server_info_->Persist();
}

void QuicClientSession::DispatchEvents() {
  if (!crypto_connect_callback_.is_null() &&
      (handshake_confirmed_ || (!require_confirmation_ && handshake_completed_))) {
    std::move(crypto_connect_callback_).Run(net::OK);
    if (closed_) return;
  }
  std::set<int64_t> with_data;
  with_data.swap(streams_with_data_);
  for (int64_t id : with_data) {
    auto it = streams_.find(id);
    if (it != streams_.end()) it->second->NotifyDataAvailable();
    if (closed_) return;
  }
  std::set<int64_t> closed;
  closed.swap(streams_closed_);
  for (int64_t id : closed) {
    auto it = streams_.find(id);
    if (it == streams_.end()) continue;
    std::unique_ptr<QuicClientDataStream> stream = std::move(it->second);
    streams_.erase(it);
    stream->OnStreamClosed();
    if (closed_) return;
  }
}

void QuicClientSession::WritePackets() {
  if (closed_ || in_write_ || conn_ == nullptr) return;
  in_write_ = true;
  const uint64_t now = NowNs();
  // Room for the batch and the packet that ends it.
  constexpr int kBatchBufferSize = static_cast<int>(
      std::max(kMaxBatchPackets * QuicPacketWriter::kMaxPacketSize, kMaxBatchBytes + kMaxLoopbackPacketLength));
  if (batch_ == nullptr || !batch_->HasOneRef()) batch_ = base::MakeRefCounted<net::IOBuffer>(kBatchBufferSize);
  uint8_t* const batch = reinterpret_cast<uint8_t*>(batch_->data());
  // Packets of one size are gathered into one write that the socket cuts
  // into datagrams again; a shorter packet ends the batch, a longer one
  // starts the next.
  size_t batch_length = 0;
  size_t batch_packets = 0;
  size_t segment = 0;
  auto flush = [&](size_t length) -> bool {
    if (length == 0) return true;
    const bool segmented = segmentation_ && batch_packets > 1;
    if (segmented) socket_->SetSegmentSize(static_cast<int>(segment));
    const WriteResult result = writer_->WritePacketBuffer(batch_, length);
    // Every other write (a close packet) is one datagram.
    if (segmented) socket_->SetSegmentSize(0);
    batch_packets = 0;
    if (result.status != WriteStatus::kError) return true;
    in_write_ = false;
    QUIC_LOG_ERROR("quic packet write error|error:" + std::to_string(result.value));
    OnConnectionClosed(QUIC_PACKET_WRITE_ERROR, 1, false, 0);
    return false;
  };
  const double rate = PacingRate();
  std::set<int64_t> blocked;
  bool failed = false;
  int error = 0;
  data_waits_for_pacer_ = false;
  while (!writer_->IsWriteBlocked()) {
    uint8_t* packet = batch + batch_length;
    QuicClientDataStream* stream = nullptr;
    for (auto& [id, candidate] : streams_) {
      if (blocked.count(id) == 0 && (candidate->HasUnsentData() || candidate->fin_pending())) {
        stream = candidate.get();
        break;
      }
    }
    // Ahead of the pacing rate: only acknowledgements and the connection's
    // own frames go now; the data goes when the alarm fires.
    if (stream != nullptr && !pacer_.CanSend(now, rate)) {
      stream = nullptr;
      data_waits_for_pacer_ = true;
    }
    ngtcp2_vec vec{nullptr, 0};
    size_t pending = 0;
    uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_NONE;
    if (stream != nullptr) {
      vec.base = const_cast<uint8_t*>(stream->unsent_data(&pending));
      vec.len = pending;
      if (stream->fin_pending()) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
    }
    ngtcp2_ssize stream_bytes = -1;
    ngtcp2_pkt_info info{};
    const ngtcp2_ssize n = ngtcp2_conn_writev_stream(conn_, nullptr, &info, packet, max_packet_length_,
                                                     &stream_bytes, flags, stream != nullptr ? stream->id() : -1,
                                                     stream != nullptr ? &vec : nullptr, stream != nullptr ? 1 : 0, now);
    if (n < 0) {
      if (stream != nullptr && (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
                                n == NGTCP2_ERR_STREAM_NOT_FOUND)) {
        blocked.insert(stream->id());
        continue;
      }
      failed = true;
      error = static_cast<int>(n);
      break;
    }
    if (stream != nullptr && stream_bytes > 0) reads_since_data_sent_ = 0;
    if (stream != nullptr && stream_bytes >= 0) {
      stream->OnSent(static_cast<size_t>(stream_bytes), (flags & NGTCP2_WRITE_STREAM_FLAG_FIN) != 0 &&
                                                            static_cast<size_t>(stream_bytes) == pending);
    }
    if (n == 0) {
      // Nothing more may go now (congestion or pacing); a stream that was
      // offered data may still wait, the others are tried next time.
      break;
    }
    stats_visitor_.OnPacketSent();
    pacer_.OnPacketSent(static_cast<uint64_t>(n), now, rate);
    const size_t size = static_cast<size_t>(n);
    if (batch_packets > 0 && size > segment) {
      // Too long to join the batch: the batch goes, this packet starts the
      // next one.
      if (!flush(batch_length)) return;
      // The socket holds the batch until its write completes: this packet
      // is lost on the way, as the one left over below.
      if (writer_->IsWriteBlocked()) break;
      std::memmove(batch, packet, size);
      batch_length = 0;
    }
    if (batch_packets == 0) segment = size;
    batch_length += size;
    ++batch_packets;
    if (!segmentation_ || size < segment || batch_packets == kMaxBatchPackets ||
        batch_length + segment > kMaxBatchBytes) {
      if (!flush(batch_length)) return;
      batch_length = 0;
    }
  }
  // A packet left over when the socket blocked is lost on the way as far as
  // the connection knows; it is sent again as any lost packet.
  if (!writer_->IsWriteBlocked() && !flush(batch_length)) return;
  in_write_ = false;
  if (failed) {
    HandleError(error);
    return;
  }
  std::vector<int64_t> ids;
  for (auto& [id, stream] : streams_) ids.push_back(id);
  for (int64_t id : ids) {
    auto it = streams_.find(id);
    if (it != streams_.end()) it->second->OnCanWrite();
    if (closed_) return;
  }
  UpdateAlarm();
}

double QuicClientSession::PacingRate() const {
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  return QuicPacer::RateOf(stat.pacing_rate, stat.cwnd, stat.smoothed_rtt, stat.first_rtt_sample_ts != UINT64_MAX);
}

void QuicClientSession::OnStreamConsumed(int64_t id, size_t length) {
  if (closed_ || length == 0) return;
  ngtcp2_conn_extend_max_stream_offset(conn_, id, length);
  ngtcp2_conn_extend_max_offset(conn_, length);
  // After a short burst the burst's own write follows (a later one would
  // also send the acknowledgement that is meant to wait for the next
  // request).
  if (!dispatching_) ScheduleWrite();
}

void QuicClientSession::ScheduleWrite() {
  if (write_scheduled_) return;
  write_scheduled_ = true;
  task_runner_->PostTask(FROM_HERE, base::BindOnce(
                                        [](base::WeakPtr<QuicClientSession> session) {
                                          if (!session) return;
                                          session->write_scheduled_ = false;
                                          session->DispatchEvents();
                                          if (session) session->WritePackets();
                                        },
                                        weak_factory_.GetWeakPtr()));
}

void QuicClientSession::UpdateAlarm() {
  if (closed_) return;
  uint64_t expiry = ngtcp2_conn_get_expiry(conn_);
  // An answer's acknowledgement alone costs both sides a packet; held a
  // little longer it goes with the next request. The hold stays within
  // the delay announced to the server, so its loss timers are not fooled.
  // A deadline already passed (the processing of the answer took longer,
  // or the packet came before our last request, which ngtcp2 sent without
  // the acknowledgement that was not yet due) is held from now: the
  // acknowledgement goes with whatever this side sends next.
  uint64_t read_time = 0;
  if (handshake_confirmed_ && reads_since_data_sent_ < kImmediateAckPackets &&
      IsDelayedAckExpiry(expiry, &read_time)) {
    expiry = std::min(std::max(expiry, NowNs()) + kAckHoldNs, read_time + max_ack_delay_ns_);
  }
  base::TimeTicks deadline = base::TimeTicks::Max();
  if (expiry != UINT64_MAX) {
    deadline = base::TimeTicks::FromInternalValue(static_cast<int64_t>((expiry + 999) / 1000));
  }
  if (data_waits_for_pacer_) {
    const uint64_t resume = pacer_.NextSendTime(NowNs(), PacingRate());
    const base::TimeTicks paced = base::TimeTicks::FromInternalValue(static_cast<int64_t>((resume + 999) / 1000));
    if (paced < deadline) deadline = paced;
  }
  if (!handshake_completed_) {
    const base::TimeTicks silent_limit =
        last_receive_time_ + base::Seconds(static_cast<int64_t>(params_.idle_before_handshake_seconds));
    if (silent_limit < deadline) deadline = silent_limit;
  }
  if (deadline.is_max()) {
    alarm_->Cancel();
  } else {
    alarm_->Set(deadline);
  }
}

bool QuicClientSession::IsDelayedAckExpiry(uint64_t expiry, uint64_t* read_time) const {
  if (expiry == UINT64_MAX) return false;
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  // ngtcp2 waits an eighth of the round trip, within the announced delay.
  const uint64_t delay = std::min(max_ack_delay_ns_, std::max<uint64_t>(stat.smoothed_rtt / 8, 1));
  if (delay + kAckHoldNs > max_ack_delay_ns_) return false;
  for (uint64_t time : read_times_) {
    if (time != 0 && time + delay == expiry) {
      *read_time = time;
      return true;
    }
  }
  return false;
}

void QuicClientSession::OnAlarm() {
  if (closed_) return;
  const base::TimeTicks now = task_runner_->NowTicks();
  if (!handshake_completed_ &&
      now >= last_receive_time_ + base::Seconds(static_cast<int64_t>(params_.idle_before_handshake_seconds))) {
    QUIC_LOG_ERROR("quic no answer before the handshake completed");
    OnConnectionClosed(QUIC_NETWORK_IDLE_TIMEOUT, 1, false, 0);
    return;
  }
  const int rv = ngtcp2_conn_handle_expiry(conn_, NowNs());
  if (rv != 0) {
    HandleError(rv);
    return;
  }
  WritePackets();
}

void QuicClientSession::HandleError(int ngtcp2_error) {
  if (closed_) return;
  switch (ngtcp2_error) {
    case NGTCP2_ERR_DRAINING: {
      if (stateless_reset_) {
        OnConnectionClosed(QUIC_PUBLIC_RESET, 2, false, 0);
        return;
      }
      ngtcp2_connection_close_error ccerr;
      ngtcp2_conn_get_connection_close_error(conn_, &ccerr);
      OnConnectionClosed(PeerCloseReason(ccerr), 2, false, 0);
      return;
    }
    case NGTCP2_ERR_IDLE_CLOSE:
      OnConnectionClosed(QUIC_NETWORK_IDLE_TIMEOUT, 1, false, 0);
      return;
    case NGTCP2_ERR_HANDSHAKE_TIMEOUT:
      OnConnectionClosed(QUIC_HANDSHAKE_TIMEOUT, 1, false, 0);
      return;
    case NGTCP2_ERR_RECV_VERSION_NEGOTIATION:
      OnConnectionClosed(QUIC_INVALID_VERSION, 2, false, 0);
      return;
    case NGTCP2_ERR_DROP_CONN:
    case NGTCP2_ERR_CLOSING:
      OnConnectionClosed(QUIC_INTERNAL_ERROR, 1, false, 0);
      return;
    default:
      break;
  }
  int reason = QUIC_INTERNAL_ERROR;
  if (ngtcp2_error == NGTCP2_ERR_CRYPTO) {
    reason = IsCertificateAlert(ngtcp2_conn_get_tls_alert(conn_)) ? QUIC_PROOF_INVALID : QUIC_HANDSHAKE_FAILED;
  }
  QUIC_LOG_ERROR("quic connection error|error:" + std::string(ngtcp2_strerror(ngtcp2_error)));
  // Tell the server why, with the transport error ngtcp2 chose.
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  if (ngtcp2_error == NGTCP2_ERR_CRYPTO) {
    ngtcp2_connection_close_error_set_transport_error_tls_alert(&ccerr, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
  } else {
    ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, ngtcp2_error, nullptr, 0);
  }
  std::array<uint8_t, QuicPacketWriter::kMaxPacketSize> packet;
  ngtcp2_pkt_info info{};
  const ngtcp2_ssize n =
      ngtcp2_conn_write_connection_close(conn_, nullptr, &info, packet.data(),
                                         std::min<size_t>(packet.size(), max_packet_length_), &ccerr, NowNs());
  if (n > 0 && !writer_->IsWriteBlocked()) writer_->WritePacket(reinterpret_cast<const char*>(packet.data()), n);
  OnConnectionClosed(reason, 1, false, 0);
}

void QuicClientSession::SendConnectionClose(uint64_t application_code, const std::string& reason) {
  if (conn_ == nullptr || ngtcp2_conn_is_in_closing_period(conn_) || ngtcp2_conn_is_in_draining_period(conn_)) {
    return;
  }
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  ngtcp2_connection_close_error_set_application_error(&ccerr, application_code,
                                                      reinterpret_cast<const uint8_t*>(reason.data()), reason.size());
  std::array<uint8_t, QuicPacketWriter::kMaxPacketSize> packet;
  ngtcp2_pkt_info info{};
  const ngtcp2_ssize n =
      ngtcp2_conn_write_connection_close(conn_, nullptr, &info, packet.data(),
                                         std::min<size_t>(packet.size(), max_packet_length_), &ccerr, NowNs());
  if (n > 0 && !writer_->IsWriteBlocked()) writer_->WritePacket(reinterpret_cast<const char*>(packet.data()), n);
}

void QuicClientSession::OnConnectionClosed(int quic_error, int source, bool send_close_packet, uint64_t wire_code) {
  if (closed_) return;
  if (send_close_packet) SendConnectionClose(wire_code, "closed");
  closed_ = true;
  close_error_ = quic_error;
  stats();
  std::map<int64_t, std::unique_ptr<QuicClientDataStream>> streams;
  streams.swap(streams_);
  for (auto& [id, stream] : streams) stream->OnConnectionClosed(quic_error, source);
  if (!crypto_connect_callback_.is_null()) std::move(crypto_connect_callback_).Run(quic_error);
  alarm_->Cancel();
  socket_->Close();
  NotifyOwnerLater();
}

void QuicClientSession::NotifyOwnerLater() {
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicClientSession::NotifyOwner, weak_factory_.GetWeakPtr()));
}

void QuicClientSession::NotifyOwner() {
  if (owner_ != nullptr) owner_->OnSessionClosed(this);
}

}  // namespace quic
