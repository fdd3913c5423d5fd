// QuicCryptoClientConfig: the TLS 1.3 side of every client connection, on
// GnuTLS. It holds the certificate credentials (the system's trust store, or
// the PEM authorities of the configuration) and makes one GnuTLS client
// session per connection, set up for QUIC by ngtcp2's GnuTLS helper, with
// the server name sent and the certificate verified against the host name
// (a chain that does not lead to a trusted authority, or a wrong name, fails
// the handshake). A stored session ticket, when given, is offered for
// resumption.
//
// What costs the same for every connection is done once here: the trust
// store is loaded and the cipher priorities are parsed when the config is
// made. Each session offers a key share for its first group only (X25519),
// so a handshake generates one key pair instead of two; a server that wants
// another group asks for it (HelloRetryRequest).
//
// Owned by the stream factory; used on "quic_network".
#ifndef NEROVA_CORE_QUIC_SESSION_QUIC_CRYPTO_CLIENT_CONFIG_H_
#define NEROVA_CORE_QUIC_SESSION_QUIC_CRYPTO_CLIENT_CONFIG_H_

#include <gnutls/gnutls.h>

#include <string>

namespace quic {

class QuicCryptoClientConfig {
 public:
  // The application protocol both sides name in the handshake.
  static constexpr char kAlpn[] = "nerova-sso";

  // Takes one reference on GnuTLS's global state for the rest of the
  // process, once. "quic_network" is never stopped before exit, so without
  // it GnuTLS's own clean-up at exit could free that state under a
  // handshake still running there. Any thread; the constructor calls it.
  static void HoldTlsLibraryForProcess();

  // |trusted_ca_pem| empty: the system's trust store.
  QuicCryptoClientConfig(std::string host_name, const std::string& trusted_ca_pem);
  QuicCryptoClientConfig(const QuicCryptoClientConfig&) = delete;
  QuicCryptoClientConfig& operator=(const QuicCryptoClientConfig&) = delete;
  ~QuicCryptoClientConfig();

  // A new client session, or null when GnuTLS refuses. |app_data| is set as
  // the session's pointer (ngtcp2's connection reference). |ticket| (may be
  // empty) is offered for resumption.
  gnutls_session_t CreateSession(void* app_data, const std::string& ticket) const;

  const std::string& host_name() const { return host_name_; }
  bool ok() const { return credentials_ != nullptr && priority_ != nullptr; }

 private:
  const std::string host_name_;
  gnutls_certificate_credentials_t credentials_ = nullptr;
  gnutls_priority_t priority_ = nullptr;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SESSION_QUIC_CRYPTO_CLIENT_CONFIG_H_
