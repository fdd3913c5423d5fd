// TestQuicCertificates: certificates for the QUIC side of the test service,
// made with GnuTLS at run time: a test CA, a server certificate that the CA
// issued for a host name, and a self-signed certificate for the same host
// that no CA vouches for. Clients under test trust the CA's PEM only.
//
// Made once per process for the default host (Default()); immutable and
// safe to share between threads.
#ifndef NEROVA_TESTING_SERVER_TEST_QUIC_CERTIFICATES_H_
#define NEROVA_TESTING_SERVER_TEST_QUIC_CERTIFICATES_H_

#include <string>

namespace nerova::testing {

struct TestQuicCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
  std::string self_signed_cert_pem;
  std::string self_signed_key_pem;

  // For |host|; empty members when GnuTLS fails.
  static TestQuicCertificates Make(const std::string& host);
  // For the client's default QUIC server host name, made on first use.
  static const TestQuicCertificates& Default();
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_QUIC_CERTIFICATES_H_
