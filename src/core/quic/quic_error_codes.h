// The QUIC error numbers that the QUIC client reports in its close reasons
// and connect results. They keep the numbering of the QUIC client's callers
// (the QUIC channel and the statistics read them); the IETF QUIC events that
// lead to each are listed beside it.
#ifndef NEROVA_CORE_QUIC_QUIC_ERROR_CODES_H_
#define NEROVA_CORE_QUIC_QUIC_ERROR_CODES_H_

namespace quic {

enum QuicErrorCode : int {
  QUIC_NO_ERROR = 0,
  // A local failure of the connection's machinery; "session torn down".
  QUIC_INTERNAL_ERROR = 1,
  // The peer closed the connection without an error (IETF NO_ERROR).
  QUIC_PEER_GOING_AWAY = 16,
  QUIC_INVALID_STREAM_ID = 17,
  // A stateless reset arrived.
  QUIC_PUBLIC_RESET = 19,
  // The idle time-out (or the silence limit before the handshake) expired.
  QUIC_NETWORK_IDLE_TIMEOUT = 25,
  // The TLS handshake failed for another reason than the certificate.
  QUIC_HANDSHAKE_FAILED = 28,
  // The server's certificate or host name did not verify.
  QUIC_PROOF_INVALID = 42,
  QUIC_PACKET_READ_ERROR = 51,
  QUIC_PACKET_WRITE_ERROR = 52,
  // The handshake did not finish within its time limit.
  QUIC_HANDSHAKE_TIMEOUT = 67,
  // Closed by this client ("user close.") or at shut-down.
  QUIC_CONNECTION_CANCELLED = 70,
  // A connection that lost the race ("unnecessary connection.").
  QUIC_IP_ADDRESS_CHANGED = 80,
  // No common QUIC version with the server.
  QUIC_INVALID_VERSION = 20,
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_QUIC_ERROR_CODES_H_
