/*
 * Loads the trusted authorities and parses the cipher priorities once in the constructor, then
 * builds each GnuTLS session from them. A step that fails outright leaves its pointer null, and
 * CreateSession then returns null instead of a half-configured session. Sessions go on using the
 * credentials and the host name text held here, so this object must outlive every session it
 * makes.
 */
#include "core/quic/session/quic_crypto_client_config.h"

#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <cstring>

#include "core/quic/quic_log.h"

namespace quic {
namespace {
// The order of the groups matters: GNUTLS_KEY_SHARE_TOP in CreateSession sends a key share for the
// first one only. Compatibility mode is off because QUIC has no use for TLS's middlebox
// workarounds.
constexpr char kPriority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:"
    "-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:+GROUP-SECP384R1:%DISABLE_TLS13_COMPAT_MODE";
}  // namespace

void QuicCryptoClientConfig::HoldTlsLibraryForProcess() {
  // Never given back: the reference outlives GnuTLS's clean-up at exit,
  // which then only drops its own.
  [[maybe_unused]] static const int held = gnutls_global_init();
}

QuicCryptoClientConfig::QuicCryptoClientConfig(std::string host_name, const std::string& trusted_ca_pem)
    : host_name_(std::move(host_name)) {
  HoldTlsLibraryForProcess();
  if (gnutls_certificate_allocate_credentials(&credentials_) != GNUTLS_E_SUCCESS) {
    credentials_ = nullptr;
    // priority_ is still null here too, so ok() is false.
    return;
  }
  int rv;
  if (trusted_ca_pem.empty()) {
    rv = gnutls_certificate_set_x509_system_trust(credentials_);
  } else {
    gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(trusted_ca_pem.data())),
                       static_cast<unsigned int>(trusted_ca_pem.size())};
    rv = gnutls_certificate_set_x509_trust_mem(credentials_, &pem, GNUTLS_X509_FMT_PEM);
  }
  // Both loaders return the number of certificates on success, so only a negative value is an
  // error. It is logged and credentials_ is kept, so ok() does not reflect it.
  if (rv < 0) QUIC_LOG_ERROR("quic trust store failed|error:" + std::string(gnutls_strerror(rv)));
  rv = gnutls_priority_init(&priority_, kPriority, nullptr);
  if (rv < 0) {
    QUIC_LOG_ERROR("quic cipher priorities failed|error:" + std::string(gnutls_strerror(rv)));
    priority_ = nullptr;
  }
}

QuicCryptoClientConfig::~QuicCryptoClientConfig() {
  if (priority_ != nullptr) gnutls_priority_deinit(priority_);
  if (credentials_ != nullptr) gnutls_certificate_free_credentials(credentials_);
}

gnutls_session_t QuicCryptoClientConfig::CreateSession(void* app_data, const std::string& ticket) const {
  if (credentials_ == nullptr || priority_ == nullptr) return nullptr;
  gnutls_session_t session = nullptr;
  if (gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_ENABLE_EARLY_DATA | GNUTLS_NO_END_OF_EARLY_DATA |
                                GNUTLS_KEY_SHARE_TOP) != GNUTLS_E_SUCCESS) {
    return nullptr;
  }
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(kAlpn)),
                      static_cast<unsigned int>(std::strlen(kAlpn))};
  // The chain stops at the first refusal, and the session is then freed here because the caller
  // never receives it.
  bool ok = gnutls_priority_set(session, priority_) == GNUTLS_E_SUCCESS &&
            ngtcp2_crypto_gnutls_configure_client_session(session) == 0 &&
            gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials_) == GNUTLS_E_SUCCESS &&
            gnutls_alpn_set_protocols(session, &alpn, 1, GNUTLS_ALPN_MANDATORY) == GNUTLS_E_SUCCESS &&
            gnutls_server_name_set(session, GNUTLS_NAME_DNS, host_name_.data(), host_name_.size()) ==
                GNUTLS_E_SUCCESS;
  if (!ok) {
    gnutls_deinit(session);
    return nullptr;
  }
  // The chain must lead to a trusted authority and name the host.
  gnutls_session_set_verify_cert(session, host_name_.c_str(), 0);
  gnutls_session_set_ptr(session, app_data);
  // A refused ticket costs only the resumption: the session is still returned and does a full
  // handshake.
  if (!ticket.empty()) {
    if (gnutls_session_set_data(session, ticket.data(), ticket.size()) != GNUTLS_E_SUCCESS) {
      QUIC_LOG_INFO("quic stored session ticket refused");
    }
  }
  return session;
}

}  // namespace quic
