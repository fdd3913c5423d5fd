/*
 * Serves one QUIC connection with ngtcp2 and GnuTLS, carrying its streams to the service either in
 * process through an SsoConnection or over a TCP socket to 127.0.0.1. Init must succeed before
 * datagrams are fed in. OnDatagram reads them, ngtcp2 calls back for stream events, and OnBurstEnd
 * then writes answers and acknowledgements in one turn. Service bytes become chunks of a stream,
 * WritePackets cuts them into paced packets, and the client's acknowledgements release them.
 * closed_ is set once and makes later calls and late socket completions return early.
 */
#include "testing/server/quic_server_connection.h"

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <array>
#include <chrono>
#include <cstring>

#include "core/quic/session/quic_crypto_client_config.h"
#include "testing/server/sso_connection.h"
#include "testing/server/sso_stream_host.h"
#include "testing/server/test_quic_server.h"

namespace nerova::testing {
namespace {

constexpr uint64_t kTimerSlackNs = 1000000;

QuicServerConnection* Of(void* user_data) { return static_cast<QuicServerConnection*>(user_data); }

// Lets the ngtcp2 crypto helpers get from the TLS session back to the connection: Init stores
// conn_ref_ as the session pointer, and its user_data is the QuicServerConnection.
ngtcp2_conn* GetConn(ngtcp2_crypto_conn_ref* ref) { return Of(ref->user_data)->conn(); }

void FillRandom(uint8_t* dest, size_t length, const ngtcp2_rand_ctx*) { gnutls_rnd(GNUTLS_RND_RANDOM, dest, length); }

int GetNewConnectionId(ngtcp2_conn*, ngtcp2_cid* cid, uint8_t* token, size_t length, void* user_data) {
  return Of(user_data)->OnNewConnectionId(cid, token, length);
}

int StreamOpen(ngtcp2_conn*, int64_t id, void* user_data) {
  Of(user_data)->OnStreamOpen(id);
  return 0;
}

int RecvStreamData(ngtcp2_conn*, uint32_t flags, int64_t id, uint64_t, const uint8_t* data, size_t length,
                   void* user_data, void*) {
  Of(user_data)->OnStreamData(id, data, length, (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0);
  return 0;
}

int AckedStreamDataOffset(ngtcp2_conn*, int64_t id, uint64_t offset, uint64_t length, void* user_data, void*) {
  Of(user_data)->OnStreamAcked(id, offset, length);
  return 0;
}

int StreamClose(ngtcp2_conn*, uint32_t, int64_t id, uint64_t, void* user_data, void*) {
  Of(user_data)->OnStreamClose(id);
  return 0;
}

int HandshakeCompleted(ngtcp2_conn*, void* user_data) {
  Of(user_data)->OnHandshakeCompleted();
  return 0;
}

void ToSockaddr(const asio::ip::udp::endpoint& endpoint, sockaddr_storage* out) {
  std::memcpy(out, endpoint.data(), endpoint.size());
}

}  // namespace

QuicServerConnection::QuicServerConnection(TestQuicServer* server, const asio::ip::udp::endpoint& local,
                                           const asio::ip::udp::endpoint& remote)
    : server_(server), timer_(server->io()), remote_(remote) {
  ToSockaddr(local, &local_address_);
  ToSockaddr(remote, &remote_address_);
  // path_ points into this object's own address storage, so the object must stay at one place for
  // as long as ngtcp2 is given the path.
  path_.local.addr = reinterpret_cast<ngtcp2_sockaddr*>(&local_address_);
  path_.local.addrlen = static_cast<ngtcp2_socklen>(local.size());
  path_.remote.addr = reinterpret_cast<ngtcp2_sockaddr*>(&remote_address_);
  path_.remote.addrlen = static_cast<ngtcp2_socklen>(remote.size());
}

QuicServerConnection::~QuicServerConnection() {
  if (conn_ != nullptr) ngtcp2_conn_del(conn_);
  if (tls_ != nullptr) gnutls_deinit(tls_);
}

uint64_t QuicServerConnection::Now() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool QuicServerConnection::Init(const ngtcp2_pkt_hd& header) {
  if (gnutls_init(&tls_, GNUTLS_SERVER | GNUTLS_ENABLE_EARLY_DATA | GNUTLS_NO_END_OF_EARLY_DATA) != 0) return false;
  const char* alpn_name = quic::QuicCryptoClientConfig::kAlpn;
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(alpn_name)),
                      static_cast<unsigned int>(std::strlen(alpn_name))};
  // The ticket key comes from the server and not from this connection, so a ticket issued on one
  // connection can resume a session on another. The mandatory flag makes the handshake fail when
  // the client offers no matching ALPN name.
  if (server_->priority() == nullptr || gnutls_priority_set(tls_, server_->priority()) != 0 ||
      ngtcp2_crypto_gnutls_configure_server_session(tls_) != 0 ||
      gnutls_credentials_set(tls_, GNUTLS_CRD_CERTIFICATE, server_->credentials()) != 0 ||
      gnutls_session_ticket_enable_server(tls_, server_->ticket_key()) != 0 ||
      gnutls_alpn_set_protocols(tls_, &alpn, 1, GNUTLS_ALPN_MANDATORY) != 0) {
    return false;
  }
  conn_ref_.get_conn = GetConn;
  conn_ref_.user_data = this;
  gnutls_session_set_ptr(tls_, &conn_ref_);

  uint8_t scid_bytes[kScidLength];
  gnutls_rnd(GNUTLS_RND_RANDOM, scid_bytes, sizeof(scid_bytes));
  ngtcp2_cid scid;
  ngtcp2_cid_init(&scid, scid_bytes, sizeof(scid_bytes));
  scid_.assign(reinterpret_cast<const char*>(scid_bytes), sizeof(scid_bytes));

  ngtcp2_callbacks callbacks{};
  callbacks.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  callbacks.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  callbacks.encrypt = ngtcp2_crypto_encrypt_cb;
  callbacks.decrypt = ngtcp2_crypto_decrypt_cb;
  callbacks.hp_mask = ngtcp2_crypto_hp_mask_cb;
  callbacks.update_key = ngtcp2_crypto_update_key_cb;
  callbacks.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  callbacks.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  callbacks.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  callbacks.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  callbacks.rand = FillRandom;
  callbacks.get_new_connection_id = GetNewConnectionId;
  callbacks.stream_open = StreamOpen;
  callbacks.recv_stream_data = RecvStreamData;
  callbacks.acked_stream_data_offset = AckedStreamDataOffset;
  callbacks.stream_close = StreamClose;
  callbacks.handshake_completed = HandshakeCompleted;

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = Now();
  if (remote_.address().is_loopback()) packet_length_ = kLoopbackPacketLength;
  settings.max_tx_udp_payload_size = packet_length_;
  settings.no_tx_udp_payload_size_shaping = packet_length_ == kLoopbackPacketLength ? 1 : 0;
  // The controller the channel asks for (BBR, as ngtcp2's second version).
  settings.cc_algo = NGTCP2_CC_ALGO_BBR2;
  // Loopback only: before its first round-trip sample the server judges
  // loss of its first flight by this guess; the default (333 ms) would make
  // a lost handshake packet wait a second.
  settings.initial_rtt = 10 * NGTCP2_MILLISECONDS;
  // Every packet that asks for an acknowledgement is acknowledged by the
  // next packet written: the answer to a request carries it (ngtcp2 would
  // otherwise hold it for an eighth of the round trip and send it alone).
  settings.ack_thresh = 1;

  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  // A stream's window is 16 MiB (16 << 20 = 16777216 bytes) and the connection's 24 MiB, so two
  // streams with full windows meet the connection limit first. Both windows reopen only when
  // OnStreamData or WriteTcp has handed bytes on.
  params.initial_max_stream_data_bidi_remote = 16u << 20;
  params.initial_max_stream_data_bidi_local = 16u << 20;
  params.initial_max_data = 24u << 20;
  params.initial_max_streams_bidi = 16;
  params.initial_max_streams_uni = 0;
  params.max_idle_timeout = 240 * NGTCP2_SECONDS;
  // The connection id the client chose for its first packet: QUIC has the client compare this
  // value with the one it sent and end the handshake on a mismatch.
  params.original_dcid = header.dcid;
  params.stateless_reset_token_present = 1;
  gnutls_rnd(GNUTLS_RND_RANDOM, params.stateless_reset_token, sizeof(params.stateless_reset_token));

  if (ngtcp2_conn_server_new(&conn_, &header.scid, &scid, &path_, header.version, &callbacks, &settings, &params,
                             nullptr, this) != 0) {
    conn_ = nullptr;
    return false;
  }
  ngtcp2_conn_set_tls_native_handle(conn_, tls_);
  return true;
}

// Reads without answering: the answer waits for OnBurstEnd, so several datagrams can share one
// write turn. An ngtcp2 error closes the connection, and false means it takes no more datagrams.
bool QuicServerConnection::OnDatagram(const uint8_t* data, size_t length) {
  if (closed_) return false;
  ngtcp2_pkt_info info{};
  in_read_ = true;
  read_stream_data_ = false;
  const uint64_t now = Now();
  const int rv = ngtcp2_conn_read_pkt(conn_, &path_, &info, data, length, now);
  in_read_ = false;
  // A datagram with no stream bytes, such as a bare acknowledgement, is reported with the time
  // since the first packet written after the previous datagram. With that packet at 5000000 ns and
  // the read at 5200000 ns the gap is 200000 ns; with nothing written in between it is the largest
  // value.
  if (rv == 0 && !read_stream_data_) {
    server_->OnDatagramWithoutStreamData(first_sent_at_ == 0 ? std::chrono::nanoseconds::max()
                                                             : std::chrono::nanoseconds(now - first_sent_at_));
  }
  first_sent_at_ = 0;
  if (rv != 0) {
    HandleError(rv);
    return false;
  }
  return true;
}

void QuicServerConnection::OnBurstEnd() {
  if (closed_) return;
  // An answer taken on is written with the acknowledgement of the request;
  // a second write turn would find nothing to send.
  if (!FlushServiceBytes()) WritePackets();
}

// The first group sends no close packet: the connection is already closing or draining, has timed
// out or must be dropped silently. Other errors are told to the client in a CONNECTION_CLOSE
// frame. Either way closed_ is set before RemoveConnection, so calls made from there on return
// early.
void QuicServerConnection::HandleError(int rv) {
  if (rv == NGTCP2_ERR_DRAINING || rv == NGTCP2_ERR_DROP_CONN || rv == NGTCP2_ERR_IDLE_CLOSE ||
      rv == NGTCP2_ERR_HANDSHAKE_TIMEOUT || rv == NGTCP2_ERR_CLOSING) {
    closed_ = true;
    server_->RemoveConnection(this);
    return;
  }
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  if (rv == NGTCP2_ERR_CRYPTO) {
    // QUIC carries a TLS alert as transport error 0x100 plus the alert number, so alert 40 (0x28)
    // goes out as 0x128.
    ngtcp2_connection_close_error_set_transport_error_tls_alert(&ccerr, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
  } else {
    ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, rv, nullptr, 0);
  }
  std::array<uint8_t, kMaxPacket> packet;
  ngtcp2_pkt_info info{};
  const ngtcp2_ssize n =
      ngtcp2_conn_write_connection_close(conn_, nullptr, &info, packet.data(), packet.size(), &ccerr, Now());
  if (n > 0) server_->SendDatagram(packet.data(), static_cast<size_t>(n), remote_);
  closed_ = true;
  server_->RemoveConnection(this);
}

void QuicServerConnection::CloseWithError(uint64_t application_code) {
  if (closed_) return;
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  ngtcp2_connection_close_error_set_application_error(&ccerr, application_code, nullptr, 0);
  std::array<uint8_t, kMaxPacket> packet;
  ngtcp2_pkt_info info{};
  const ngtcp2_ssize n =
      ngtcp2_conn_write_connection_close(conn_, nullptr, &info, packet.data(), packet.size(), &ccerr, Now());
  if (n > 0) server_->SendDatagram(packet.data(), static_cast<size_t>(n), remote_);
  closed_ = true;
  server_->RemoveConnection(this);
}

// Sends nothing to the client. closed_ is set before the sockets are closed, so their aborted
// completions return early, and cancelling the timer frees the shared pointer its pending wait
// holds.
void QuicServerConnection::Shutdown() {
  closed_ = true;
  timer_.cancel();
  for (auto& [id, stream] : streams_) {
    if (stream.tcp) {
      asio::error_code ignored;
      stream.tcp->close(ignored);
    }
    // Detached first: its close is not news to this side.
    if (auto sso = std::move(stream.sso)) sso->Close(false);
  }
}

// ngtcp2 asks for a fresh id to hand the client, length being at most NGTCP2_MAX_CIDLEN. The
// server must learn it here, or it could not match datagrams sent to that id with this connection.
int QuicServerConnection::OnNewConnectionId(ngtcp2_cid* cid, uint8_t* token, size_t length) {
  uint8_t bytes[NGTCP2_MAX_CIDLEN];
  gnutls_rnd(GNUTLS_RND_RANDOM, bytes, length);
  ngtcp2_cid_init(cid, bytes, length);
  gnutls_rnd(GNUTLS_RND_RANDOM, token, NGTCP2_STATELESS_RESET_TOKENLEN);
  server_->AddConnectionId(std::string(reinterpret_cast<const char*>(bytes), length), shared_from_this());
  return 0;
}

void QuicServerConnection::OnHandshakeCompleted() {
  if (gnutls_session_is_resumed(tls_) != 0) server_->OnHandshakeResumed();
}

void QuicServerConnection::OnStreamOpen(int64_t id) {
  streams_[id];
  if (server_->stream_host() != nullptr) {
    OpenServiceConnection(id);
  } else {
    ConnectTcp(id);
  }
}

void QuicServerConnection::OpenServiceConnection(int64_t id) {
  // The sink goes to the SsoConnection that this object's stream holds, so a strong pointer in it
  // could keep both alive for good.
  std::weak_ptr<QuicServerConnection> weak = shared_from_this();
  SsoConnection::Sink sink;
  sink.write = [weak, id](std::string bytes) {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    auto it = self->streams_.find(id);
    if (it == self->streams_.end() || !it->second.sso) return;
    // Kept as it came (a 1 MB body is not copied).
    it->second.from_service.push_back(std::move(bytes));
    // Inside a read the answer waits for its end, when packets may be
    // written again; a later answer (a delayed one, a push) goes now.
    if (!self->in_read_ && !self->FlushServiceBytes()) self->WritePackets();
  };
  sink.closed = [weak, id] {
    auto self = weak.lock();
    if (!self) return;
    // Posted: the service may close from inside a read of this side.
    asio::post(self->server_->io(), [self, id] { self->OnServiceClosed(id); });
  };
  const asio::ip::udp::endpoint& peer = remote_;
  if (peer.address().is_v4()) sink.peer_ipv4 = peer.address().to_v4().to_uint();
  sink.peer_port = peer.port();
  streams_[id].sso = server_->stream_host()->OpenStreamConnection(std::move(sink));
}

void QuicServerConnection::OnServiceClosed(int64_t id) {
  auto it = streams_.find(id);
  if (closed_ || it == streams_.end() || !it->second.sso) return;
  // The service ended the connection: so does the QUIC side, once what it
  // answered before is on its way.
  if (!FlushServiceBytes()) WritePackets();
  CloseWithError(0);
}

// Turns the queued service output into chunks and packets. True means a write turn has already
// run, so callers skip their own WritePackets; false means nothing was queued or no turn took
// place.
bool QuicServerConnection::FlushServiceBytes() {
  const uint64_t turns = write_turns_;
  bool taken = false;
  for (auto it = streams_.begin(); it != streams_.end() && !closed_;) {
    const int64_t id = it->first;
    ++it;
    Stream& stream = streams_[id];
    if (stream.from_service.empty()) continue;
    std::deque<std::string> output;
    output.swap(stream.from_service);
    taken = true;
    for (std::string& bytes : output) {
      if (!OnServiceBytes(id, bytes.data(), bytes.size(), &bytes)) break;
    }
  }
  // Every piece taken on is followed by a write turn (or the close); one
  // turn after the last carries everything due.
  return taken && write_turns_ != turns;
}

// Appends service bytes to the stream's chunks and writes at once, up to the limit set on the
// server. |moved|, when given, is the string behind |data| and is taken over if all of it fits.
// False means the stream or connection has ended and the caller must stop feeding it.
bool QuicServerConnection::OnServiceBytes(int64_t id, const char* data, size_t length, std::string* moved) {
  auto it = streams_.find(id);
  if (closed_ || it == streams_.end()) return false;
  Stream& s = it->second;
  size_t take = length;
  const size_t reset_after = server_->reset_stream_after();
  const size_t close_after = server_->close_connection_after();
  const size_t limit = reset_after != 0 ? reset_after : close_after;
  // With a limit of 1000, 900 bytes counted so far and 300 arriving, take becomes 100 and the
  // reset or close follows below. When both limits are set, the reset one is used.
  if (limit != 0 && s.bytes_to_client + take > limit) take = limit - s.bytes_to_client;
  if (take > 0) {
    s.chunks.push_back(
        Chunk{s.write_offset, take == length && moved != nullptr ? std::move(*moved) : std::string(data, take)});
    s.write_offset += take;
    s.bytes_to_client += take;
  }
  WritePackets();
  if (limit != 0 && s.bytes_to_client >= limit) {
    if (reset_after != 0) {
      ngtcp2_conn_shutdown_stream(conn_, id, 1);
      WritePackets();
    } else {
      CloseWithError(0);
    }
    return false;
  }
  return true;
}

// Bytes the client sends before the connect completes wait in to_tcp, because WriteTcp returns
// until tcp_connected is set; the handler then starts both directions.
void QuicServerConnection::ConnectTcp(int64_t id) {
  Stream& stream = streams_[id];
  stream.tcp = std::make_shared<asio::ip::tcp::socket>(server_->io());
  const asio::ip::tcp::endpoint target(asio::ip::make_address_v4("127.0.0.1"), server_->sso_port());
  auto self = shared_from_this();
  stream.tcp->async_connect(target, [self, id](const asio::error_code& error) {
    auto it = self->streams_.find(id);
    if (self->closed_ || it == self->streams_.end()) return;
    if (error) {
      self->CloseWithError(0);
      return;
    }
    asio::error_code ignored;
    it->second.tcp->set_option(asio::ip::tcp::no_delay(true), ignored);
    it->second.tcp_connected = true;
    self->WriteTcp(id);
    self->ReadTcp(id);
  });
}

void QuicServerConnection::ReadTcp(int64_t id) {
  Stream& stream = streams_[id];
  auto self = shared_from_this();
  auto tcp = stream.tcp;
  // The handler holds the socket itself, since the stream entry may be erased while the read is
  // pending. One buffer is enough: the next read starts only after OnServiceBytes has copied these
  // bytes.
  tcp->async_read_some(asio::buffer(stream.tcp_read), [self, id, tcp](const asio::error_code& error, size_t n) {
    auto it = self->streams_.find(id);
    if (self->closed_ || it == self->streams_.end()) return;
    if (error) {
      // The service ended the connection: so does the QUIC side.
      self->WritePackets();
      self->CloseWithError(0);
      return;
    }
    if (!self->OnServiceBytes(id, it->second.tcp_read.data(), n)) return;
    self->ReadTcp(id);
  });
}

void QuicServerConnection::OnStreamData(int64_t id, const uint8_t* data, size_t length, bool) {
  if (length > 0) read_stream_data_ = true;
  auto it = streams_.find(id);
  if (it == streams_.end() || length == 0) return;
  if (auto sso = it->second.sso) {
    sso->Feed(reinterpret_cast<const char*>(data), length);
    // The bytes are with the service: the client may send as many more.
    ngtcp2_conn_extend_max_stream_offset(conn_, id, length);
    ngtcp2_conn_extend_max_offset(conn_, length);
    return;
  }
  // ngtcp2's buffer is valid only during the callback, so the bytes are copied. The flow-control
  // window is not reopened here but in WriteTcp, once the socket has taken them, so a slow service
  // holds the client back.
  it->second.to_tcp.emplace_back(reinterpret_cast<const char*>(data), length);
  WriteTcp(id);
}

void QuicServerConnection::WriteTcp(int64_t id) {
  Stream& stream = streams_[id];
  // One write at a time: a second async_write could interleave with the first. The front string is
  // the write's buffer, so it is popped only on completion.
  if (!stream.tcp_connected || stream.tcp_writing || stream.to_tcp.empty()) return;
  stream.tcp_writing = true;
  auto self = shared_from_this();
  auto tcp = stream.tcp;
  asio::async_write(*tcp, asio::buffer(stream.to_tcp.front()), [self, id, tcp](const asio::error_code& error, size_t n) {
    auto it = self->streams_.find(id);
    if (self->closed_ || it == self->streams_.end()) return;
    it->second.tcp_writing = false;
    if (error) {
      self->CloseWithError(0);
      return;
    }
    it->second.to_tcp.pop_front();
    // The bytes are with the service: the client may send as many more.
    ngtcp2_conn_extend_max_stream_offset(self->conn_, id, n);
    ngtcp2_conn_extend_max_offset(self->conn_, n);
    self->WriteTcp(id);
    self->WritePackets();
  });
}

// ngtcp2 resends lost data from the chunks themselves, so their bytes must stay in place until
// acknowledged. With chunks covering 0 to 100 and 100 to 150 and an acknowledgement up to 120, the
// first is freed and the second stays.
void QuicServerConnection::OnStreamAcked(int64_t id, uint64_t offset, uint64_t length) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  Stream& s = it->second;
  s.acked_offset = std::max(s.acked_offset, offset + length);
  while (!s.chunks.empty() && s.chunks.front().offset + s.chunks.front().bytes.size() <= s.acked_offset) {
    s.chunks.pop_front();
  }
}

void QuicServerConnection::OnStreamClose(int64_t id) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  if (it->second.tcp) {
    asio::error_code ignored;
    it->second.tcp->close(ignored);
  }
  if (auto sso = std::move(it->second.sso)) sso->Close(false);
  // Erased later: ngtcp2 is still inside its call and may name the stream.
  auto self = shared_from_this();
  asio::post(server_->io(), [self, id] { self->streams_.erase(id); });
}

// Each pass builds one packet at the end of batch_, until ngtcp2 has nothing more it may send.
// Must not run inside a read. The turn ends by arming the timer, except after a fatal error.
void QuicServerConnection::WritePackets() {
  if (closed_) return;
  ++write_turns_;
  // Packets of one size go out together, cut into datagrams by the kernel;
  // a shorter packet ends the run, a longer one starts the next.
  size_t batch_length = 0;
  size_t batch_packets = 0;
  size_t segment = 0;
  auto flush = [&] {
    if (batch_length > 0) server_->SendDatagram(batch_.data(), batch_length, remote_, batch_packets > 1 ? segment : 0);
    batch_length = 0;
    batch_packets = 0;
  };
  const uint64_t now = Now();
  const double rate = PacingRate();
  // Streams ngtcp2 refused in this turn, for instance for lack of flow-control credit. They are
  // passed over so that other streams can go on, and are tried again next turn.
  std::set<int64_t> blocked;
  data_waits_for_pacer_ = false;
  for (;;) {
    uint8_t* packet = batch_.data() + batch_length;
    Stream* stream = nullptr;
    int64_t stream_id = -1;
    // The unsent bytes, from as many chunks as one packet can take (a
    // frame's heads and body go in one packet as over TCP).
    std::array<ngtcp2_vec, kMaxVecs> vecs{};
    size_t vec_count = 0;
    for (auto& [id, s] : streams_) {
      if (blocked.count(id) != 0 || s.sent_offset >= s.write_offset) continue;
      size_t gathered = 0;
      for (const Chunk& chunk : s.chunks) {
        if (vec_count == vecs.size() || gathered >= packet_length_) break;
        if (s.sent_offset >= chunk.offset + chunk.bytes.size()) continue;
        // The first chunk may be partly sent: with sent_offset 1200 and a chunk of 500 bytes at
        // 1000, skip is 200 and 300 bytes are offered.
        const size_t skip = s.sent_offset > chunk.offset ? static_cast<size_t>(s.sent_offset - chunk.offset) : 0;
        vecs[vec_count].base = reinterpret_cast<uint8_t*>(const_cast<char*>(chunk.bytes.data())) + skip;
        vecs[vec_count].len = chunk.bytes.size() - skip;
        gathered += vecs[vec_count].len;
        ++vec_count;
      }
      stream = &s;
      stream_id = id;
      break;
    }
    // As the client: data runs at most a millisecond ahead of the pacing
    // rate; acknowledgements always go.
    if (stream != nullptr && !pacer_.CanSend(now, rate)) {
      stream = nullptr;
      stream_id = -1;
      data_waits_for_pacer_ = true;
    }
    ngtcp2_ssize stream_bytes = -1;
    ngtcp2_pkt_info info{};
    const ngtcp2_ssize n =
        ngtcp2_conn_writev_stream(conn_, nullptr, &info, packet, packet_length_, &stream_bytes,
                                  NGTCP2_WRITE_STREAM_FLAG_NONE, stream_id, stream != nullptr ? vecs.data() : nullptr,
                                  stream != nullptr ? vec_count : 0, now);
    if (n < 0) {
      if (stream != nullptr && (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
                                n == NGTCP2_ERR_STREAM_NOT_FOUND)) {
        blocked.insert(stream_id);
        continue;
      }
      flush();
      HandleError(static_cast<int>(n));
      return;
    }
    if (stream != nullptr && stream_bytes > 0) stream->sent_offset += static_cast<uint64_t>(stream_bytes);
    if (n == 0) break;
    // Taken before the packet leaves: never later than the client can
    // have read it.
    if (first_sent_at_ == 0) first_sent_at_ = now;
    pacer_.OnPacketSent(static_cast<uint64_t>(n), now, rate);
    const size_t size = static_cast<size_t>(n);
    // In a run only the last packet may be shorter. After one of 700 bytes, a 1200-byte packet
    // built at offset 700 cannot join: the 700 bytes go out alone and the new packet moves to the
    // front, by memmove since source and target overlap.
    if (batch_packets > 0 && size > segment) {
      flush();
      std::memmove(batch_.data(), packet, size);
    }
    if (batch_packets == 0) segment = size;
    batch_length += size;
    ++batch_packets;
    // With packets of 1200, 1200 and 700 bytes the third ends the run, which leaves in one call
    // with segment 1200.
    if (size < segment || batch_packets == kMaxBatch || batch_length + segment > kMaxBatchBytes) flush();
  }
  flush();
  ArmTimer();
}

double QuicServerConnection::PacingRate() const {
  ngtcp2_conn_stat stat;
  ngtcp2_conn_get_conn_stat(conn_, &stat);
  return quic::QuicPacer::RateOf(stat.pacing_rate, stat.cwnd, stat.smoothed_rtt,
                                 stat.first_rtt_sample_ts != UINT64_MAX);
}

void QuicServerConnection::ArmTimer() {
  uint64_t expiry = ngtcp2_conn_get_expiry(conn_);
  if (data_waits_for_pacer_) expiry = std::min(expiry, pacer_.NextSendTime(Now(), PacingRate()));
  // A timer already due no later stays: re-arming on every write would
  // cost a system call per packet. It re-checks when it fires.
  if (expiry == UINT64_MAX || expiry >= armed_expiry_) return;
  // Within a millisecond of the armed deadline is close enough: firing that
  // little later costs less than setting the timer again.
  if (armed_expiry_ != UINT64_MAX && expiry + kTimerSlackNs >= armed_expiry_) return;
  // Reached when no timer is armed or the new deadline is more than a millisecond earlier: with 50
  // ms armed, 49.5 ms keeps the timer and 40 ms replaces it. expires_after cancels the pending
  // wait, whose handler then returns without touching armed_expiry_.
  armed_expiry_ = expiry;
  const uint64_t now = Now();
  const uint64_t delay = expiry > now ? expiry - now : 0;
  timer_.expires_after(std::chrono::nanoseconds(delay));
  auto self = shared_from_this();
  timer_.async_wait([self](const asio::error_code& error) {
    if (error) return;  // replaced by an earlier deadline, or shut down
    // Cleared before OnTimer, whose write turn arms the timer again; with the old value kept,
    // ArmTimer would take later deadlines as already covered and return.
    self->armed_expiry_ = UINT64_MAX;
    self->OnTimer();
  });
}

// The timer can fire before anything is due, since ArmTimer leaves an early one in place. The
// expiry call then finds nothing to do, and WritePackets arms the next deadline.
void QuicServerConnection::OnTimer() {
  if (closed_) return;
  const int rv = ngtcp2_conn_handle_expiry(conn_, Now());
  if (rv != 0) {
    HandleError(rv);
    return;
  }
  WritePackets();
}

}  // namespace nerova::testing
