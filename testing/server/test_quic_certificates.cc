/*
 * Builds throwaway X.509 material with GnuTLS and hands it out as PEM text. Two small owners wrap
 * a GnuTLS key and a GnuTLS certificate and free them at scope exit. Make fills in three key and
 * certificate pairs, signs each one after its fields are set, and exports the strings that servers
 * and clients load. Default keeps one such set for the life of the process.
 */
#include "testing/server/test_quic_certificates.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>

#include "core/quic/client/quic_client_config.h"

namespace nerova::testing {
namespace {

struct Key {
  gnutls_x509_privkey_t key = nullptr;
  Key() {
    gnutls_x509_privkey_init(&key);
    gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
  }
  ~Key() { gnutls_x509_privkey_deinit(key); }
  std::string Pem() const {
    gnutls_datum_t out{nullptr, 0};
    if (gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out) != 0) return "";
    std::string pem(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return pem;
  }
};

struct Cert {
  gnutls_x509_crt_t crt = nullptr;
  Cert(const std::string& name, const Key& key, bool is_ca, unsigned serial) {
    gnutls_x509_crt_init(&crt);
    gnutls_x509_crt_set_version(crt, 3);
    // Big-endian with the upper two bytes fixed at zero: serial 2 becomes 00 00 00 02, and values
    // above 65535 would lose their high bits.
    unsigned char serial_bytes[4] = {0, 0, static_cast<unsigned char>(serial >> 8), static_cast<unsigned char>(serial)};
    gnutls_x509_crt_set_serial(crt, serial_bytes, sizeof(serial_bytes));
    const time_t now = time(nullptr);
    // Valid from an hour ago, so a clock slightly behind still accepts it, until seven days from
    // now.
    gnutls_x509_crt_set_activation_time(crt, now - 3600);
    gnutls_x509_crt_set_expiration_time(crt, now + 7 * 24 * 3600);
    gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, name.data(), name.size());
    gnutls_x509_crt_set_key(crt, key.key);
    // A path length of -1 leaves the length of the chain unlimited.
    gnutls_x509_crt_set_basic_constraints(crt, is_ca ? 1 : 0, -1);
    if (is_ca) {
      gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN);
    } else {
      // Host name checks look at the subject alternative name, so the common name alone would not
      // do.
      gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, name.data(), name.size(), GNUTLS_FSAN_SET);
      gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE);
      gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0);
    }
    unsigned char id[64];
    size_t id_size = sizeof(id);
    // The id is computed from the public key, so the key must be set by now; SignBy reads it back
    // from the issuer.
    if (gnutls_x509_crt_get_key_id(crt, 0, id, &id_size) == 0) gnutls_x509_crt_set_subject_key_id(crt, id, id_size);
  }
  ~Cert() { gnutls_x509_crt_deinit(crt); }
  // The signature covers the fields as they stand, so this comes after all other changes. For a
  // self-signed certificate the issuer is the object itself.
  void SignBy(const Cert& issuer, const Key& issuer_key) {
    unsigned char id[64];
    size_t id_size = sizeof(id);
    if (gnutls_x509_crt_get_subject_key_id(issuer.crt, id, &id_size, nullptr) == 0) {
      gnutls_x509_crt_set_authority_key_id(crt, id, id_size);
    }
    gnutls_x509_crt_sign2(crt, issuer.crt, issuer_key.key, GNUTLS_DIG_SHA256, 0);
  }
  std::string Pem() const {
    gnutls_datum_t out{nullptr, 0};
    if (gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out) != 0) return "";
    std::string pem(reinterpret_cast<char*>(out.data), out.size);
    gnutls_free(out.data);
    return pem;
  }
};

}  // namespace

TestQuicCertificates TestQuicCertificates::Make(const std::string& host) {
  TestQuicCertificates out;
  Key ca_key;
  Cert ca("nerova test CA", ca_key, true, 1);
  ca.SignBy(ca, ca_key);
  Key server_key;
  Cert server(host, server_key, false, 2);
  server.SignBy(ca, ca_key);
  Key self_key;
  Cert self(host, self_key, false, 3);
  self.SignBy(self, self_key);
  out.ca_pem = ca.Pem();
  out.server_cert_pem = server.Pem();
  out.server_key_pem = server_key.Pem();
  out.self_signed_cert_pem = self.Pem();
  out.self_signed_key_pem = self_key.Pem();
  return out;
}

const TestQuicCertificates& TestQuicCertificates::Default() {
  // Never deleted, so references stay valid while other statics are destroyed; the first call
  // makes it, and concurrent first calls wait for it.
  static const TestQuicCertificates* const certificates =
      new TestQuicCertificates(Make(quic::kDefaultQuicServerHostName));
  return *certificates;
}

}  // namespace nerova::testing
