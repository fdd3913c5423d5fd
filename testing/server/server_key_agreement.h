// ServerKeyAgreement: the login server's half of the ticket-exchange key
// agreement, written apart from the client's: a secp192k1 key pair, its
// public point as the hex text a client is configured with, and the session
// key for a client's compressed public point (the MD5 of the x-coordinate of
// the shared point). Built on mbedTLS's big numbers directly; the compressed
// point is opened here (y from x on y^2 = x^3 + 3).
//
// Test-only: the private key never leaves the test process. Immutable after
// construction; any thread.
#ifndef NEROVA_TESTING_SERVER_SERVER_KEY_AGREEMENT_H_
#define NEROVA_TESTING_SERVER_SERVER_KEY_AGREEMENT_H_

#include <memory>
#include <string>
#include <string_view>

namespace nerova::testing {

class ServerKeyAgreement {
 public:
  // A fresh random key pair.
  ServerKeyAgreement();
  // The pair of a known private scalar (48 hex digits), e.g. the test
  // half of the built-in server key.
  explicit ServerKeyAgreement(const std::string& private_key_hex);
  ServerKeyAgreement(const ServerKeyAgreement&) = delete;
  ServerKeyAgreement& operator=(const ServerKeyAgreement&) = delete;
  ~ServerKeyAgreement();

  // False when the key pair could not be made.
  bool valid() const;
  // The public point, uncompressed (0x04, X, Y), as 98 hex digits.
  std::string PublicKeyHex() const;
  // The 16-byte session key agreed with a client's compressed point (0x02
  // or 0x03 and 24 bytes of X); empty when the point is malformed or not on
  // the curve.
  std::string SessionKey(std::string_view client_point) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SERVER_KEY_AGREEMENT_H_
