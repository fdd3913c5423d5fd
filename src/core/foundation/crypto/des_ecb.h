// DES-ECB with the system's byte padding, for the HTTP-DNS request and
// answer. Backed by mbedTLS. Stateless; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_DES_ECB_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_DES_ECB_H_

#include <string>
#include <string_view>

// Appends p = 8 - (size % 8) bytes of value p (1 to 8) and enciphers each
// 8-byte block into *out (replaced). False, with *out cleared, when |key| is
// not 8 bytes or |out| is null.
bool DesEcbEncrypt(std::string_view data, std::string* out, std::string_view key);

// Deciphers each 8-byte block into *out (replaced), then drops the fill: p =
// the last byte read as a signed 8-bit value; when 0 <= p <= the output
// length, the last p bytes are removed (bytes 0x80 to 0xFF remove nothing).
// A wrong key gives wrong output, not a failure. False, with *out cleared,
// when |key| is not 8 bytes, |out| is null or the input length is not a
// multiple of 8.
bool DesEcbDecrypt(std::string_view data, std::string* out, std::string_view key);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_DES_ECB_H_
